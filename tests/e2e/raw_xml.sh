#!/bin/bash
# The spectrometer's raw XML files: rx, rx2, rx8, rxd on single files of the
# three generations and both record layouts, rs and rs2 on numbered series;
# the rates, doc lines, z values and selections they give (checked through
# the saved a01 files), and every refusal with the stream it goes to.
source "$(dirname "$0")/lib.sh"

export TZ=UTC

# A fresh home with an empty start-up file.
home() {
  new_home
  : > "$HOME/.t2rc"
}
run() { t2 <<< "$1"; }

# expect_a01 FILE TEXT: the saved a01 file without its "saved as" line.
expect_a01() {
  local got
  got=$(sed '/^doc saved as /d' "$1" 2>/dev/null; printf x)
  if [ "$got" == "$2"x ]; then t2_pass; else
    t2_fail "a01 file $1 differs"; diff <(printf '%s' "$2") <(sed '/^doc saved as /d' "$1") | head -40
  fi
}
expect_no_err() {
  if [ -z "$ERR" ]; then t2_pass; else t2_fail "unexpected stderr: $ERR"; fi
}
# a01_head NAME SOURCE KIND X: the head of a saved rate file, from its first
# line to its y coordinate.
a01_head() {
  printf '%s\n' "ASCII-01 KMo" "typ D" "fil $1" "doc acquire data from $2" "doc $3" "x   $4" "y   cts	sec-1"
}

# ------------------------------------------------------------ 2007-04-12
# No angle array: 19 detectors numbered 0 to 18. Records: x, 19 counts, one
# time in ticks of 0.5 s; the second record has half a tick in both
# halfspaces together.
old19() {
  {
    echo '<?xml version="1.0"?>'
    echo '<data format="2007-04-12">'
    echo '<par key="daq_time_step" value="0.5"/>'
    for half in left right; do
      echo "<array xaxis=\"energy\" halfspace=\"$half\" chopper_phase=\"refl\">"
      echo "-2 $(seq -s ' ' 1 19) 2"
      echo "3 $(seq -s ' ' 1 19) 0.25"
      echo '</array>'
    done
    echo '</data>'
  } > "$1"
}

case_name "rx on a 2007-04-12 file without an angle array"
home
old19 m07.xml
run "rx m07.xml
dz
fsa
"
expect_contains "? >  0 >  file 0:"
expect_count 19 "       1           -2(=)          -2"
expect_contains " 18           18       1"
expect_no_err
want=$(
  a01_head m07 m07.xml "refl, average over both halfspaces" "E	ueV"
  printf '%s\n' "z0  det	" "#j  19"
  for j in $(seq 0 18); do
    printf 'scn %d\nZ   1\n%18s\nXY  1\n%20s %20s\n' $j $j -2 $((j + 1))
  done
  echo eof
)
expect_a01 m07.a01 "$want
"

# ------------------------------------------------------------ 2008-03-03
# Two detectors, a time per detector (ticks of 0.25 s): in the second
# record detector 1 has no time in the left halfspace.
m08() {
  cat > m08.xml <<'XML'
<?xml version="1.0"?>
<data format="2008-03-03">
  <par key="daq_time_step" value="0.25"/>
  <array xaxis="angle">12.5 0 40 0</array>
  <array xaxis="energy" halfspace="left" chopper_phase="refl">
    -1 4 8 2 4
     1 1 2 1 0
  </array>
  <array xaxis="energy" halfspace="right" chopper_phase="refl">
    -1 4 8 2 4
     1 1 2 1 2
  </array>
  <array xaxis="energy" halfspace="left" chopper_phase="open">-1 1 1 1 1 1 1 1 1 1</array>
  <array xaxis="energy" halfspace="right" chopper_phase="open">-1 1 1 1 1 1 1 1 1 1</array>
  <array xaxis="chop_phase" energy_range="elast">10,5,5,5,5</array>
  <array xaxis="chop_phase" energy_range="inela">20,5,5,0,0</array>
</data>
XML
}

case_name "rx8 on a 2008-03-03 file: eight files in order, a time per detector"
home
m08
run "rx8 m08.xml
df
fsa







