#!/bin/bash
# Point manipulations mpd, mpdb, mpa, mpq, mpb, mpo and the weighted grouping
# mpgw, over files made with fm (x 0, 1, 2 ..., z "z" = scan number when
# there are several scans) and the records of manip_records.a01 (one scan
# per record: key, weight, quantity; keys 5 1 4 2 6 3, weights 1, quantities
# 51 11 40 20 60 31). Results are exported as tab files: per scan its z
# values, then "x<TAB>y" per point, then an empty line.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tables.bash"
new_home
cp "$TOVRA2_DATA/manip_records.a01" records.a01

# Two scans of five points, y = x + 10 z.
two="fm 5 2 g
oy x+10*j"

cases=(
  "mpd 2: retain by number
$two
mpd 2
1-3|0
1	1
2	2
3	3

1
1	11
2	12
3	13
"
  "mpd 1: delete by number
$two
mpd 1
1-3|0
0	0
4	4

1
0	10
4	14
"
  "mpd 3: delete if x in range
$two
mpd 3
1 3|0
0	0
4	4

1
0	10
4	14
"
  "mpd 4: retain if x in range
$two
mpd 4
3.5 9|0
4	4

1
4	14
"
  "mpd 5: a scan without points is dropped
$two
mpd 5
0 12|1
3	13
4	14
"
  "mpd 6: retain if y in range
$two
mpd 6
4 11|0
4	4

1
0	10
1	11
"
  "mpdb 3: a block with a wider step goes
fm 8 1 g
ox x+(x>4)
oy 10*x
mpdb 3|
0	0
1	10
2	20
6	60
7	70
8	80
"
  "mpdb 4: the overhang goes
fm 10 1 g
mpdb 4|
0	0
1	0
2	0
3	0
4	0
5	0
6	0
7	0
"
  "mpa 0,3: means of each group
fm 5 1 g
oy x*x
mpa 0,3|
1	1.66667
3.5	12.5
"
  "mpq: consecutive equal x
fm 4 1 g
oy 2*x+2
ox 1+(x==2)
mpq|
1	3
2	6
1	8
"
  "mpb 2,5: subscans with their first x as new z
fm 8 1 g
oy 10*x
mpb 2,5|2
2	20
3	30
4	40

5
5	50
6	60
7	70
"
  "mpo y: points sorted by y
fm 3 1 g
oy 3-2*x+3*(x==2)
mpo y|
1	1
2	2
0	3
"
  "mpgw 3: weighted means of the key and the quantity
fl records.a01
mpgw 3
1|
1.5	15.5
3.5	35.5
5.5	55.5
"
  "mpgw 3: their standard deviations
fl records.a01
mpgw 3
2|
1.5	4.5
3.5	4.5
5.5	4.5
"
  "mpgw 2: equal values have no spread, also after rounding
fm 3 3 g
oy (x==0)*(j+1)+(x==1)+(x==2)*0.7
mpgw 2
3|
1.33333	0
2.66667	0
"
  "mpgw 4: a heavy record is spread over the groups it reaches
fm 3 4 g
oy (x==0)*(j+1)+(x==1)*(1+4*(j==0))+(x==2)*(j+1)
mpgw 4
2|
1	1
1	1
1.5	1.5
3.5	3.5
"
)
table_cases expect_file_eq "${cases[@]}"

# Each entry: typed lines | text the output holds.
output_cases \
  "fm 3 1 g
mpd

0|Points delete options:
  (1) delete by number         (2) retain by number
  (3) delete if x in range     (4) retain if x in range
  (5) delete if y in range     (6) retain if y in range
Option no default available
-> please enter an integer number.
Option 0 > " \
  "fm 3 1 g
mpd 3
*|Which range [*] ? no data point left
? > " \
  "fm 8 1 g
ox x+(x>4)
mpdb 3|unselect 3 to 4
2 > " \
  "fm 10 1 g
mpdb 4|overhang 8 to 9
1 > " \
  "fm 3 1 g
mpdb 4|overhang 0 to 2
no data point left
? > " \
  "fm 4 1 g
mpdb 0
mpdb -2
mpdb|0 >  0 >  0 >  Block size [-2] ? " \
  "fm 4 2 g
mpd 2
1
mpdb 2|1 >  !!! not enough data points
? > " \
  "fm 5 1 g
mpa 3
-
mpa 0,7|Group must start at 0
? >  0 >  ! invalid input: list value [7] out of bounds (0,5( 
File 0, scan 0: invalid group
? > " \
  "fm 5 1 g
mpa 0,3
mpa|Start groups at points [0,3] ? " \
  "fm 8 1 g
mpb 5,2|!! invalid break 2 < 5
? > " \
  "fm 8 1 g
mpb
-|Subscans start at entry numbers [-] ? 0 > " \
  "fm 4 1 a
mpb 2,2
0,1
mpb 1|0,1 >  !! invalid limits
2 > " \
  "fm 3 1 g
fm 4 1 h
0,1
mpb 3|0,1 >  ! invalid input: in list [3] list value [3] out of bounds (0 2) 
!! invalid limits
? > " \
  "fm 3 1 g
mpo \\
mpo y+(
=mpo -x|? >  0 >  0 >  xaxerror: syntax error
! invalid expression
0 >  0,1 > " \
  "fm 3 2 g
mpo y[k,j,i+1]|! ref(point) out of range" \
  "fl records.a01
mpgw 3
df|  2 records              1                       3 group        stdv[v] (u)" \
  "fl records.a01
mpgw 1
mpgw|0 >  0 >  number of groups [1] ? " \
  "fl records.a01
=mpgw 2|0-2 > " \
  "fm 3 1 g
mpgw 2|! file 0 has no z coordinate
? > " \
  "fm 3 1 g
msd
mpgw 2|! file 1 has no scans" \
  "fm 2 2 g
mpgw 2|ny<1" \
  "fm 3 2 g
oy j*x
mpd 5
1 5
mpgw 2|ny not constant"

finish
