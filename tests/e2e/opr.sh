#!/bin/bash
# Expression-driven edits and listings: ox, oy, oz<n>, oz+, md, mr, dp, dy
# over files made with fm (4 points x = 0..3 with y = 0, 2 scans with z0 = j)
# or loaded from a small a01 file (x 0..3, scan 0: y 1..4 and T 10, scan 1:
# y 5..8 and T 20).
source "$(dirname "$0")/lib.sh"
new_home
cp "$TOVRA2_DATA/opr_small.a01" small.a01

grid="fm 4 2 g"
# One row of a dp/dy listing: point number, scans, values.
row() {
  local i=$1 scans=$2 text="" v; shift 2
  for v in "$@"; do text+="${text:+ }$(printf '%- 12.5g' "$v")"; done
  printf '%5i [%s] %s' "$i" "$scans" "$text"
}

# Each case: its name, the typed lines, "|" and the text the output must hold
# (it may span lines).
cases=(
  "oy: copies form the new selection
$grid
oy x*10+j
dy
1|Show if [] ? $(row 0 '0 1' 0 1)
$(row 1 '0 1' 10 11)
$(row 2 '0 1' 20 21)
$(row 3 '0 1' 30 31)
1 > "
  "ox: new x values, listed by dp
$grid
ox x*x
dp
i==2|$(row 2 '0 1' 4 0 4 0)"
  "oz0 and oz+: values per scan
$grid
oz0 z0+7
oz+ j*5+nj
dy
z0==8 && z1==7|Show if [] ? $(row 0 1 0)
$(row 1 1 0)
$(row 2 1 0)
$(row 3 1 0)
2 > "
  "copy mode: - gives back the input
$grid
oy 1
-
dy
1|0 >  1 >  0 >  Show if [] ? $(row 0 '0 1' 0 0)"
  "overwrite mode: in place, same selection
$grid
=oy 2
dy
1|0 >  0 >  Show if [] ? $(row 0 '0 1' 2 2)"
  "md and mr share their expression
$grid
md x>1
mr
|Retain [x>1] ? "
  "md: drops points, mr keeps them
$grid
md x>1
dy
1
mr x==1
dy
1|1 >  Show if [] ? $(row 0 '0 1' 0 0)
$(row 1 '0 1' 0 0)
1 >  .. operate on file 1
2 >  Show if [1] ? $(row 0 '0 1' 0 0)
2 > "
  "mr with nothing left
$grid
mr 0|.. operate on file 0
no data point left
? > "
  "dp and dy share their condition
$grid
dp x>2
dy
|Show if [x>2] ? "
  "dp: several files get a header each
$grid
fm 2 1 h
0,1
dp
x>0|.. file 0:
$(row 1 '0 1' 1 0 1 0)
$(row 2 '0 1' 2 0 2 0)
$(row 3 '0 1' 3 0 3 0)
.. file 1:
$(row 1 0 1 0)
0,1 > "
  "invalid left-hand side
$grid
oz
ox5|! invalid left-hand side z
0 >  ! invalid left-hand side x5
0 > "
  "invalid expression keeps the selection
$grid
oy y*(
md x>(|xaxerror: syntax error
! invalid expression
0 >  xaxerror: syntax error
! invalid expression
0 > "
  "failing evaluation adds nothing
$grid
oy y[k,j,i+1]
-|! ref(point) out of range
! tree could not eval ref[y]
? >  0 > "
  "failing evaluation keeps the rows before it
$grid
dy
y[k,j,i+2]==0|$(row 0 '0 1' 0 0)
$(row 1 '0 1' 0 0)
! ref(point) out of range"
)
case_table -n "${cases[@]}"

case_name "failing md leaves no file"
t2 <<<$'fm 4 2 g\nmd y[k,j,i+1]>0\ndf\nquit'
expect_contains "! ref(point) out of range"
expect_contains "  0 g"
expect_not_contains "  1 g"

# The on-disk mark of df: a loaded file keeps it through copies and loses it
# by any change in place.
for w in "=ox x" "=oy y" "=oz0 z0" "=oz+ 1"; do
  case_name "df mark: $w"
  t2 <<<"fl small.a01"$'\ndf\n'"$w"$'\ndf\nquit'
  expect_count 1 "  0=small"
  expect_count 1 "  0 small"
  expect_rc 0
done
case_name "df mark: copies leave the input marked"
t2 <<<$'fl small.a01\noy y*2\nmd x>2\n0\ndp\n1\ndf\nquit'
expect_count 1 "  0=small"
expect_contains "  1 small"
expect_contains "  2 small"
expect_not_contains "  0 small"

finish