"
expect_contains "? >  0-7 >  "
expect_contains "  0 m08chop_elast        2 det                   1 phase (deg)  cts (sec-1) 
  1 m08chop_inela        2 det                   ? phase (deg)  cts (sec-1) 
  2 m08open_left         2 det                   2 E (ueV)      cts (sec-1) 
  3 m08open_right        2 det                   2 E (ueV)      cts (sec-1) 
  4 m08left              2 det                   ? E (ueV)      cts (sec-1) 
  5 m08right             2 det                   2 E (ueV)      cts (sec-1) 
  6 m08open              2 det                   2 E (ueV)      cts (sec-1) 
  7 m08                  2 det                   2 E (ueV)      cts (sec-1) "
expect_no_err
expect_a01 m08left.a01 "$(a01_head m08left m08.xml 'refl, left halfspace' 'E	ueV')
z0  det	
#j  2
scn 0
Z   1
              12.5
XY  2
                  -1                    8
                   1                    4
scn 1
Z   1
                40
XY  1
                  -1                    8
eof
"
expect_a01 m08.a01 "$(a01_head m08 m08.xml 'refl, average over both halfspaces' 'E	ueV')
z0  det	
#j  2
scn 0
Z   1
              12.5
XY  2
                  -1                    8
                   1                    4
scn 1
Z   1
                40
XY  2
                  -1                    8
                   1                    8
eof
"
expect_a01 m08chop_inela.a01 "$(a01_head m08chop_inela m08.xml 'inelastic region' 'phase	deg')
z0  det	
#j  2
scn 0
Z   1
              12.5
XY  0
scn 1
Z   1
                40
XY  0
eof
"

