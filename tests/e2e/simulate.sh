#!/bin/bash
# The mosaic-crystal Monte-Carlo simulation _km: an exact run, the dialogue,
# the file it makes, its refusal, degenerate sizes and reproducibility.
source "$(dirname "$0")/lib.sh"
# One generator and seed for every run, whatever the caller's environment.
export GSL_RNG_TYPE=mt19937 GSL_RNG_SEED=0
new_home
: > .t2rc

# Without spreads, divergences and speed every layer scatters alike: the
# middle bin of the lower row meets the lattice vector and gets the full
# weight 2 * 3 * 4; the others follow from the geometry alone. Only the sign
# of the zero lattice tilts (the last columns but one) comes from the
# generator.
case_name "exact simulation"
t2 <<'IN'
_km 2 2 0 2 3 4 0 0 0 0 3 0.2 2 0.1 1
dp

dz
fsa

quit
IN
expect_out "$(cat <<'OUT'
? >  kv = 0.000000
  0   -0.1789536    0.0000000    1.7835670     0.0000000   -0.0000000    1.8729990
  1    0.0000000    0.0000000    1.8729990     0.0000000   -0.0000000    1.8729990
  2    0.1931538    0.0000000    1.9250957     0.0000000   -0.0000000    1.8729990
  3   -0.1771378   -0.1000281    1.7787928     0.0000000   -0.0000000    1.8729990
  4    0.0017795   -0.1000281    1.8683204     0.0000000   -0.0000000    1.8729990
  5    0.1949697   -0.1000281    1.9203215     0.0000000   -0.0000000    1.8729990
  0   -0.1789536    0.0000000    1.7835670     0.0000000    0.0000000    1.8729990
  1    0.0000000    0.0000000    1.8729990     0.0000000    0.0000000    1.8729990
  2    0.1931538    0.0000000    1.9250957     0.0000000    0.0000000    1.8729990
  3   -0.1771378   -0.1000281    1.7787928     0.0000000    0.0000000    1.8729990
  4    0.0017795   -0.1000281    1.8683204     0.0000000    0.0000000    1.8729990
  5    0.1949697   -0.1000281    1.9203215     0.0000000    0.0000000    1.8729990
   0 scattered   67.4881
  0   -0.1789536    0.0000000    1.7835670    -0.0000000   -0.0000000    1.8729990
  1    0.0000000    0.0000000    1.8729990    -0.0000000   -0.0000000    1.8729990
  2    0.1931538    0.0000000    1.9250957    -0.0000000   -0.0000000    1.8729990
  3   -0.1771378   -0.1000281    1.7787928    -0.0000000   -0.0000000    1.8729990
  4    0.0017795   -0.1000281    1.8683204    -0.0000000   -0.0000000    1.8729990
  5    0.1949697   -0.1000281    1.9203215    -0.0000000   -0.0000000    1.8729990
  0   -0.1789536    0.0000000    1.7835670    -0.0000000    0.0000000    1.8729990
  1    0.0000000    0.0000000    1.8729990    -0.0000000    0.0000000    1.8729990
  2    0.1931538    0.0000000    1.9250957    -0.0000000    0.0000000    1.8729990
  3   -0.1771378   -0.1000281    1.7787928    -0.0000000    0.0000000    1.8729990
  4    0.0017795   -0.1000281    1.8683204    -0.0000000    0.0000000    1.8729990
  5    0.1949697   -0.1000281    1.9203215    -0.0000000    0.0000000    1.8729990
   1 scattered   67.4881
0 >  Show if [] ?     0 [0 1] -0.19867      22.028      -0.19867      21.293     
    1 [0 1]  0            24           0            23.285     
    2 [0 1]  0.19867      22.501       0.19867      21.868     
0 >  file 0:
             kfx   #pts.                                      x
  0            0       3    -0.198669(    0.198669)    0.198669
  1    0.0998334       3    -0.198669(    0.198669)    0.198669
0 >  Save as (.a01) [simul] ? 0 >  
OUT
)"
expect_rc 0
# The saved file without its time stamp.
sed '/^doc saved as simul on /d' simul.a01 > simul.body
expect_file_eq simul.body "ASCII-01 KMo
typ D
fil simul
x   kfx	
y   cnts	
z0  kfx	
rpa                    4 totMC	
rpa                    2 mosa-x	
rpa                    3 mosa-y	
rpa                    4 mosa-z	
rpa                    0 diverg-x	
rpa                    0 diverg-y	
rpa                    0 speed	m/s
rpa                    0 spread-x	
rpa                    0 spread-y	
#j  2
scn 0
Z   1
                 0
XY  3
-0.19866933079506122   22.028364785925035
                   0                   24
 0.19866933079506122    22.50108258828417
scn 1
Z   1
0.09983341664682815
XY  3
-0.19866933079506122   21.292916006971947
                   0   23.285372806693047
 0.19866933079506122    21.86844781360989
