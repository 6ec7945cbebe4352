#!/bin/bash
# Joining whole data files (mfj scan-wise, mfjp pointwise) and histograms
# (mhm): results exported as tab files (per scan its z values, then
# "x<TAB>y" per point), names, coordinates and doc lines from listings and
# saved files, and the refusals.
#
# sample_300K.a01, sample_310K.a01 (manipz_s300, manipz_s310): x E (meV)
#   0, 1; z0 T (K), z1 n; r parameters P (bar) = 1 and Q = 5 or 6; two
#   scans (T, n: y) = (300 or 310, 1: 1 2), (300 or 310, 2: 3 4).
# other_310K.a01 (manipz_s310m): as sample_310K, but z1 is named m.
# nan.a01 (manipz_nan): one scan, y = nan, 0.2, nan, 1.9.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tables.bash"
new_home
cp "$TOVRA2_DATA/manipz_s300.a01" sample_300K.a01
cp "$TOVRA2_DATA/manipz_s310.a01" sample_310K.a01
cp "$TOVRA2_DATA/manipz_s310m.a01" other_310K.a01
cp "$TOVRA2_DATA/manipz_nan.a01" nan.a01

# The grid dialogue for the linear grid 0, 1, 2, then the answers that
# follow on the same line.
grid3() { printf '1\n2\n3 0 2 %s' "$1"; }
# A file of one scan with y = 0.2, 0.6, 1.4, 5 and no z values.
values="fm 4 1 h
oy (i==0)*0.2+(i==1)*0.6+(i==2)*1.4+(i==3)*5"

cases=(
  "mfj: equal r parameters dropped, the differing Q a z coordinate
fl sample_300K.a01
fl sample_310K.a01
mfj
|300	1	0	5
0	1
1	2

300	2	0	5
0	3
1	4

310	1	1	6
0	1
1	2

310	2	1	6
0	3
1	4
"
  "mfjp: scan j of the second file appended to scan j of the first
fl sample_300K.a01
fl sample_300K.a01
mfjp|300	1
0	1
1	2
0	1
1	2

300	2
0	3
1	4
0	3
1	4
"
  "mhm: counts on the grid 0, 1, 2
$values
mhm
$(grid3 '0 -1')|
0	1
1	2
2	1
"
  "mhm: normalised to unity
$values
mhm
$(grid3 '1 -1')|
0	0.25
1	0.5
2	0.25
"
  "mhm: normalised to unity and to dx = 2/3
$values
mhm
$(grid3 '3 -1')|
0	0.375
1	0.75
2	0.375
"
  "mhm: weights from another file
$values
fm 4 1 w
oy i+1
1
mhm
$(grid3 '0 3')|
0	1
1	5
2	4
"
  "mhm: values that are not numbers count nowhere
fl nan.a01
mhm
$(grid3 '1 -1')|
0	0.5
1	0
2	0.5
"
)
table_cases expect_file_eq "${cases[@]}"

case_name "mfj: the proposed name, coordinates, r parameters and doc lines"
t2 <<'IN'
fl sample_300K.a01
fl sample_310K.a01
mfj

dc
dn
fsa j
quit
IN
expect_contains "Joined file name [sample_30K] ? 2 >    2 x: E (meV)  y: I (cts)  z0: T (K)
  z1: n
  z2: no-in-merge
  z3: Q
2 >  file 2:
"
expect_file_contains j.a01 "doc sample_30K is merger of:
doc > sample_300K
doc > > at 300 K
doc > sample_310K
doc > > at 310 K"
expect_rc 0

case_name "mfj: names without anything in common count up merge000, merge001"
t2 <<'IN'
fm 2 1 a1
fm 2 1 b2
0,1
mfj other
0,1
mfj

0,1
mfj

fm 2 1 run12
fm 2 1 run1
5,6
mfj

df
quit
IN
expect_contains "0,1 >  Joined file name [merge001] ? 3 >  0,1 >  Joined file name [merge002] ? 4 > "
expect_contains "Joined file name [run1] ? 7 > "
expect_contains "  2 other "
expect_contains "  3 merge001 "
expect_rc 0

case_name "mfjp: the doc line names the appended file"
t2 <<'IN'
fl sample_300K.a01
fl sample_300K.a01
mfjp
ed
quit
IN
expect_contains "2 >  file 2 has doc-lines:
at 300 K
appended pointwise sample_300K
2 > "
expect_rc 0

case_name "mhm: coordinates of the histogram, mode 4 and the remembered answers"
t2 <<IN
fl sample_300K.a01
mhm
$(grid3 '0 -1')
dc
0
mhm
$(grid3 '4')
mhm






quit
IN
expect_contains "Input y data range from 1 to 4"
expect_contains "DEBUG 1 grid [           0(           1)           2]"
expect_contains "1 >    1 x: I (cts)  y: h(I) (cts-1)  z0: T (K)
  z1: n
"
expect_contains "mode desactivated
0 >  "
expect_contains "Normalize to unity (+1), to dx (+2) to center (+4) [4] ? mode desactivated"
expect_not_contains "  2 sample"
expect_rc 0

# Refusals: the typed lines | what the output holds.
refusals=(
  "mfj|! no input files given
? > "
  "mfjp|! no input files given
? > "
  "fl sample_300K.a01
fl other_310K.a01
mfj|! different z1 coordinate
? > "
  "fl sample_300K.a01
fm 2 2 a
0,1
mfj|! different x coordinates
? > "
  "fl sample_300K.a01
fl sample_310K.a01
mfj \\|? > "
  "fm 2 3 a
fm 2 2 b
0,1
mfjp|!! different # scans
? > "
  "fl sample_300K.a01
fm 2 2 a
0,1
mfjp|! different x/y coordinates
? > "
  "fm 2 2 a
oz+ 0
0,1
mfjp|!! different # z entries
? > "
  "fl sample_300K.a01
fl sample_310K.a01
mfjp|!! different # z values
? > "
  "fm 2 1 a
mhm
3
q|! histogram grid has no points
0 > "
  "fm 2 1 a
mhm
0
3 5
2|! histogram bin width is zero
0 > "
  "fm 2 1 a
mhm
$(grid3 '0 9')|invalid weight file number 9
? > "
  "fm 2 1 a
fm 2 2 b
0
mhm
$(grid3 '0 1')|! weight file differs in number of scans
? > "
  "fm 2 1 a
fm 3 1 b
0
mhm
$(grid3 '0 1')|! weight scan differs in length
? > "
  "fm 2 1 a
mhm
$(grid3 '0 0')|sum of weights <= 0
? > "
)
output_cases "${refusals[@]}"

case_name "mfj and mhm ignore the overwrite flag"
t2 <<IN
fl sample_300K.a01
fl sample_310K.a01
=mfj j
0
=mhm
$(grid3 '0 -1')
df
quit
IN
expect_contains "  0=sample_300K "
expect_contains "  2 j "
expect_contains "  3 sample_300K "
expect_rc 0

finish