case_name "rx8 on the same file with its parameter and angle array after the arrays"
# The layout of the first slots is then not known as they are read: the
# files are those of the usual order all the same.
home
m08
saved8() {
  run "rx8 m08.xml
fsa







"
}
saved8
mkdir usual && mv ./*.a01 usual/
awk '/<par |xaxis="angle"/ { late = late $0 "\n"; next } /<\/data>/ { printf "%s", late } { print }' m08.xml > late.xml
mv late.xml m08.xml
if [ "$(tail -n 2 m08.xml | head -n 1)" == '  <array xaxis="angle">12.5 0 40 0</array>' ]; then t2_pass; else
  t2_fail "the angle array is not last"; fi
saved8
expect_no_err
for f in usual/*.a01; do
  if diff <(sed '/^doc saved as /d' "$f") <(sed '/^doc saved as /d' "${f#usual/}"); then t2_pass; else
    t2_fail "${f#usual/} differs"; fi
done

# ------------------------------------------------------------ zoml 4.1
m41() {
  cat > m41.xml <<'XML'
<?xml version="1.0"?>
<data syntax="zoml 4.1" generator="dvz 4.1">
  <par key="daq_time_step" value="2e-5"/>
  <array contents="histogram" categorization="energy" Doppler_halfspace="left" chopper_phase="refl">0 10 50000</array>
  <array contents="histogram" categorization="energy" Doppler_halfspace="right" chopper_phase="refl">0 30 50000</array>
  <array contents="detector-info">7 1 0</array>
</data>
XML
}

case_name "rxd on a zoml 4.1 file: the two halfspaces alone"
home
m41
run "fm 3 1 base
rxd m41.xml
df
fsa


-
fsa
"
expect_contains "? >  0 >  1,2 >  "
expect_contains "  1 m41left              1 det                   1 E (ueV)      cts (sec-1) 
  2 m41right             1 det                   1 E (ueV)      cts (sec-1) "
expect_not_contains "m41 "
expect_no_err
# Counts / time / time step, in this order: 30 / 50000 / 2e-5.
expect_a01 m41right.a01 "$(a01_head m41right m41.xml 'refl, right halfspace' 'E	ueV')
z0  det	
#j  1
scn 0
Z   1
                 7
XY  1
                   0   29.999999999999996
eof
"
# "-" gives back the selection before rxd: only base is saved as well.
expect_file_contains base.a01 "fil base"

case_name "rx2 on a file without open arrays still gives the open file"
home
m41
run "rx2 m41.xml
df"
expect_contains "0,1 >  "
expect_contains "  0 m41open              1 det                   ? E (ueV)      cts (sec-1) 
  1 m41                  1 det                   1 E (ueV)      cts (sec-1) "

case_name "rx on a file whose last record was cut short"
home
printf '<data format="2007-04-12"><par key="daq_time_step" value="0.5"/><array xaxis="angle">0 0</array>%s%s</data>\n' \
  '<array xaxis="energy" halfspace="left" chopper_phase="refl">-1 2 2 1 3</array>' \
  '<array xaxis="energy" halfspace="right" chopper_phase="refl">-1 2 2 1 3</array>' > cut.xml
run "rx cut.xml
fsa
"
expect_contains "? >  0 >  "
expect_err_contains "! raw array 0: 2 numbers after the last whole record of 3, ignored
! raw array 1: 2 numbers after the last whole record of 3, ignored"
expect_a01 cut.a01 "$(a01_head cut cut.xml 'refl, average over both halfspaces' 'E	ueV')
z0  det	
#j  1
scn 0
Z   1
                 0
XY  1
                  -1                    2
eof
"

# ------------------------------------------------------------ series
# series PREFIX N INCREMENTAL: files PREFIXc0 .. c(N-1) of two detectors,
# ending 1000, 2000, ... seconds after the epoch; cumulative counts 10 i
# and 20 i in 100 i ticks of 0.5 s, T0 = 4 + i.
series() {
  local i n until
  for ((i = 0; i < $2; i++)); do
    n=$((i + 1))
    until=$(date -u -d "@$((1000 * n))" '+%F %A %H:%M:%S')
    cat > "$1c$i" <<XML
<?xml version="1.0"?>
<data format="2007-04-12">
  <par key="daq_time_step" value="0.5"/>
  <par key="measured_until" value="$until"/>
  <par key="temp.temp0" value="$((4 + i))"/>
  <par key="temp.temp1" value="1.5"/>
  <par key="incremental save" value="$3"/>
  <array xaxis="angle">30 0 60 0</array>
  <array xaxis="energy" halfspace="left" chopper_phase="refl">-1 $((10 * n)) $((20 * n)) $((100 * n))</array>
  <array xaxis="energy" halfspace="right" chopper_phase="refl">-1 $((10 * n)) $((20 * n)) $((100 * n))</array>
  <array xaxis="energy" halfspace="left" chopper_phase="open">-1 $n $n $((10 * n))</array>
  <array xaxis="energy" halfspace="right" chopper_phase="open">-1 $n $n $((10 * n))</array>
</data>
XML
  done
}

case_name "rs on an incremental series of three files"
home
series ser 3 1
run "fm 3 1 base
rs ser
fsa
"
expect_contains "0 >  ignore the above warning
successfully read 3 files
mean measuring time 1000 seconds per file
measurement times relative to start time 1970-01-01 Jan 00:00:00
reversing incrementation
1 >  "
expect_err_contains 'I/O warning : failed to load external entity "serc3"'
expect_a01 ser.a01 "$(a01_head ser seriesser 'refl, average over both halfspaces' 'E	ueV')
z0  T0	K
z1  T1	K
z2  det	
#j  6
scn 0
Z   3
                 4
               1.5
                30
XY  1
                  -1                  0.2
scn 1
Z   3
                 4
               1.5
                60
XY  1
                  -1                  0.4
scn 2
Z   3
                 5
               1.5
                30
XY  1
                  -1                  0.2
scn 3
Z   3
                 5
               1.5
                60
XY  1
                  -1                  0.4
scn 4
Z   3
                 6
               1.5
                30
XY  1
                  -1                  0.2
scn 5
Z   3
                 6
               1.5
                60
XY  1
                  -1                  0.4
eof
"

case_name "rs2 on a series that is not incremental"
home
series run 2 0
run "rs2 run
df"
expect_contains "successfully read 2 files
mean measuring time 1000 seconds per file
measurement times relative to start time 1970-01-01 Jan 00:00:00
0,1 >  "
expect_not_contains "reversing"
expect_contains "  0 runopen              4 T0 (K, T1 (, det      1 E (ueV)      cts (sec-1) 
  1 run                  4 T0 (K, T1 (, det      1 E (ueV)      cts (sec-1) "

case_name "a series of one file"
home
series one 1 1
run "fm 3 1 base
rs one"
expect_contains "ignore the above warning
series contains just one scan -> use a simpler method
0 >  "

# ------------------------------------------------------------ refusals
# Each answer to rx or rs refused, with what it prints on standard output
# and on standard error; nothing is added and the selection stays "0".
home
printf '<data format="2007-04-12"><par key="daq_time_step" value="1"/>' > broken.xml
printf '<?xml version="1.0"?>\n<run/>\n' > wrongroot.xml
printf '<data syntax="zoml 5.0"/>\n' > newsyntax.xml
printf '<data format="2007-04-12"/>\n' > nostep.xml
printf '<data format="2007-04-12"><par key="daq_time_step" value="1"/><array xaxis="angle">0 0</array>%s%s</data>\n' \
  '<array xaxis="energy" halfspace="left" chopper_phase="refl">0 1 1 2 1 1</array>' \
  '<array xaxis="energy" halfspace="right" chopper_phase="refl">0 1 1</array>' > sizes.xml
printf '<data format="2007-04-12"><par key="daq_time_step" value="1"/><array xaxis="angle">0 0</array>%s</data>\n' \
  '<array xaxis="energy" halfspace="left" chopper_phase="refl">0 1 1.5kg</array>' > word.xml
printf '<data format="2007-04-12"><par key="daq_time_step" value="1"/><array xaxis="angle">0 0</array>%s</data>\n' \
  '<array xaxis="energy" halfspace="left" chopper_phase="refl">0 -3 1</array>' > negative.xml
printf '<data format="2007-04-12"><par key="daq_time_step" value="1"/>%s</data>\n' \
  '<array xaxis="energy" contents="histogram"/>' > conflict.xml
printf '<!DOCTYPE data [<!ENTITY n "1 2">]>\n<data format="2007-04-12"><par key="daq_time_step" value="1"/></data>\n' \
  > entity.xml
mkfifo fifo.xml
series same 2 1
sed -i 's/value="0.5"/value="0.25"/' samec1
series new 2 1
sed -i 's/format="2007-04-12"/format="2008-03-03"/; s/-1 \([0-9]*\) \([0-9]*\) \([0-9]*\)</-1 \1 \2 \3 \3</' newc0 newc1
series short 2 1
sed -i '/halfspace="right" chopper_phase="open"/s/>[^<]*</></' shortc1
# Columns: the typed command, what follows on standard output up to the
# next prompt (@two: the lines of a series of two files read), what standard
# error holds (texts separated by ";").
two='ignore the above warning\nsuccessfully read 2 files\nmean measuring time 1000 seconds per file
measurement times relative to start time 1970-01-01 Jan 00:00:00\n'
while IFS='|' read -r cmd out err; do
  case_name "$cmd"
  run "fm 3 1 base
$cmd"
  out=${out//@two/$two}
  if [ -n "$out" ]; then expect_contains "0 >  $(printf '%b' "$out")
0 >  "; else expect_contains "0 >  0 >  "; fi
  IFS=';' read -ra errs <<< "$err"
  if [ ${#errs[@]} -gt 0 ]; then
    for e in "${errs[@]}"; do expect_err_contains "$e"; done
  else
    expect_no_err
  fi
  expect_not_contains "1 >"
done <<'TABLE'
rx nosuch.xml||I/O warning : failed to load external entity "nosuch.xml": No such file or directory;Data file not parsed successfully.
rx fifo.xml||not a regular file;Data file not parsed successfully.
rx broken.xml||broken.xml:1: parser error;Data file not parsed successfully.
rx wrongroot.xml||Data file of the wrong type, root node != data
rx newsyntax.xml||Recognition of new syntax not yet implemented
rx nostep.xml||Data file has no parameter "daq_time_step".
rx sizes.xml|inconsistent raw array sizes|
rx word.xml|!! array text: [1.5kg] is not a number|
rx negative.xml|!! raw array 0, record 0: count -3 is negative|
rx conflict.xml|array has conflicting attributes: old axis and new contents|
rx entity.xml||Data file declares entities in its document type; raw data files have none.
rs nosuch|ignore the above warning|I/O warning : failed to load external entity "nosuchc0"
rs same|@twoSEVERE essential parameters are inconsistent|I/O warning : failed to load external entity "samec2"
rs new|@twoseries / format080303 not yet implemented|I/O warning : failed to load external entity "newc2"
rs short|@twoinconsistent raw array sizes|I/O warning : failed to load external entity "shortc2"
TABLE

case_name "a time that does not read is named, and the file is read"
home
series bad 1 1
sed -i 's/value="1970-01-01 Thursday 00:16:40"/value="yesterday"/' badc0
run "rx badc0"
expect_contains "? >  warning: measured_until [yesterday] is no time of the form YYYY-MM-DD weekday HH:MM:SS, ignored
0 >  "

case_name "the end of input while the file name is asked ends the run"
home
run "rx"
expect_contains "? >  Read TALBERN data from xml file "
expect_rc 0

finish
