#!/bin/bash
# The older binary raw files: record streams (rdc) as online files and as
# position lists, the jump listings of position lists (pzo, rca) and
# histogram files (rh), each with its refusals. The binary files are made
# here, byte by byte, low byte first.
source "$(dirname "$0")/lib.sh"

# bytes V N: the N low bytes of V, lowest first.
bytes() {
  local i
  for ((i = 0; i < $2; i++)); do printf "\\$(printf %03o $((($1 >> 8 * i) & 255)))"; done
}
# record DOPP CHOP: one record of a stream, the counters 0 .. 18.
record() {
  bytes "$1" 2
  bytes "$2" 2
  local d
  for ((d = 0; d < 19; d++)); do bytes "$d" 4; done
}
# records N DOPP CHOP: N copies of one record.
records() {
  record "$2" "$3" > rec.1
  while [ "$(stat -c %s rec.1)" -lt $(($1 * 80)) ]; do cat rec.1 rec.1 > rec.2 && mv rec.2 rec.1; done
  head -c $(($1 * 80)) rec.1
  rm -f rec.1
}
# A stream s.strm of two blocks: the first of Doppler position 0, the
# second beginning 101, 85, -1 (a jump of 16, then one of 86, taken for
# 80); the chopper positions 7 and 8, then 9.
two_blocks() {
  { printf HEADHEAD; records 50000 0 7; printf HEADHEAD; record 101 7; record 85 8; records 49998 -1 9; } > s.strm
}

run() { t2 <<< "$1"; }
home() {
  new_home
  : > .t2rc
}
# The names in the current directory (hidden ones too), one per line.
names() { ls -A | grep -v '^tmp$\|^bin$\|^\.t2rc$\|^gnuplot' | sort; }
expect_names() {
  if [ "$(names)" == "$1" ]; then t2_pass; else t2_fail "names on disk: $(names | tr '\n' ' ')"; fi
}

# ------------------------------------------------------------------- rdc
case_name "rdc: a stream as an online file, jumps corrected"
home
two_blocks
run "rdc s
0
y
y
df
dn
dp
i>49999 && i<50003"
expect_contains "? >  maximum number of blocks to read (0: read all) [0] ? try to correct dopp pos jumps [y] ? save as online file [y] ? s       0
s       1
0 >  "
expect_contains "  0 s                    1                  100000 chop         dopp        "
expect_contains "Show if [] ? 50000 [0]  7            101        
50001 [0]  8            101        
50002 [0]  9            95         
0 >  "

case_name "rdc: one block, without correction"
home
two_blocks
run "rdc s 1 n y
dp
i>49997"
expect_contains "s       0
0 >  Show if [] ? 49998 [0]  7            0          
49999 [0]  7            0          
0 >  "
expect_not_contains "s       1"

case_name "rdc: position lists"
home
two_blocks
run "rdc s 0 y n
df"
expect_contains "s       0
s       1
? >  "
if [ "$(wc -l < s.dopp) $(wc -l < s.chop)" == "100000 100000" ]; then t2_pass; else t2_fail "lines of the lists"; fi
if [ "$(sed -n '49999,50003p' s.dopp | tr '\n' '|')" == "     0|     0|   101|   101|    95|" ]; then t2_pass; else
  t2_fail "Doppler list: $(sed -n '49999,50003p' s.dopp | tr '\n' '|')"
fi
if [ "$(sed -n '50000,50003p' s.chop | tr '\n' '|')" == "     7|     7|     8|     9|" ]; then t2_pass; else
  t2_fail "chopper list: $(sed -n '50000,50003p' s.chop | tr '\n' '|')"
fi

case_name "rdc: existing lists are replaced, the lines after rdc are commands"
home
two_blocks
echo old > s.dopp
echo old > s.chop
run "rdc s 1 n n
fm 1 1 mark
df"
expect_not_contains "Overwrite"
expect_contains "s       0
? >  0 >  "
expect_contains "  0 mark "
if [ "$(wc -l < s.dopp) $(wc -l < s.chop)" == "50000 50000" ]; then t2_pass; else t2_fail "lists replaced"; fi
expect_names "s.chop
s.dopp
s.strm"

for blocked in s.dopp s.chop; do
  case_name "rdc: a list that cannot be made ($blocked) leaves nothing behind"
  home
  two_blocks
  mkdir s.chop
  [ "$blocked" == s.dopp ] && { rmdir s.chop; mkfifo s.dopp; }
  run "rdc s 0 y n
