#!/bin/bash
# Functional operations (ofi, ofac, the help of the family "of") and the
# cosine Fourier transform _fc, against values worked out by hand; results
# are exported as tab files (per scan its z values, then "x<TAB>y" per point).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tables.bash"
new_home
cp "$TOVRA2_DATA/special2_nan.a01" nan.a01
cp "$TOVRA2_DATA/reduce_noscans.a01" noscans.a01

# The exports have six significant digits.
NEAR_TOL=1e-5

# ------------------------------------------------------------------ of...
case_name "ofi: the running integral and its name"
t2 <<'IN'
fm 3 1 g
oy 1
ecx
E (meV)
ecy
S (1/meV)
ofi
dc
fe2 i
-
quit
IN
expect_contains "3 >  going to integrate
-> operate on file 3
4 >    4 x: E (meV)  y: Int dE S (meV * 1/meV)
4 >  "
expect_contains "4 >  3 > "
expect_file_eq i.tab "
0	0
1	1
2	2

"
expect_rc 0

case_name "=ofi: the same values in place"
t2 <<'IN'
fm 4 2 g
ox x*x
oy x+j
0,2
=ofi
df
2
fe2 b
quit
IN
# x = 0 1 4 9, y = x + j: steps of (y[i-1] + y[i]) (x[i] - x[i-1]) / 2
expect_contains "0,2 >  going to integrate
-> operate on file 0
-> operate on file 2
0,2 > "
expect_not_contains "  3 g"
expect_file_eq b.tab "0
0	0
1	0.5
4	8
9	40.5

1
0	0
1	1.5
4	12
9	49.5

"
expect_rc 0

case_name "other words of the family print its help only"
t2 <<'IN'
fm 3 1 g
of
ofd
=ofx
df
quit
IN
expect_count 3 "Functional operations:"
expect_contains "0 >  Functional operations:
  ofd  derivative
  ofi  integral
  ofac autocorrelation
0 > "
expect_not_contains "  1 g"
expect_rc 0

case_name "ofac stops at the first file with scans"
t2 <<'IN'
fm 3 1 g
ofac
y
ofac

df
quit
IN
expect_contains "0 >  normalize to ac(0)=1 [n] ? -> operate on file 0
AC ausser Betrieb
? >  "
expect_contains "normalize to ac(0)=1 [y] ? "
expect_not_contains "  1 g"
expect_rc 0

# ------------------------------------------------------------------ _fc
# Each case: its name, the typed lines, "|" and the table of the transform. Y[k] = (y[0] + (-1)^k y[n-1] + 2 sum y[j] cos(pi j k/(n-1)))
# / sqrt(2n): a constant c gives 2c(n-1)/sqrt(2n) at 0 and nothing else,
# cos(pi m j/(n-1)) gives (n-1)/sqrt(2n) at m.
cases=(
  "_fc: a constant
fm 5 1 g
oy 3
_fc|
0	7.58947
1	0
2	0
3	0
4	0
"
  "_fc: a single cosine
fm 9 1 g
oy cos(pi*2*x/8)
_fc|
0	0
1	0
2	1.88562
3	0
4	0
5	0
6	0
7	0
8	0
"
  "_fc: two points (a, b) give ((a + b)/2, (a - b)/2)
fm 2 1 g
oy 5-3*x
_fc|
0	3.5
1	1.5
"
  "_fc: x grids and z values stay
fm 2 3 g
ox x*2+j
oy j+1
md j==1
_fc|0
0	1
2	0

2
2	3
4	0
"
)
table_cases expect_tab_near "${cases[@]}"

case_name "_fc: a doc line, and a new selection whatever the overwrite flag"
t2 <<'IN'
fm 2 1 g
=_fc
fsa t
quit
IN
expect_contains "0 >  1 > "
expect_file_contains t.a01 "doc y := cosine Fourier transform"
expect_rc 0

# Refusals: the typed lines | what the output holds.
refusals=(
  "fm 1 1 g
_fc|! cosine transform: scan 0 of file 0 has 1 point, no transform
no data point left
? > "
  "fl nan.a01
fm 2 1 g
0,1
_fc|! cosine transform: file 0 holds y values that are not finite
2 > "
  "fm 2 1 g
oy 1e308*10
_fc|! cosine transform: file 1 holds y values that are not finite
? > "
  "fl noscans.a01
_fc|no data point left
? > "
)
case_table "${refusals[@]}"

finish