eof
"
expect_rc 0

# Answering 0 to "ok" asks all fourteen again with the values just typed as
# defaults; the r parameters hold the divergences and, after the speed, the
# mosaic spreads; a second _km starts from
# the last values used, and its file alone is selected.
case_name "dialogue: ok 0, remembered answers, parameters"
t2 <<'IN'
_km
1
2
0
5
6
7
0.05
0.06
0.01
0.02
2
0.1
1
0.1
0
2














dn
_km















df
-
quit
IN
expect_contains "? >  # Monte-Carlo steps [100] ? # mosaic layers [1000] ? chopper speed [0] ? mosaic size in x [300] ? mosaic size in y [300] ? mosaic size in z [300] ? mosaic spread in x [0.09] ? mosaic spread in y [0.03] ? incoming divergence in x [0.03] ? incoming divergence in y [0.03] ? # outgoing x angles [20] ? outgoing x angle spread [0.2] ? # outgoing y angles [2] ? outgoing y angle spread [0.1] ? ok [1] ? # Monte-Carlo steps [1] ? # mosaic layers [2] ? chopper speed [0] ? mosaic size in x [5] ? mosaic size in y [6] ? mosaic size in z [7] ? mosaic spread in x [0.05] ? mosaic spread in y [0.06] ? incoming divergence in x [0.01] ? incoming divergence in y [0.02] ? # outgoing x angles [2] ? outgoing x angle spread [0.1] ? # outgoing y angles [1] ? outgoing y angle spread [0.1] ? ok [1] ? kv = 0.000000
"
expect_contains "0 >  file 0:
     4 totMC
  5 mosa-x
  6 mosa-y
  7 mosa-z
  0.01 diverg-x
  0.02 diverg-y
  0 speed (m/s)
  0.05 spread-x
  0.06 spread-y
0 >  # Monte-Carlo steps [2] ? # mosaic layers [2] ? chopper speed [0] ? mosaic size in x [5] ? "
expect_contains "1 >    0 simul                1 kfx                   2 kfx          cnts        
  1 simul                1 kfx                   2 kfx          cnts        
1 >  0 >  "
# two steps in each run
expect_count 4 "scattered"
expect_rc 0

# The product of the x and y angles is limited as the points of any file
# are: a larger one is refused before anything is computed or selected; 2000
# x 1000 fits.
case_name "too many outgoing directions"
t2 <<'IN'
fm 3 1 a
_km 1 1 0 1 1 1 0 0 0 0 20000 0.2 10000 0.1 1
df
_km 0 1 0 1 1 1 0 0 0 0 2000 0.2 1000 0.1 1
df
IN
expect_out "? >  0 >  ! 20000 x 10000 outgoing directions are too many: a file holds at most 100000000 points
0 >    0 a                    1                       3 x            y           
0 >  kv = 0.000000
1 >    0 a                    1                       3 x            y           
  1 simul             1000 kfx                2000 kfx          cnts        
1 >  "
expect_rc 0

# A trace past the file-size limit ends with a message on the standard
# error; the run goes on, and its file is made and saved.
case_name "a trace past the file-size limit"
t2_limited 100 <<'IN'
_km 100 1000 0 300 300 300 0.09 0.03 0.03 0.03 20 0.2 2 0.1 1
fsa
km
IN
expect_rc 0
expect_err_contains "! cannot write the trace of _km (File too large): it ends here"
expect_file_contains km.a01 "rpa                 0.09 spread-x"

# No x angles: no bins, only the lines of the steps, a file without scans.
case_name "no outgoing x angles"
t2 <<'IN'
_km 2 1 0 1 1 1 0 0 0 0 0 0.2 2 0.1 1
df
IN
expect_out "? >  kv = 0.000000
   0 scattered         0
   1 scattered         0
0 >    0 simul                0 kfx                   ? kfx          cnts        
0 >  "

# The same seed and the same answers give the same trace and file; another
# seed gives others.
case_name "reproducible from the seed"
new_home
: > .t2rc
km="_km 1 3 120 300 300 300 0.09 0.03 0.03 0.03 4 0.2 2 0.1 1
fsa

quit"
t2 <<<"$km"
first=$OUT
sed '/^doc saved as simul on /d' simul.a01 > first.body
rm simul.a01
t2 <<<"$km"
expect_out "$first"
sed '/^doc saved as simul on /d' simul.a01 > second.body
rm simul.a01
if cmp -s first.body second.body; then t2_pass; else t2_fail "the saved files differ"; fi
GSL_RNG_SEED=7 t2 <<<"$km"
if [ "$OUT" != "$first" ]; then t2_pass; else t2_fail "another seed gave the same run"; fi

case_name "end of input in the dialogue"
t2 < <(printf '_km 1 2')
expect_out "? >  chopper speed [0] ? "
expect_rc 0

finish
