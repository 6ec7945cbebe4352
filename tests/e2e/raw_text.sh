#!/bin/bash
# The text dumps of the older acquisition program: acquire-v0 files (ra0,
# ra0t, ra0d), chopper histograms (rc0, rc0d) and pre-xml files (rx!, rx!t,
# rx0, rx0t): the files they make, the selection they leave, and each
# refusal. Rates are counts / ticks / 2e-5: with 100 ticks, 500 per count.
source "$(dirname "$0")/lib.sh"

# line X C T [MARKER]: a dump line of x, the counts C, C+1, ... C+18 of the
# detectors 0 .. 18, and the time T in ticks.
line() {
  local s="${4:-#} $1" d
  for ((d = 0; d < 19; d++)); do s+=" $(($2 + d))"; done
  printf '%s %s\n' "$s" "$3"
}

run() { t2 <<< "$1"; }
home() {
  new_home
  : > .t2rc
  # An acquire-v0 dump: two energies, both ways.
  { line 10 1 100; line 10 3 100; line 20 2 50; line 20 4 150; } > a.dat
  # The same measurement earlier.
  { line 10 0 50; line 10 1 50; line 20 1 25; line 20 2 75; } > early.dat
  # A chopper histogram: channels 0 and 1, both energy ranges; the second
  # line without time.
  { line 0 2 100; line 0 9 0; line 1 4 100; line 1 6 50; } > c.cho
  { line 0 1 50; line 0 9 0; line 1 1 50; line 1 1 25; } > early.cho
  # A pre-xml file: one group of energy lines (closed way 0, way 1, open way
  # 0, way 1), then two chopper lines; its last line has no line end.
  { line 5 1 100; line 5 2 100; line 5 3 100; line 5 4 100; echo cho; line 0 5 100; line 0 6 100 | head -c -1; } > p.x
}

# ----------------------------------------------------------------- ra0
case_name "ra0: the ways summed"
home
run "ra0 a.dat
df
dn
dp
j<2"
expect_contains "? >  effective acquisition time 0.008 sec
0 >    0 a                   19 det                   2 E (ueV)      cts (sec-1) 
0 >  file 0:
     0.008 eff. acquisition time (sec)
0 >  Show if [] ?     0 [0 1]  10           1000         10           1500       
    1 [0 1]  20           1500         20           2000       
0 >  "

case_name "ra0t: the ways apart"
home
run "ra0t a.dat
dz
dp
j<4"
expect_contains "             det          way   #pts.                                      x
  0            0            0       2           10(          10)          20
  1            0            1       2           10(          10)          20
  2            1            0       2           10(          10)          20"
expect_contains " 37           18            1       2           10(          10)          20
"
expect_contains "Show if [] ?     0 [0 1 2 3]  10           500          10           1500         10           1000         10           2000       
    1 [0 1 2 3]  20           2000         20           1333.3       20           3000         20           1666.7     
0 >  "

case_name "ra0d: the difference from an earlier dump"
home
run "ra0d a.dat early.dat
dn
dp
j<1
fsa
"
expect_contains "? >  effective acquisition time 0.004 sec
0 >  file 0:
     0.004 eff. acquisition time (sec)
0 >  Show if [] ?     0 [0]  10           1500       
    1 [0]  20           1500       
0 >  "
expect_file_contains a.a01 "doc acquire data from a.dat
doc .. subtracted data up to early.dat"

# --------------------------------------------------------------- rc0
case_name "rc0: a chopper histogram"
home
run "rc0 c.cho
dz
dp
j<2"
expect_contains "? >  effective acquisition time 0.005 sec"
expect_contains "             det      E-range   #pts.                                      x
  0            0            0       2          0.5(           1)         1.5
  1            0            1       1          1.5"
expect_contains "Show if [] ?     0 [0 1]  0.5          1000         1.5          6000       
    1 [0]  1.5          2000       
0 >  "

case_name "rc0d: a chopper histogram less an earlier one"
home
run "rc0d c.cho early.cho
dp
j<2
fsa
"
expect_contains "? >  effective acquisition time 0.0025 sec
0 >  Show if [] ?     0 [0 1]  0.5          1000         1.5          10000      
    1 [0]  1.5          3000       
0 >  "
expect_file_contains c.a01 "doc chopper histogram from c.cho
doc .. subtracted data up to early.cho"

# ---------------------------------------------------------------- rx!
case_name "rx!: an energy file and a chopper file, the chopper file selected"
home
run "rx! p.x
df
-
dp
j==0 || j==19
1
dp
j<2"
expect_contains "? >  effective acquisition time 0.008 sec
effective acquisition time 0.012 sec
1 >    0 p                   38 cho_state, det        1 E (ueV)      cts (sec-1) 
  1 p                   38 det, dop_             1 phase        cts (sec-1) "
