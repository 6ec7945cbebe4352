#!/bin/bash
# Scan manipulations msd, msa, msg, msb, ms*, msx, mso, msoz, with constant z
# coordinates turned into r parameters, over manip_scans.a01 (x t (s) 0 1,
# z0 T (K) 10 10 20 20 10, z1 E (meV) 2 1 2 1 5, y of scan j: 10 j + 1,
# 10 j + 2), manip_grid.a01 (one scan on the explicit grid 0 1 2.0000015)
# and files made with fm. Results are exported as tab files: per scan its z
# values, then "x<TAB>y" per point, then an empty line.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tables.bash"
new_home
cp "$TOVRA2_DATA/manip_scans.a01" scans.a01
cp "$TOVRA2_DATA/manip_grid.a01" grid.a01

sorted="10	1
0	11
1	12

10	2
0	1
1	2

10	5
0	41
1	42

20	1
0	31
1	32

20	2
0	21
1	22
"

cases=(
  "msd 1,1: scan 1 goes once
fl scans.a01
msd 1,1|10	2
0	1
1	2

20	2
0	21
1	22

20	1
0	31
1	32

10	5
0	41
1	42
"
  "msd 2-4: the constant T becomes a parameter
fl scans.a01
msd 2-4|2
0	1
1	2

1
0	11
1	12
"
  "msa 0,2: means of y and z
fl scans.a01
msa 0,2|10	1.5
0	6
1	7

16.6667	2.66667
0	31
1	32
"
  "msb: the second run of T
fl scans.a01
msb
2|2
0	21
1	22

1
0	31
1	32
"
  "ms* 2: copies with their number as new z
fm 2 2 g
oy x+10*j
ms* 2|0	0
0	0
1	1

1	0
0	10
1	11

0	1
0	0
1	1

1	1
0	10
1	11
"
  "msx: x and E exchanged per run of T
fl scans.a01
msx|10	0
2	1
1	11

10	1
2	2
1	12

20	0
2	21
1	31

20	1
2	22
1	32

10	0
5	41

10	1
5	42
"
  "mso: sorted by the expression
fl scans.a01
mso z0*10+z1|$sorted"
  "msoz: sorted by z
fl scans.a01
msoz|$sorted"
)
table_cases expect_file_eq "${cases[@]}"

# Each entry: typed lines | text the output holds.
output_cases \
  "fl scans.a01
msd 2-4|0 >   constant z0 becomes r0
1 > " \
  "fm 3 1 a
msd
df|1 >    0 a                    1                       3 x            y           
  1 a                    0" \
  "fm 3 1 a
oz+ 5
msd|WARNING: file contains no scan
2 > " \
  "fl scans.a01
msa 1|scan selection must contain 0
? > " \
  "fl scans.a01
msa 0,2,1
0
msa 0,0|! scan list 0,2,1 must increase strictly
? >  0 >  ! scan list 0,0 must increase strictly
? > " \
  "fm 3 2 g
ox x*(j+1)
msa 0|! grids 1 and 0 differ: grids differ at pos 1: g1=2, g2=1
? > " \
  "fm 3 1 g
oz+ 7
msa| constant z0 becomes r0
2 > " \
  "fl grid.a01
df
msg
dz
df|  0=grid                 1                       3 t (s)        I (cts)     
0 >  0 >  file 0:
      #pts.                                      x
  0       3            0(           1)           2
0 >    0=grid " \
  "fl scans.a01
msb|.. eliminate T (K)
1-3 > " \
  "fm 3 1 g
msb|! invalid operation / no z coordinate
? > " \
  "fm 3 2 g
ms*
0
ms* -1
ms*|output will have how many copies of input scan [2] ? 0 >  0 >  output will have how many copies of input scan [2] ? " \
  "fm 3 2 g
ms* 2000000000|! 2000000000 copies of file 0 are too many: a file holds at most 100000000 points
0 > " \
  "fl scans.a01
msx|exchanging x=t (s) against z1=E (meV)
group of scans 0 .. 1 has 2 different x
group of scans 2 .. 3 has 2 different x
group of scans 4 .. 4 has 2 different x
1 > " \
  "fm 3 1 g
msx|! no input z coordinate
? > " \
  "fm 3 2 g
msd *
msx|exchanging x=x against z0=z
no scans in file
? > " \
  "fl scans.a01
mso \\
mso z0+(
=mso z0|0 >  0 >  xaxerror: syntax error
! invalid expression
0 >  0,1 > " \
  "fl scans.a01
mso z0[k,j+1]|! ref(scan) out of range"

finish
