#!/bin/bash
# Scan reduction by z (msz) and the z-coordinate manipulations (mzx, mz-):
# results exported as tab files (per scan its z values, then "x<TAB>y" per
# point), doc lines in saved files, and the refusals.
#
# th.a01 (manipz_th): x E (meV) 0, 1; z0 T (K), z1 H (T); five scans
# (T, H: y) = (5, 1: 1 2), (5, 2: 3 4), (7, 3: 5 6), (7, 4: 7 8), (5, 5: 9 10).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tables.bash"
new_home
cp "$TOVRA2_DATA/manipz_th.a01" th.a01
cp "$TOVRA2_DATA/reduce_noscans.a01" noscans.a01
BEL=$'\a'

# Each case: its name, the typed lines (the selected result is exported as
# r.tab), "|" and the exported table.
cases=(
  "msz A: T breaks, H is averaged
fl th.a01
msz b 0 a 1 A|5	1.5
0	2
1	3

7	3.5
0	6
1	7

5	5
0	9
1	10
"
  "msz M: the points of each group one after the other
fl th.a01
msz b 0 a 1 M|5	1.5
0	1
1	2
0	3
1	4

7	3.5
0	5
1	6
0	7
1	8

5	5
0	9
1	10
"
  "msz A with everything deleted: the mean of all scans
fl th.a01
msz A|
0	5
1	6
"
  "msz A: a list out of order is sorted, each scan once
fl th.a01
msz s 4,0,2,2 A|
0	2
1	3


0	6
1	7


0	9
1	10
"
  "msz A: a list without 0 drops the scans before it
fl th.a01
msz a 1 s 2,4 A|3.5
0	6
1	7

5
0	9
1	10
"
  "msz B after the list 2,4: the second of three files, scans keep their own H
fl th.a01
msz a 1 s 2,4 B
2|3
0	5
1	6

4
0	7
1	8
"
  "mzx rr: (T, H, J) becomes (H, J, T)
fl th.a01
oz+ j*10
mzx rr|1	0	5
0	1
1	2

2	10	5
0	3
1	4

3	20	7
0	5
1	6

4	30	7
0	7
1	8

5	40	5
0	9
1	10
"
  "mzx m on (T, H, J)
fl th.a01
oz+ j*10
mzx m|0	1	5
0	1
1	2

10	2	5
0	3
1	4

20	3	7
0	5
1	6

30	4	7
0	7
1	8

40	5	5
0	9
1	10
"
  "mzx 1 2 exchanges H and J
fl th.a01
oz+ j*10
mzx 1 2|5	0	1
0	1
1	2

5	10	2
0	3
1	4

7	20	3
0	5
1	6

7	30	4
0	7
1	8

5	40	5
0	9
1	10
"
  "mzx on two z coordinates swaps them
fl th.a01
mzx|1	5
0	1
1	2

2	5
0	3
1	4

3	7
0	5
1	6

4	7
0	7
1	8

5	5
0	9
1	10
"
  "mz- 0 keeps H
fl th.a01
mz- 0|1
0	1
1	2

2
0	3
1	4

3
0	5
1	6

4
0	7
1	8

5
0	9
1	10
"
)
table_cases expect_file_eq "${cases[@]}"

case_name "msz B: one file per scan, all selected, doc lines saved"
t2 <<'IN'
fl th.a01
msz B
df
2
fsa b
quit
IN
expect_contains "1-5 > "
expect_contains "  5 th  "
expect_not_contains "  6 th"
expect_file_contains b.a01 "doc break file into several breakpoints [0-4]"
expect_rc 0

case_name "msz and mzx and mz- write their doc lines"
t2 <<'IN'
fl th.a01
msz b 0 A
fsa a
0
oz+ j
mzx r
fsa r
0
mz- 1
fsa d
quit
IN
expect_file_contains a.a01 "doc average scans breakpoints [0-4.2]"
expect_file_contains r.a01 "doc rotated z coordinates by 1"
expect_file_contains d.a01 "doc delete z coordinates: 1"
expect_rc 0

case_name "msz dialogue: statuses, list and help"
t2 <<'IN'
fl th.a01
msz
b 0
s 0,3
x
q
df
quit
IN
expect_contains "Status of z coordinates: d(elete a(verage b(reakpoint
   0 [d] T (K)
   1 [d] H (T)
Default breakpoints: 0 for A/M, * for B
Action [h] ? Status of z coordinates: d(elete a(verage b(reakpoint
   0 [b] T (K)
   1 [d] H (T)
Breakpoints according to coordinates
Action [h] ? "
expect_contains "   0 [d] T (K)
   1 [d] H (T)
Breakpoints: 0,3
Action [h] ? ${BEL}possible actions:
   d a b    change status of coordinates
   s        set list of breakpoints
   A M      average / merge scans
   B        break one file into several
Action [h] ? 0 >  "
expect_not_contains "  1 th"
expect_rc 0

case_name "the overwrite flag is ignored"
t2 <<'IN'
fl th.a01
=msz A
0
=mzx
0
=mz- 0
df
quit
IN
expect_contains "  0=th "
expect_contains "  3 th "
expect_rc 0

# Refusals: the typed lines | what the output holds.
refusals=(
  "fl th.a01
msz s 9 q|! invalid list
Status of z coordinates"
  "fl th.a01
msz s 2,4 q|! breakpoints must include 0
Status of z coordinates: d(elete a(verage b(reakpoint
   0 [d] T (K)
   1 [d] H (T)
Breakpoints: 2,4"
  "fl th.a01
msz q|Default breakpoints: 0 for A/M, * for B
0 > "
  "fl noscans.a01
fl th.a01
0,1
msz A|!! Empty file
? > "
  "fl th.a01
fm 2 2 short
0,1
msz s 0,3 A|! list of breakpoints invalid
2 > "
  "fm 2 1 a
fm 3 1 b
0,1
mfj m
msz A|! grids 1 and 0 differ: grids have different lengths
3 > "
  "fm 2 1 a
mzx|nothing to exchange
0 > "
  "fl th.a01
fm 2 2 a
0,1
mzx|exchanging two z coordinates
WARNING nz<nzmin
2,3 > "
  "fl th.a01
oz+ j
mzx rx|invalid selection
1 > "
  "fl th.a01
oz+ j
mzx -1|invalid selection
1 > "
  "fl th.a01
oz+ j
mzx 3|no more than 3 z coordinates
1 > "
  "fl th.a01
oz+ j
mzx 0 7|no more than 3 z coordinates
1 > "
  "fl th.a01
mz- 5|! invalid selection for file 0
? > "
  "fm 2 2 a
mz- 0
0,1
mz- 0|! invalid selection for file 1
2 > "
  "fl th.a01
mz- -|0 > "
)
output_cases "${refusals[@]}"

finish
