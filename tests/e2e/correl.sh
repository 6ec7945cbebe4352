#!/bin/bash
# Statistics across scans: oevv (eigenvalues and eigenvectors of a square
# file), occ (correlation coefficients), ocd (their change when a point is
# left out), oad (mean differences), against values worked out by hand, and
# their refusals. Results are exported as tab files (per scan its z values,
# then "x<TAB>y" per point).
#
# correl_vectors.a01: x E (meV) 0..4, z0 T (K); scan 0 (T 10): y = 1 2 3 4 5,
# scan 1 (T 20): y = 2 4 5 4 5. Their coefficient is 6/sqrt(60) = 0.774597.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tables.bash"
new_home
cp "$TOVRA2_DATA/correl_vectors.a01" vec.a01

# ------------------------------------------------------------------ oevv
# Each case: its name, the typed lines making the matrix (row j is scan j),
# "|" the eigenvalues printed, "|" the eigenvectors, each up to its sign.
eigen=(
  "2x2
fm 2 2 g
oy 1+(x==j)|eval 0: 3
eval 1: 1|0
0	0.707107
1	0.707107

1
0	0.707107
1	-0.707107
"
  "3x3 second differences
fm 3 3 g
oy 2*(x==j)-(abs(x-j)==1)|eval 0: 3.41421
eval 1: 2
eval 2: 0.585786|0
0	0.5
1	-0.707107
2	0.5

1
0	0.707107
1	0
2	-0.707107

2
0	0.5
1	0.707107
2	0.5
"
)
for c in "${eigen[@]}"; do
  IFS='|' read -r -d '' make evals vectors <<<"$c"
  case_name "oevv ${make%%$'\n'*}"
  rm -f v.tab
  t2 <<<"${make#*$'\n'}"$'\noevv\n3\nfe2 v\nquit'
  expect_contains "1 >  $evals
2,3 > "
  expect_tab_near v.tab "$vectors" 1
  expect_rc 0
done

case_name "oevv of the identity, with the overwrite flag"
t2 <<'IN'
fm 3 3 g
oy x==j
=oevv
fe2 e
fe2 v
dz
quit
IN
expect_contains "1 >  eval 0: 1
eval 1: 1
eval 2: 1
2,3 > "
expect_file_eq e.tab "
0	1
1	1
2	1

"
expect_contains "file 3:
             idx   #pts.                                      x
  0            0       3            0(           1)           2
  1            1       3            0(           1)           2
  2            2       3            0(           1)           2
"
expect_rc 0

refusals=(
  "fm 4 3 g
oevv|! Eigen: file must contain a quadratic matrix
? > "
  "fm 3 2 g
md j==1 && x==2
oevv|! Eigen: scans must have equal length
? > "
  "fm 2 2 g
oy (x==j)*1e308*10
oevv|! Eigen: matrix holds values that are not finite
? > "
)
case_table "${refusals[@]}"

# ------------------------------------------------------------------ occ
case_name "occ 3: the table of all pairs"
t2 <<'IN'
fl vec.a01
occ 3 0
fe2 r
dc
quit
IN
expect_contains "Calculate correlation coefficients between:
  (1) x[j] and y[j]
  (2) y[j] and y'[j]
  (3) y[j] and y[j']
  (4) y[j] and y'[j']
column 0: min 5 max 5 nonnil correlations
column 1: min 5 max 5 nonnil correlations
1 > "
expect_file_eq r.tab "10
10	1
20	0.774597

20
10	0.774597
20	1

"
expect_contains "  1 x: T (K)  y: cor[I]  z0: T (K)"
expect_rc 0

# Each case: its name, the typed lines, "|" and the exported table.
tables=(
  "occ 1: y against x, one point per scan
fl vec.a01
occ 1 0|
10	1
20	0.774597
"
  "occ 2: against a second file of the squares
fl vec.a01
oy y*y
0
occ 2 0
1|
10	0.981105
20	0.991935
"
  "oad: mean differences over the points where neither is negative
fm 3 3 g
oy x*j-(x==0)*(j==1)*5
oad|0
0	0
1	-1.5
2	-2

1
0	1.5
1	0
2	-1.5

2
0	2
1	1.5
2	0
"
)
table_cases expect_file_eq "${tables[@]}"

