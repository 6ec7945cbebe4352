#!/bin/bash
# Reductions of every scan to one point: oi, oixy, oio, with their outputs
# exported as tab files (per output scan its z values, then "x<TAB>y" per
# point) and their refusals.
#
# reduce_tp.a01: x E (meV) 0..3, z0 T (K), z1 p (bar); scans (T, p, y):
#   (10, 1, 1 1 1 1), (10, 2, 0 2 4 6), (20, 1, 4 3 2 1), (20, 2, 0 0 5 0).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tables.bash"
new_home
cp "$TOVRA2_DATA/reduce_tp.a01" tp.a01
cp "$TOVRA2_DATA/reduce_noscans.a01" noscans.a01

# Each case: its name, the typed lines (the result is exported as r.tab),
# "|" and the exported table.
cases=(
  "oi: T and p give two scans over p
fl tp.a01
oi z0*100+z1+y[k,j,2]|10
1	1002
2	1006

20
1	2003
2	2007
"
  "oio 3: the mean
fl tp.a01
oio 3|10
1	1
2	3

20
1	2.5
2	1.25
"
  "oio 10: the integral
fl tp.a01
oio 10|10
1	3
2	9

20
1	7.5
2	5
"
  "oio 15: the centre of gravity
fl tp.a01
oio 15|10
1	1.5
2	2.33333

20
1	1
2	2
"
  "oio 2: one channel
fl tp.a01
oio 2
2|10
1	1
2	4

20
1	2
2	5
"
  "oio 2: a channel beyond the scan gives 0
fl tp.a01
oio 2
99|10
1	0
2	0

20
1	0
2	0
"
  "oio 11: where the integral reaches a fraction
fl tp.a01
oio 11
0.5|10
1	1.5
2	2.12132

20
1	1.08452
2	2
"
  "oixy: two columns as x and y
fl tp.a01
oixy 0 2
Q (a)
R (b)|10
1	1
0	4

20
4	2
0	5
"
  "one z coordinate: one output scan without z values
fm 3 4 g
oy x*j
oi y[k,j,1]|
0	0
1	1
2	2
3	3
"
  "next-to-last z running 10, 20, 10: three scans
fm 2 3 g
oz+ j
oz0 10+10*(j==1)
oi j|10
0	0

20
1	1

10
2	2
"
)
table_cases expect_file_eq "${cases[@]}"

case_name "oi names its output after the expression and the last z"
t2 <<'IN'
fl tp.a01
oi z0
dc
fsa r
quit
IN
expect_contains "1 >    1 x: p (bar)  y: T (K)  z0: T (K)"
expect_file_contains r.a01 "doc oi> y := z0"
expect_rc 0

case_name "oio names the property"
t2 <<'IN'
fl tp.a01
oio 10
dc
0
oio 11
0.25
dc
quit
IN
expect_contains "1 >    1 x: p (bar)  y: I dE I (cts * meV)  z0: T (K)"
expect_contains "2 >    2 x: p (bar)  y: E[integral{I} < 0.25] (meV)  z0: T (K)"
expect_rc 0

case_name "oio: the menu, then the answers as defaults"
t2 <<'IN'
fl tp.a01
oio
11
0.5
0
oio


quit
IN
expect_contains "0 >  integral properties:
   1:                     2: one y
   3: <y> average         4: stddev in y
   5: x(max y)            6: y(max y)
   7: x(min y)            8: y(min y)
   9: sum                10: integral
  11: x(int<arg)
  13: max x(y>0)
  15: center of gravity  16: stddev in x
  17: correl.coeff (x<->y)
Choice [0] ? second argument [0] ? 1 >  0 >  "
expect_contains "Choice [11] ? second argument [0.5] ? 2 > "
expect_rc 0

case_name "without z the value of scan 0 is printed"
t2 <<'IN'
fm 3 1 g
oy x*2+1
oi y[k,j,2]/2
-
oio 9
quit
IN
expect_contains "1 >  results: 2.5
? >  1 >  "
expect_contains "  17: correl.coeff (x<->y)
results: 9
? > "
expect_rc 0

case_name "quitting answers change nothing"
t2 <<'IN'
fl tp.a01
oi \
oixy -1
oixy 0 -1
oio 0
df
quit
IN
expect_contains "  0=tp "
expect_not_contains "  1 tp"
expect_contains "17: correl.coeff (x<->y)
0 >  "
expect_rc 0

# Refusals: the typed lines | what the output holds.
refusals=(
  "fl tp.a01
oi y*(|xaxerror: syntax error
! invalid expression
0 > "
  "fl tp.a01
oio 1|! not yet implemented
PROGRAM ERROR not implemented
? > "
  "fl tp.a01
oio 27|-> constraint: value must be within limits"
  "fl tp.a01
oi y|! tree could not eval ref[y]
? > "
  "fl tp.a01
oixy 0 4
\\
\\|not enough columns in scan 0? > "
  "fm 3 1 g
fl tp.a01
0,1
oixy 0 1
\\
\\|no z in file 0
2 > "
  "fl noscans.a01
fl tp.a01
0,1
oi 1|! file 0 has no scans
2 > "
  "fl noscans.a01
fl tp.a01
0,1
oio 3|! file 0 has no scans
2 > "
)
case_table "${refusals[@]}"

case_name "overwrite: results are appended to the selection"
t2 <<'IN'
fl tp.a01
=oi 1
=oio 3
quit
IN
expect_contains "0 >  0,1 >  integral properties:"
expect_contains "0-3 > "
expect_rc 0

finish