df"
  expect_out "? >  ! cannot open file $blocked
? >  ? >  "
  expect_names "$blocked
s.strm"
done

case_name "rdc: a failed write keeps the old lists"
home
two_blocks
echo old > s.chop
# The largest file the program may write is 200 kB, less than a list.
t2_limited 200 <<< "rdc s 0 y n"
expect_contains "! cannot write to file s.dopp
? >  "
expect_file_eq s.chop "old
"
expect_names "s.chop
s.strm"

# A stream cut short keeps what came before the cut.
case_name "rdc: a stream cut inside a record"
home
{ printf HEADHEAD; record 5 6; record 7 8 | head -c 26; } > s.strm
run "rdc s 0 y y
dp
"
expect_contains "s       0
failed reading counters (5)
0 >  Show if [] ?     0 [0]  6            5          
0 >  "

while IFS='|' read -r what bytes out; do
  case_name "rdc: $what"
  home
  printf "$bytes" > s.strm
  run "rdc s 0 y y
df"
  printf -v out "$out"
  expect_contains "$out"
  expect_contains "  0 s                    1                       ? chop         dopp        "
done <<'TABLE'
an empty stream||? >  0 >  
a head cut short|HEA|failed reading block head (3)
a stream that ends after a head|HEADHEAD|s       0\nfailed reading doppler
a record cut in the Doppler position|HEADHEAD\001|failed reading doppler
a record cut in the chopper position|HEADHEAD\001\000\002|failed reading chopper
TABLE

case_name "rdc: no stream"
home
run 'rdc \
rdc nosuch 0 y
df'
expect_out "? >  ? >  ! cannot open file nosuch.strm:
? >  ? >  "
expect_err_contains "No such file or directory
"
mkfifo f.strm
run "rdc f 0 y"
expect_contains "! cannot open file f.strm:"
expect_err_contains "not a regular file
"

# -------------------------------------------------------------- pzo, rca
case_name "pzo and rca"
home
printf '10\n12\n21\n22\n' > l.dopp
printf '10\n12\n21\n22\n' > l.chop
run "pzo
l
0
rca l
2
pzo l

rca nosuch"
expect_out "? >  analyse data from file (.dopp) maximum number of points to read (0: read all) [0] ?      2     21     9     8
? >  maximum number of points to read (0: read all) [0] ?      1     12     2
? >  maximum number of points to read (0: read all) [0] ?      2     21     9     8
? >  ! cannot open file nosuch.chop
? >  "

# ---------------------------------------------------------------------- rh
# hist BYTES: a histogram file h.hst of that many bytes, all counts 0 but
# detector 0, channel 1 (258) and detector 18, channel 49999 (the largest).
hist() {
  head -c "$1" /dev/zero > h.hst
  bytes 258 4 | dd of=h.hst bs=1 seek=4 conv=notrunc status=none
  if [ "$1" -ge 3800000 ]; then bytes 4294967295 4 | dd of=h.hst bs=1 seek=3799996 conv=notrunc status=none; fi
}

case_name "rh: a histogram file"
home
mkdir d.x
hist 3800000
mv h.hst d.x/
run "rh d.x/h.hst
df
dz
dp
i<2 || i>49998"
expect_contains "  0 h                   19 det               50000 t            cts         "
expect_contains "    0 [0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18]  0            0            0            0 "
expect_contains "    1 [0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18]  1            258          1            0 "
expect_contains " 49999        0            49999        4.295e+09  
0 >  "
expect_contains " 18           18   50000            0(           1)       49999"

case_name "rh: a file cut short"
home
hist 1800000
run "rh h.hst
dz"
expect_contains "? >  failed reading detector 9 channel 0
failed reading detector 10 channel 0
failed reading detector 11 channel 0
failed reading detector 12 channel 0
failed reading detector 13 channel 0
failed reading detector 14 channel 0
failed reading detector 15 channel 0
failed reading detector 16 channel 0
failed reading detector 17 channel 0
failed reading detector 18 channel 0
0 >  "
expect_contains "  8            8   50000            0(           1)       49999"
expect_contains "  9            9       0 nogrid"

case_name "rh: refusals"
home
hist 3800001
mkfifo f.hst
run "rh h.hst
rh nosuch
rh f.hst
df"
expect_out "? >  !! histogram file h.hst is longer than 3800000 bytes
? >  ! cannot open file nosuch
? >  ! cannot open file f.hst
? >  ? >  "

finish
