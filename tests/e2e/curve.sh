#!/bin/bash
# Curve files and fits: cc, cf, ci, cp, cx, cx+, cx-, cyli, cylg, the cs
# setup words and the op family, over files made with fm (N points x =
# 0..N-1 with y = 0, S scans with z0 = j) or loaded from curve_peaks.a01
# (three scans of a Lorentzian with a little noise on x = 0..10, T = 10, 20,
# 30) and curve_noz.a01 (two scans without z coordinates: y = 2x+1, 2x+2).
source "$(dirname "$0")/lib.sh"
new_home
D=$TOVRA2_DATA

lor="cc p0+p1/(1+((x-p2)/p3)^2)
op1 5
op2 4+j"
lorfit="     0.999559      7.97662      3.98878       1.5079 (0.9995968)success (f)"
lin="fm 6 3 g
oy 2+3*x+j
cc p0+p1*x"
# One row of a dp listing: point number, scans, values.
row() {
  local i=$1 scans=$2 text="" v; shift 2
  for v in "$@"; do text+="${text:+ }$(printf '%- 12.5g' "$v")"; done
  printf '%5i [%s] %s' "$i" "$scans" "$text"
}

# Each case: its name, the typed lines, "|" and the text the output must hold
# (it may span lines).
cases=(
  "cf: one line per scan, free parameters only
fl $D/curve_peaks.a01
$lor
cf
|Fit data file no. [0] ?   0 [4*11]   41$lorfit
  1 [4*11]   36     0.971299      8.00053      5.00589      1.52053 (0.9995757)success (f)
  2 [4*11]   36     0.962447      7.97187      5.99845      1.53359 (0.9996508)success (f)
1 > "
  "cc: one curve file per data file, named and selected
fm 5 2 g
fm 5 3 h
0,1
cc p0*x
df|  2 fit_g                2 z                     1 x            y           
  3 fit_h                3 z                     1 x            y           
2,3 > "
  "cc: without a data file selected nothing is made
fm 3 2 g
cc p0*x
cc p0*x
df|1 >  ? >    0 g                    2 z                     3 x            y           
  1 fit_g                2 z                     1 x            y           
? > "
  "cf: the data file number of each curve file
fm 3 1 g
fm 3 1 h
=oy 2*x
0,1
cc p0*x
cf


|Fit data file no. [0] ?   0 [1*3]   70            0 (       -1)degenerate
Fit data file no. [1] ?   0 [1*3]    6            2 (        1)degenerate"
  "cp: setup, data file, weighting, fixed flags, values
$lin
cf

cp|Fit setup: nCall=200, nPrint=0, Factor=100, Eps=1e-14
curve 2 to fit data 1: p0+p1*x
weight(ylog)=0
p 0            p 1            
           2            3 
           3            3 
           4            3 
2 > "
  "ci: one file per parameter over the z coordinate
fl $D/curve_peaks.a01
$lor
cf

ci 1,2
df
dp
|1 >   savable: y
2,3 >    0=curve_peaks          3 T (K)                11 E (meV)      I (cts)     
  1 fit_curve_peaks      3 T (K)                 4 E (meV)      I (cts)     
  2 fit_curve_peaks      1                       3 T (K)        p1          
  3 fit_curve_peaks      1                       3 T (K)        p2          
2,3 >  Show if [] ? .. file 2:
$(row 0 0 10 7.97662)
$(row 1 0 20 8.00053)
$(row 2 0 30 7.97187)
.. file 3:
$(row 0 0 10 3.98878)
$(row 1 0 20 5.00589)
$(row 2 0 30 5.998455)
2,3 > "
  "ci: a new scan where the z coordinate before the last changes
fm 4 4 g
oz+ j
=oz0 j>1
cc p0*x+p1
op0 j
ci 0
dp

dz|Show if [] ?     0 [0 1]  0            0            2            2          
    1 [0 1]  1            1            3            3          
3 >  file 3:
               j   #pts.                                      x
  0            0       2            0(           1)           1
  1            1       2            2(           1)           3"
  "ci: without z coordinates the values are listed
fl $D/curve_noz.a01
cc p0+p1*x
cf

ci *|1 >   savable: n
par 0 of scan0 has value            1
par 0 of scan1 has value            2
par 1 of scan0 has value            2
par 1 of scan1 has value            2
? > "
  "cx+: a fixed parameter is not fitted
$lin
cx+ 0
cf
|  0 [1*6]    5      3.27273 (0.9878788)success (f)"
  "cylg: log weighting skips points below 1e-15
fm 6 3 g
oy x==2 ? 0 : 2*exp(0.5*x)
cc p0*exp(p1*x)
cylg
cf

cp|  2 [2*6]   19            2          0.5 (        1)success (p)
2 >  Fit setup: nCall=200, nPrint=0, Factor=100, Eps=1e-14
curve 2 to fit data 1: p0*exp(p1*x)
weight(ylog)=1"
  "cyli: back to linear weighting
fm 6 3 g
oy x==2 ? 0 : 2*exp(0.5*x)
cc p0*exp(p1*x)
cylg
cyli
cf

cp|  0 [2*6]   28      1.24646     0.598615 (0.9484582)success (f)
  1 [2*6]   28      1.24646     0.598615 (0.9484582)success (f)
  2 [2*6]   28      1.24646     0.598615 (0.9484582)success (f)
2 >  Fit setup: nCall=200, nPrint=0, Factor=100, Eps=1e-14
curve 2 to fit data 1: p0*exp(p1*x)
weight(ylog)=0"
  "cs: the setup, shown by cp and used by cf
$lin
csp 1
csc 1
csf 10
cse 1e-10
csq
cp
cf
|2 >  2 >  2 >  2 >  2 >  Fit setup: nCall=1, nPrint=1, Factor=10, Eps=1e-10
curve 2 to fit data 1: p0+p1*x
weight(ylog)=0
p 0            p 1            
           1            1 
           1            1 
           1            1 
2 >  Fit data file no. [1] ?   0 [2*6]
    4            2            3 ("
  "csm: the menu, the limits and the mean squared residual
fl $D/curve_peaks.a01
$lor
csm
3
2
cf

csm 1|Fit metric:
(1) coefficient of determination
(2) mean deviation
Option [1] ? -> constraint: value must be within limits (1 2)
Option [1] ? 1 >  Fit data file no. [0] ?   0 [4*11]   41     0.999559      7.97662      3.98878       1.5079 (0.002243595)success (f)
  1 [4*11]   36     0.971299      8.00053      5.00589      1.52053 (0.00234057)success (f)"
  "op: parameters from a per-scan expression
fm 3 3 g
cc p0*x+p1
op0 j*10
op1 z0+0.5
cp|p 0            p 1            
           0          0.5 
          10          1.5 
          20          2.5 
1 > "
  "op: refusals
fm 3 3 g
cc p0*x+p1
op9 1
op
opq
op0 y
op0 (
op0
|1 >  ! invalid left-hand side: not that many parameters
1 >  ! invalid left-hand side p
1 >  ! invalid left-hand side pq
1 >  ! ref(point) out of context
! tree could not eval ref[y]
1 >  xaxerror: syntax error
! invalid expression
1 >  Function ? 1 > "
  "cc: refusals keep the selection and add nothing
fm 3 2 g
cc p0*y
cc p0*i+x
cc z0*x*p0
cc p0[1]*x
cc p4294967294*x
cc p0*f[5](x)
cc p0*(x
cc

df|0 >  ! curve function cannot use y
0 >  ! curve function cannot use i
0 >  ! curve function cannot use z0
0 >  ! curve function cannot refer to other files or scans: p0
0 >  ! curve function has too many parameters: p4294967294
0 >  ! file index 5 invalid, maximum is 0
! tree could not eval external function ref of frf[f] [1,0,0](0.000000)
! tree could not eval 2nd arg of bop[ref[p0],frf[f]]
! curve function cannot be evaluated with data file 0
0 >  xaxerror: syntax error
! invalid expression
0 >  Fit function ? 0 >    0 g                    2 z                     3 x            y           
0 > "
)
case_table -n "${cases[@]}"

# cx, cx+ and cx-: the fixed flags after the answers (";" between lines), as
# cp shows them.
flags() { printf 'p 0 %s        p 1 %s        ' "$1" "$2"; }
for c in "cx+ 0|fix|   " "cx+ 0,1|fix|fix" "cx+ *|fix|fix" "cx+ 0;cx- 0|   |   " \
         "cx 0,1|fix|fix" "cx 1,1|   |   " "cx+ 1;cx 0,1|fix|   " "cx+ 0,1;cx- 1|fix|   "; do
  typed=${c%%|*} rest=${c#*|}
  typed=${typed//;/$'\n'}
  case_name "fixed flags: $typed"
  t2 <<<"$lin"$'\n'"$typed"$'\ncp\nquit'
  expect_contains "$(flags "${rest%%|*}" "${rest#*|}")"
done
case_name "cx: unknown option"
t2 <<<"$lin"$'\ncxq\nquit'
expect_contains "2 >  ERROR/ unknown option
2 > "

# cf refuses before anything is fitted; the answer is kept as the next
# default all the same.
for c in "cc p0*x+p1|99|! is not a data file" "cc p0*x+p1|-1|! is not a data file" \
         "cc p0*x+p1|2|! is not a data file" "cc p0+x|2x|! is not a data file" \
         "cc p0*x+p1
fm 6 2 h
1|2|! data file and curve file have different number of scans" \
         "cc p0+p1|0|! function must depend on x" \
         "cc x|0|! function must depend on some free p-parameters" \
         "cc p0*x+p1
cx+ 0,1|0|! function must depend on some free p-parameters"; do
  setup=${c%%|*} rest=${c#*|}
  answer=${rest%%|*} msg=${rest#*|}
  case_name "cf refuses: $msg ($answer)"
  t2 <<<"fm 6 3 g"$'\n'"$setup"$'\ncf '"$answer"$'\ncf\n\nquit'
  expect_contains "$msg"
  expect_not_contains "success"
done
case_name "cf: a curve file as data file is the next default"
t2 <<<$'fm 6 3 g\ncc p0*x+p1\ncf 1\ncf\n\nquit'
expect_contains "1 >  ! is not a data file
1 >  Fit data file no. [1] ? ! is not a data file"
case_name "cf: a negative answer leaves no default"
t2 <<<$'fm 6 3 g\ncc p0*x+p1\ncf -1\ncf\n0\nquit'
expect_contains "1 >  ! is not a data file
1 >  Fit data file no.   0 [2*6]"

case_name "cf: the data file was deleted"
t2 <<<$'fm 3 2 g\nfm 3 2 h\n=oy x*3\n0\ncc p0*x\n0\nfdel\n1\ncf\n0\ncp\nquit'
expect_contains "1 >  Fit data file no.   0 [1*3]    6            3 (        1)degenerate"
expect_contains "curve 1 to fit data 0: p0*x"

case_name "cf: fewer points than free parameters"
t2 <<<$'fm 1 2 g\ncc p0+p1*x\ncf\n\nquit'
expect_contains "Fit data file no. [0] ?   0 [2*1]    0            1            1 (       -1)invalid input
  1 [2*1]    0            1            1 (       -1)invalid input
1 > "

# A curve function that fails at run time: file 2 applies curve file 1 to
# data file 0; once data file 0 is deleted, its f[1] names a data file. Each
# scan stops at its first evaluation with one chain of messages, and the
# next scan goes on.
case_name "cf: evaluation fails at run time"
t2 <<<$'fm 6 3 g\n=oy x*2\ncc p0*x\ncf\n\nfm 6 3 h\n=oy x*3\ncc p0*f[1](x)\ncf\n\n0\nfdel\n2\ncf\n\nquit'
expect_contains "3 >  Fit data file no. [2] ?   0 [1*6]    6          1.5 (        1)degenerate"
expect_contains "2 >  Fit data file no. [1] ?   0 [1*6]! ref not allowed in data file
! tree could not eval external function ref of frf[f] [2,0,0](0.000000)
! tree could not eval 2nd arg of bop[ref[p0],frf[f]]
    1          1.5 (       -1)user break
  1 [1*6]! ref not allowed in data file"
expect_count 3 "! ref not allowed in data file"
expect_count 3 "user break"

# The scans are fitted at the same time: the program prints the same with
# one thread as with several, nPrint and the logarithmic weighting included.
case_name "cf: the same lines on one thread and on many"
fits=$'fm 40 12 g\n=oy 3+(8+j)/(1+((x-15-j)/3)^2)+((x*7+j) mod 11)*0.02\n'
fits+=$'cc p0+p1/(1+((x-p2)/p3)^2)\nop1 5\nop2 20\nop3 2\ncf\n\ncsp 1\ncf\n\ncylg\ncsp 0\ncsm 2\ncf\n\ncp\nquit'
TOVRA2_THREADS=1 t2 <<<"$fits"
one=$OUT
expect_count 36 "success"
TOVRA2_THREADS=6 t2 <<<"$fits"
expect_out "$one"

# A fit, then the plot of data and curve: the curve is sampled at 1000
# points over the x range of the data.
case_name "p: data and fitted curve"
mkdir -p "$HOME/plots"
printf '\\d pshead %s/plot_head.ps\n\\d psdir %s/plots\n' "$D" "$HOME" > "$HOME/.t2rc"
t2 <<IN
fl $D/curve_peaks.a01
$lor
cf

0,1
p 1
x cat \$TMPDIR/tovra2-*/t2user-001.gnu | wc -l; sed -n '1p;1000p' \$TMPDIR/tovra2-*/t2user-001.gnu
quit
IN
expect_rc 0
expect_contains "1000
                -0.5        1.53823704104
                  11         1.4549987875"
expect_file_contains "$HOME/gnuplot.log" 't2user-000.gnu" notitle, "'
expect_file_contains "$HOME/gnuplot.log" 't2user-001.gnu" notitle with lines'
rm -f "$HOME/.t2rc"

finish