case_name "occ: one pair prints its coefficient"
t2 <<'IN'
fm 5 1 g
oy x*x
occ 1 0
1
oy x*x-(x==2)*10
occ 1 2 0
quit
IN
# x = 0..4 against x^2: 40/sqrt(1740); without the negative point x = 2:
# 0, 1, 3, 4 against 0, 1, 9, 16
expect_contains "1x1: corr = 0.958927
column 0: min 5 max 5 nonnil correlations
? > "
expect_contains "1x1: corr = 0.973009
column 0: min 4 max 4 nonnil correlations
? > "
expect_rc 0

case_name "occ: the answers are the next defaults"
t2 <<'IN'
fl vec.a01
occ
2
1
2.5
0
0
occ



quit
IN
expect_contains "Option [0] ? Ignore (0:nothing 1:equal yI 2: below yI [0] ? yI (ignore when equal/below) [0] ? second file "
expect_contains "Option [2] ? Ignore (0:nothing 1:equal yI 2: below yI [1] ? yI (ignore when equal/below) [2.5] ? second file [0] ? "
expect_rc 0

refusals=(
  "fl vec.a01
occ 0|  (4) y[j] and y'[j']
? > "
  "fl vec.a01
occ 2 0
-1|second file ? > "
  "fl vec.a01
occ 2 0
9|invalid file number 9
? > "
  "fm 3 2 g
md j==1 && x==2
occ 3 0|S0[j=0].size=3 not equal S1[jj=1].size=2
? > "
  "fm 3 2 g
ox x+j/2
occ 3 0|S0[j=0] and S1[jj=1] differ in their x grids
? > "
  "fm 3 2 g
fm 3 1 h
0
occ 2 0
1|! file 1 has fewer scans than file 0
? > "
  "fm 3 1 g
fm 3 2 h
0
occ 4 0
1|! file 0 has no z coordinate
? > "
  "fm 3 2 g
md j==1 && x==2
ocd| warning: KELU version: ignore 0.0 data
! CalcCorrelDiff: spectra must have equal length
(do not delete invalid items: set them to zero)
? > "
  "fm 3 2 g
ox x+j/2
ocd|! CalcCorrelDiff: spectra must have equal x grids
? > "
  "fm 3 2 g
md j==1 && x==2
oad|! CalcCorrel: scans must have equal length
? > "
  "fm 3 1 g
fm 3 2 h
0,1
oad|! Expect at least 2 scans
? > "
)
case_table "${refusals[@]}"

# ------------------------------------------------------------------ ocd
case_name "ocd: every ordered pair, each point left out in turn"
rm -f d.tab
t2 <<'IN'
fl vec.a01
ocd
fe2 d
dc
quit
IN
# z: T, T' and the coefficient of the pair; y: the coefficient without the
# point (of the pair (0, 1): 0.447214 is that of 2 3 4 5 and 4 5 4 5).
expect_tab_near d.tab "10	10	1
0	1
1	1
2	1
3	1
4	1

10	20	0.774597
0	0.447214
1	0.828079
2	0.870572
3	0.828079
4	0.718185

20	10	0.774597
0	0.447214
1	0.828079
2	0.870572
3	0.828079
4	0.718185

20	20	1
0	1
1	1
2	1
3	1
4	1

"
expect_contains "  1 x: E (meV)  y: dr^2[I]  z0: T (K)
  z1: T' (K)
  z2: r^2[I]"
expect_rc 0

case_name "ocd: -1 where either value is negative"
rm -f d.tab
t2 <<'IN'
fm 4 2 g
oy x-j
ocd
fe2 d
quit
IN
# scan 1 is -1 0 1 2: the points left form a line
expect_tab_near d.tab "0	0	1
0	1
1	1
2	1
3	1

0	1	1
0	-1
1	1
2	1
3	1

1	0	1
0	-1
1	1
2	1
3	1

1	1	1
0	-1
1	1
2	1
3	1

"
expect_rc 0

finish
