#!/bin/bash
# Saving and exporting: fs (y08), fsa (a01), fe1 (csv), fe2 (tab), the
# overwrite question, failed writes and the names on disk.
source "$(dirname "$0")/lib.sh"

RUN1="$TOVRA2_DATA/save_run1.a01"   # two scans, one z coordinate, one r parameter

# run INPUT: a fresh home with an empty start-up file, the input typed.
run() {
  new_home
  : > "$HOME/.t2rc"
  t2 <<< "$1"
}

# The names in the current directory (hidden ones too), one per line.
names() { ls -A | grep -v '^tmp$\|^bin$\|^\.t2rc$\|^gnuplot' | sort; }
expect_names() {
  if [ "$(names)" == "$1" ]; then t2_pass; else t2_fail "names on disk: $(names | tr '\n' ' ')"; fi
}

# ------------------------------------------------------------ saving, names
case_name "fsa names the files, fs offers the new names"
run "fl $RUN1
fc
fsa a
b
fs


"
expect_contains "Save as (.a01) [save_run1] ? "
expect_contains "Save as (.y08) [a] ? "
expect_contains "Save as (.y08) [b] ? "
expect_names "a.a01
a.y08
b.a01
b.y08"
expect_file_contains a.a01 "fil a"
expect_file_contains b.y08 "    saved_as:  b"

case_name "a01 layout"
stamp=$(sed -n 's/^doc saved as a on //p' a.a01)
expect_file_eq a.a01 "ASCII-01 KMo
typ D
fil a
doc measured
doc saved as a on $stamp
x   t	s
y   cts	
z0  T	K
rpa                  1.5 B	T
#j  2
scn 0
Z   1
               300
XY  3
                   0                    1
                   1                  0.5
                   2   0.3333333333333333
scn 1
Z   1
               310
XY  3
                   0                    4
                   1                    5
                   2                    6
eof
"

case_name "y08 layout"
expect_file_eq a.y08 "Meta:
  format:  tovra/y08 for yaml1
  type:    data
  history:
    saved_as:  a
    saved_at:  $(sed -n 's/^    saved_at:  //p' a.y08)
Doc: |2
  measured
  saved as a on $stamp
Coord:
  x:
    name: t
    unit: s
  y:
    name: cts
    unit: 
  z0:
    name: T
    unit: K
Param:
  -
    name:  B
    unit:  T
    value:                  1.5
# NofScans: 2
Scans:
  - # scan 0
    z0:                300
    xy: |2 # 3 entries
                         0                    1
                         1                  0.5
                         2   0.3333333333333333
  - # scan 1
    z0:                310
    xy: |2 # 3 entries
                         0                    4
                         1                    5
                         2                    6
"

case_name "saved files load back: a01 as it was, y08 passes its check"
cp a.a01 first.a01
t2 <<'IN'
fl a.a01
fsa a
y
fl a.y08
IN
expect_contains "Overwrite ? "
expect_contains "fine"
expect_not_contains "error"
expect_not_contains "warning"
[ "$(grep -c '^doc saved as' a.a01)" -eq 2 ] && t2_pass || t2_fail "a01 saved twice has not two saved-as lines"
if diff <(grep -v '^doc saved as' first.a01) <(grep -v '^doc saved as' a.a01) >/dev/null; then t2_pass; else
  t2_fail "a01 changed on its way through load and save"; fi

# ------------------------------------------------------------------ exports
case_name "fe1 and fe2 write csv and tab"
run "fl $RUN1
fe1
x
fe2 x"
expect_contains "Save as (.csv) [save_run1] ? "
expect_file_eq x.csv "1	0.5	0.333333	
4	5	6	
"
expect_file_eq x.tab "300
0	1
1	0.5
2	0.333333

310
0	4
1	5
2	6

"

# ---------------------------------------------------------------- overwrite
# Each case: the line typed after "fs" and the name of the first of two
# selected files, which exists on disk; whether it is replaced.
while IFS='|' read -r name answer replaced; do
  case_name "overwrite: $name"
  new_home
  : > "$HOME/.t2rc"
  echo old > a.y08
  t2 <<IN
fl $RUN1
fc
fs a
$answer

IN
  expect_contains "Overwrite ? "
  if [ "$replaced" = yes ]; then
    expect_file_contains a.y08 "Meta:"
    expect_contains "Save as (.y08) [save_run1] ? "
    expect_names "a.y08
save_run1.y08"
  else
    expect_file_eq a.y08 "old
"
    expect_not_contains "Save as (.y08) [save_run1] ? "
    expect_names "a.y08"
  fi
done <<'CASES'
accepted|y|yes
declined|n|no
declined after a wrong answer|maybe n|no
CASES

case_name "df: an export leaves the mark, fsa renames and marks"
run "fl $RUN1
fc
1
df
fe1 x
df
fsa run2
df"
expect_count 2 "  1 save_run1 "
expect_contains "  1=run2 "
expect_names "run2.a01
x.csv"

# ------------------------------------------------------------ failed saves
case_name "a failed write is reported and ends the dialogue"
if [ -w /dev/full ]; then
  new_home
  : > "$HOME/.t2rc"
  ln -s /dev/full full.y08
  t2 <<IN
fl $RUN1
fc
fs full
y
IN
  expect_contains "! cannot write to file full.y08"
  expect_contains "Overwrite ? "
  expect_not_contains "Save as (.y08) [save_run1] ? "
fi

# Past the file-size limit a write fails as on a full disk: the message, the
# old file untouched, no temporary file left, and the program goes on (a
# small file is still saved, the big one still online and unchanged).
case_name "saves past the file-size limit"
new_home
: > "$HOME/.t2rc"
for e in y08 a01 csv tab; do echo old > big.$e; done
t2_limited 100 <<'IN'
fm 100000 1 big
fm 3 1 small
0
fs big
y
fsa big
y
fe1 big
y
fe2 big
y
1
fsa

df
IN
expect_rc 0
for e in y08 a01 csv tab; do
  expect_contains "! cannot write to file big.$e
0 >  "
  expect_file_eq big.$e "old
"
done
expect_contains "  0 big                  1                  100000 x            y           
  1=small "
expect_names "big.a01
big.csv
big.tab
big.y08
small.a01"

case_name "a file in a missing directory"
run "fl $RUN1
fsa no/such/dir"
expect_contains "! cannot write to file no/such/dir.a01"
expect_names ""

# fsa names the file before it writes: when the save then fails, the file
# is on no disk under its new name and loses the mark of its earlier save.
# A save that fails under the file's own name keeps the mark.
case_name "a renamed file that was not saved loses its mark"
run "fm 3 1 a
fsa a
fsa nodir/b
df
fm 3 1 c
fsa c
fs nodir/c
df"
expect_contains "! cannot write to file nodir/b.a01
0 >    0 nodir/b "
expect_contains "! cannot write to file nodir/c.y08
1 >    0 nodir/b              1                       3 x            y           
  1=c "
expect_names "a.a01
c.a01"

case_name "the explicitly empty answer saves nothing"
run "fl $RUN1
fc
fs
\\
"
expect_count 1 "Save as (.y08)"
expect_names ""

finish
