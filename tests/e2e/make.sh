#!/bin/bash
# Making data files by hand (fm, fr) and from tables (ft, ftt, fts, ftts).
source "$(dirname "$0")/lib.sh"
new_home
D=$TOVRA2_DATA

case_name "fm: defaults, names, grids"
t2 <<IN
fm
5
1

fm
3
3

fm 0
fm -1
-
dz
quit
IN
expect_contains "? >  Number of points per scan [1] ? Number of scans [1] ? Save as [grid5] ? 0 >  "
expect_contains "0 >  Number of points per scan [5] ? Number of scans [1] ? Save as [grid3x3] ? 1 >  "
# 0 and less end silently: no file, the selection unchanged
expect_contains "1 >  1 >  1 >  0 >  file 0:
      #pts.                                      x
  0       5            0(           1)           4
"
expect_rc 0

case_name "fm: z values of several scans"
t2 <<IN
fm 2 3 g
dz
. y[0,2,1]
quit
IN
expect_contains "file 0:
               z   #pts.                                      x
  0            0       2            0(           1)           1
  1            1       2            0(           1)           1
  2            2       2            0(           1)           1
"
expect_contains "0 >  0"
expect_rc 0

# Table files: file | command | lines expected in the output (dz after it).
tables=(
  "edif_two_lines.tab|ft|  0 edif_two_lines       2 line                  3 x            y           
0 >  file 0:
            line   #pts.                                      x
  0            0       3            0(           1)           2
  1            1       3            0(           1)           2
"
  "edif_blocks.tab|ftt|  0 edif_blocks          3 z0, line              2 x            y           
0 >  file 0:
              z0         line   #pts.                                      x
  0           10            0       2            0(           1)           1
  1           10            1       2            0(           1)           1
  2           20            0       2            0(           1)           1
"
  "edif_blocks.tab|ft|  0 edif_blocks          5 line                  ? x            y           
"
  "edif_noeol.tab|ft|  0 edif_noeol           2 line                  2 x            y           
"
  "edif_blank.tab|ft|read2tab empty line 2 in block 1 [   ]
0 >    0 edif_blank           1 line                  2 x            y           
"
  "edif_badhead.tab|ftt|read2tab header in line 4 has length 2 instead of 2-1? >  ? >  "
  "missing.tab|ft|! cannot open file $D/missing.tab
? >  ? >  "
)
for c in "${tables[@]}"; do
  IFS='|' read -r file cmd _ <<<"$c"
  case_name "$cmd $file"
  t2 <<IN
$cmd $D/$file
df
dz
-
quit
IN
  expect_contains "${c#*|*|}"
  expect_rc 0
done

case_name "ft: parameter lines, doc line, selection"
t2 <<IN
fm 2 1 g
ft $D/edif_blocks.tab
dn
ed
-
quit
IN
expect_contains "1 >  file 1:
     300 T
1 >  file 1 has doc-lines:
data from table $D/edif_blocks.tab
1 >  ? >  "
expect_rc 0

# The script commands: the table is removed before the script runs; a
# failing script or one that writes no table is refused.
scripts=(
  "fts|false|! script [false] failed with exit status 1"
  "ftts|\`exit 4\`|! script [exit 4] failed with exit status 4"
  "fts|true|! script [true] wrote no table /ramdisk/tab"
)
for c in "${scripts[@]}"; do
  IFS='|' read -r cmd script msg <<<"$c"
  case_name "$cmd $script"
  t2 <<IN
fm 2 1 g
$cmd
$script
df
quit
IN
  expect_contains "Script must write to /ramdisk/tab
Script [] ? $msg
? >    0 g  "
  expect_not_contains $'\n  1 '
  expect_rc 0
done

case_name "fts: the last script is the default"
t2 <<IN
fts
false
fts

quit
IN
expect_contains "Script [false] ? ! script [false] failed"
expect_rc 0

if [ -w /ramdisk ]; then
  case_name "ftts: reads what the script wrote"
  printf '%s\n' "printf '5\\n1 2\\n' > /ramdisk/tab" > "$HOME/mk.sh"
  t2 <<IN
