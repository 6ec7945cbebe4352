#!/bin/bash
# Listings (df, dz, dn, dc, ed) and metadata edits (ec..., en) of online files,
# with the on-disk mark of df before and after changes in place.
source "$(dirname "$0")/lib.sh"
new_home
TAB=$'\t'
D=$TOVRA2_DATA

# Two small files: file 0 from a table (z coordinate "line", 2 scans of 3
# points), file 1 made by hand (4 points, 2 scans, z "z").
MAKE2="ft $D/edif_two_lines.tab
fm 4 2 g"

case_name "listings"
t2 <<IN
$MAKE2
0,1
df
dz
dc
ed
dn
quit
IN
expect_contains "  0 edif_two_lines       2 line                  3 x            y           
  1 g                    2 z                     4 x            y           
"
expect_contains "file 0:
            line   #pts.                                      x
  0            0       3            0(           1)           2
  1            1       3            0(           1)           2
file 1:
               z   #pts.                                      x
  0            0       4            0(           1)           3
  1            1       4            0(           1)           3
"
expect_contains "  0 x: x  y: y  z0: line
  1 x: x  y: y  z0: z
"
expect_contains "file 0 has doc-lines:
data from table $D/edif_two_lines.tab
file 1 has doc-lines:
"
expect_contains "file 0:
   file 1:
   "
expect_rc 0

# The on-disk mark: "=" after a save; gone after every change in place, kept
# by the copies of a rename. Input lines are separated by ";".
marks=(
  "=ecy;cnt (1/s)|  0 g                    1                       3 x            cnt (1/s)"
  "=ecx;t (s)|  0 g                    1                       3 t (s)        y"
  "ecy;cnt ()|  1=g                    1                       3 x            cnt"
  "en;a;T (K);300;q|  0 g                    1"
  "en;a;T ();1;q;fs;;y;df;en;0;5;q|  0 g                    1"
)
for c in "${marks[@]}"; do
  typed=${c%%|*}
  case_name "mark: $typed"
  new_home
  t2 <<IN
fm 3 1 g
fs

df
${typed//;/$'\n'}
df
quit
IN
  expect_contains "  0=g                    1                       3 x            y           
0 >  "
  expect_contains "${c#*|}"
  expect_rc 0
done

case_name "rename: copies form the new selection, doc line"
t2 <<IN
$MAKE2
0,1
ecz0 index (1)
ed
-
dc
quit
IN
expect_contains "2,3 >  "
expect_contains "file 2 has doc-lines:
data from table $D/edif_two_lines.tab
coordinate z0 renamed from line into index (1)
file 3 has doc-lines:
coordinate z0 renamed from z into index (1)
"
expect_contains "0,1 >    0 x: x  y: y  z0: line"
expect_rc 0

case_name "rename in place keeps the selection"
t2 <<IN
$MAKE2
0,1
=ecx
E (meV)
df
quit
IN
expect_contains "0,1 >  x coordinate 0,1 >  "
expect_contains "  0 edif_two_lines       2 line                  3 E (meV)      y"
expect_contains "  1 g                    2 z                     4 E (meV)      y"
expect_not_contains $'\n  2 '
expect_rc 0

# Words beginning ec that name no renamable coordinate.
for w in p0 k i j fm0 ni q ""; do
  case_name "ec$w refused"
  t2 <<IN
$MAKE2
0
ec$w
df
quit
IN
  expect_contains "! invalid coordinate $w
0 >  "
  expect_not_contains $'\n  2 '
  expect_rc 0
done

case_name "z coordinate missing in a later file"
t2 <<IN
fm 3 1 a
fm 4 2 b
1,0
ecz0 s ()
quit
IN
expect_contains "! not all files in selection have z0, use oz+
2 >  "
expect_rc 0

case_name "en: table of the union, uniform value"
t2 <<IN
fm 3 1 a
fm 3 1 b
0
en
a
T (K)
10
q
1
en
a
T (K)
20
a
h ()
1
q
0,1
en
1
5

dn
quit
IN
expect_contains "     0 T (K)<different values> 
     1 h                 1 <partially undefined>
Modify r-pars (h=help) ? "
expect_contains "     0 T (K)<different values> 
     1 h                 5 
Modify r-pars (h=help) ? "
expect_contains "file 0:
     10 T (K)
  5 h
file 1:
     20 T (K)
  5 h
"
expect_rc 0

case_name "en: help and refusals"
t2 <<IN
fm 3 1 a
en
h
0
12
a
T ()
1
0
x
h
q
quit
IN
expect_contains "Modify r-pars (h=help) ? Enter either list of r-par numbers or a:add
Modify r-pars (h=help) ? "
expect_contains "! invalid input: list value [0] out of bounds (0,0( "
expect_count 3 $'\a'
expect_contains " q     quit
 d     delete entry
 <val> set uniform value
 f     set value per file
"
expect_contains "     0 T                 1 "
expect_rc 0

# A tab in a unit would be lost on the way through an a01 file (the text
# after a second tab is dropped, text shifts from name into unit): names and
# units with a tab or another control character are asked again, so what is
# saved reads back as typed.
case_name "rename refuses a tab, and the name survives a save"
new_home
t2 <<IN
fm 3 1 g
=ecx
x (u${TAB}v)
x (u v)
en
a
T${TAB}1 (K)
T 1 (K)
300
q
fsa g
fl g.a01
1
dc
dn
quit
IN
expect_count 2 "! names and units hold no tabs or other control characters"
expect_contains "x coordinate ! names and units hold no tabs or other control characters
-> please enter a coordinate: <name> (<unit>).
x coordinate "
expect_contains "  1 x: x (u v)  y: y"
expect_contains "file 1:
     300 T 1 (K)"
expect_rc 0

finish