expect_contains "0 >  Show if [] ?     0 [0 19]  5            750          5            1750       
0 >  "
expect_contains "1 >  Show if [j==0 || j==19] ?     0 [0 1]  0.5          2500         0.5          3000       
1 >  "

case_name "rx!t: the ways apart"
home
run "rx!t p.x
-
dz"
expect_contains "       cho_state          way          det   #pts.                                      x"
expect_contains " 75            1            1           18       1            5"

# ---------------------------------------------------------------- rx0
case_name "rx0 and rx0t: six energy files, the chopper file selected"
home
run "rx0 p.x
df
-
rx0t p.x
df
-"
expect_contains "? >  effective acquisition time 0.008 sec
effective acquisition time 0.012 sec
2 >    0 p                   19 det                   1 E (ueV)      cts (sec-1) 
  1 popen               19 det                   1 E (ueV)      cts (sec-1) 
  2 pchop               38 det, dop_             1 phase        cts (sec-1) 
2 >  0,1 >  "
expect_contains "9 >    0 p  "
expect_contains "  3 pway0               19 det                   1 E (ueV)      cts (sec-1) 
  4 pway1               19 det                   1 E (ueV)      cts (sec-1) 
  5 popen_way0          19 det                   1 E (ueV)      cts (sec-1) 
  6 popen_way1          19 det                   1 E (ueV)      cts (sec-1) 
  7 p                   19 det                   1 E (ueV)      cts (sec-1) 
  8 popen               19 det                   1 E (ueV)      cts (sec-1) 
  9 pchop               38 det, dop_             1 phase        cts (sec-1) 
9 >  3-8 >  "

# ----------------------------------------------------------- refusals
# refused INPUT MESSAGE: the command prints the message and adds nothing.
refused() {
  run "$1
df"
  expect_contains "$2
? >  ? >  "
}

home
{ line 10 1 100; line 10 3 100 | cut -d' ' -f1-21; } > bad.dat
head -n 3 early.dat > short.dat
{ line 10 0 50; echo '# 1 2 3'; } > badearly.dat
{ line 11 0 50; line 10 1 50; } > shifted.dat
{ line 10 0 500; line 10 1 50; } > late.dat
{ line 0 1 50; line 2 1 50; } > shifted.cho
{ line 0 1 500; } > late.cho
{ line 5 1 100; line 5 2 100 | cut -d' ' -f1-20; line 5 3 100; } > bad.x
{ head -n 3 p.x; echo cho; } > three.x
mkfifo fifo.dat
while IFS='|' read -r what input message; do
  case_name "refused: $what"
  refused "$input" "$message"
done <<'TABLE'
a dump that is not there|ra0 nosuch|? >  ! cannot open file nosuch
a fifo|ra0 fifo.dat|? >  ! cannot open file fifo.dat
an earlier dump that is not there|ra0d a.dat nosuch|? >  ! cannot open file nosuch
a line of the wrong size|ra0 bad.dat|? >  ! line 1 has size 20 instead of 21
an earlier dump too short|ra0d a.dat short.dat|? >  ! incongruent initial file length
an earlier line of the wrong size|ra0d a.dat badearly.dat|? >  ! initial file: line 1 has size 3 instead of 21
another energy|ra0d a.dat shifted.dat|? >  ! inconsistent energy
more time earlier|ra0d a.dat late.dat|? >  ! negative measuring time
another phase|rc0d c.cho shifted.cho|? >  ! inconsistent phase
more chopper time earlier|rc0d c.cho late.cho|? >  ! negative measuring time
a chopper line of the wrong size|rc0 bad.dat|? >  ! line 1 has size 20 instead of 21
a pre-xml energy line of the wrong size|rx! bad.x|? >  ! line 1 [ # 5 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19] has size 19 instead of 21
a v01 energy line of the wrong size|rx0 bad.x|? >  energy histogram not rectangular
a v01 group cut short|rx0 three.x|? >  energy histogram not rectangular
TABLE

# A bad chopper line drops the chopper file; the energy files stay.
case_name "refused: a bad chopper line of a pre-xml file"
home
{ head -n 4 p.x; echo cho; line 0 5 100 | cut -d' ' -f1-21; } > badcho.x
run "rx! badcho.x
rx0 badcho.x
df"
expect_contains "? >  effective acquisition time 0.008 sec
! line 4 has size 20 instead of 21
0 >  effective acquisition time 0.008 sec
! line 0 has size 20 instead of 21
1,2 >    0 badcho              38 cho_state, det        1 E (ueV)      cts (sec-1) 
  1 badcho              19 det                   1 E (ueV)      cts (sec-1) 
  2 badchoopen          19 det                   1 E (ueV)      cts (sec-1) 
1,2 >  "

finish