ftts
\`sh $HOME/mk.sh\`
dz
quit
IN
  expect_contains "file 0:
              z0         line   #pts.                                      x
  0            5            0       2"
  expect_rc 0
  rm -f /ramdisk/tab
else
  echo "skip: /ramdisk is not writable, the script success path is not run"
fi

case_name "fr: x-y pairs, one scan"
t2 <<IN
fr
sq
t (s)
n ()
\\
3
0 1
1 4
2 9

df
. y[0,0,2]
quit
IN
expect_contains "? >  Save as [] ? x [] ? y [] ? if there is only one scan, answer \"\\\" to the following:
z [] ? input modes:
  (1) enter x pointwise
  (2) set regular x values
  (3) enter x-y pairs
  (4) select x,y from multicolumn input
  (5) select x,y,z from multicolumn input
Option DEBUG 0
Enter data row (or empty line to exit):
[0]  [] ? [1]  [] ? [2]  [] ? [3]  [] ? 0 >    0 sq                   1                       3 t (s)        n           
0 >  9
"
expect_rc 0

case_name "fr: pointwise x and y, z per scan, defaults kept"
t2 <<IN
fr
two
x ()
y ()
T (K)
1
1
1
10
0
1
end
5
6
20
3
q
x
9

fr
again
x ()
y ()
\\
0
dz
quit
IN
expect_contains "input modes:
  (1) enter y pointwise
  (2) set regular y values
  (3) select y from multicolumn input
Option at present, we allow only _one_ z value per scan
input modes:
  (1) enter z per spectrum
  (2) select z from multi-z header line
Option [0] ? DEBUG 1
Enter z value [] ? Enter x values (or empty line to exit):
[0]  [] ? [1]  [] ? [2]  [] ? Enter 2 y values:
x[0] = 0 ->  x[1] = 1 ->  Enter z value [] ? Enter x values (or empty line to exit):
[0]  [] ? [1]  [] ? Enter 1 y values:
x[0] = 3 ->  x[0] = 3 ->  Enter z value [] ? found no z in line [] => assuming end-of-input
0 >  "
expect_contains "Save as [] ? x [x] ? y [y] ? "
expect_contains "z [T (K)] ? "
expect_contains "Option [1] ? 0 >  file 0:
           T (K)   #pts.                                      x
  0           10       2            0(           1)           1
  1           20       1            3(=)           3
"
expect_rc 0

case_name "fr: z from a column"
t2 <<IN
fr
col
x ()
y ()
T (K)
5
0
2
1
0 1 10
1 1 11
0 2 20
7 x

dz
quit
IN
expect_contains "DEBUG 3
Enter data row (or empty line to exit):
[0]  [] ? [1]  [] ? [2]  [] ? [3]  [] ? ! str2vec: invalid value [x] at pos 2 in [7 x]
 could not extract value no. 2 from string [7 x]
[3]  [] ? 0 >  file 0:
           T (K)   #pts.                                      x
  0            1       2            0(           1)           1
  1            2       1            0(=)           0
"
expect_rc 0

case_name "fr: a y grid must match the x points"
t2 <<IN
fr
g
x ()
y ()
\\
2
2
3
1
2
3
q
0
2
4
0
3
4
dz
quit
IN
expect_contains "! the y grid has 2 values, but there are 3 x values
Create grid y:"
expect_contains "0 >  file 0:
      #pts.                                      x
  0       3"
expect_rc 0

# Answers that end the dialogue without a file: typed lines | message.
ends=(
  "\\;0|Option 1 >  "
  "\\;1;0|(3) select y from multicolumn input
Option 1 >  "
  "\\;5|need z coordinate for this option
1 >  "
  "T ();1;1;2|invalid combination of options: y is not read from multicolumn format
1 >  "
  "\\;3;|[0]  [] ? 1 >  "
)
for c in "${ends[@]}"; do
  typed=${c%%|*}
  case_name "fr ends: $typed"
  t2 <<IN
fm 2 1 g
fm 2 1 g
1
fr
n
x ()
y ()
${typed//;/$'\n'}
df
quit
IN
  expect_contains "${c#*|}"
  expect_not_contains $'\n  2 '
  expect_rc 0
done

finish
