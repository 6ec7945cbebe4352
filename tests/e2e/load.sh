#!/bin/bash
# Loading files with fl: patterns and the default extension, missing files,
# unknown extensions, broken files among good ones, i96 files, the y08
# structure check, and what loading does to the selection.
source "$(dirname "$0")/lib.sh"

D=$TOVRA2_DATA

# run INPUT: the input typed in the current home.
run() { t2 <<< "$1"; }

# A fresh home with an empty start-up file and the fixtures under the names
# the cases use.
home() {
  new_home
  : > "$HOME/.t2rc"
  cp "$D/load_good.a01" run1.a01
  cp "$D/load_broken.a01" run2.a01
  cp "$D/load_good.a01" run3.a01
  cp "$D/load_good.i96" old.i96
  cp "$D/load_good.y08" run1.y08
  cp "$D/load_bad.y08" bad.y08
  printf 'x\n' > notes.txt
  cp "$D/load_good.a01" data.A01
}

case_name "a pattern loads its files in sorted order, a broken one is skipped"
home
run 'fl run*.a01'
expect_contains ".. loading file run1.a01
.. loading file run2.a01
warning: file run2 renamed from broken
DEBUG: catched locally
.. loading file run3.a01
warning: file run3 renamed from run1
0,1 >  "
expect_err_contains "!! ! expecting xy pair, found 1 entries

"
expect_not_contains "run1.y08"
expect_rc 0

case_name "loaded files are appended to the selection"
home
run 'fl run1.a01
fl run3.a01
0
fl run1.a01'
expect_contains "? >  .. loading file run1.a01"
expect_contains "0 >  .. loading file run3.a01"
expect_contains "0,1 >  0 >  .. loading file run1.a01"
expect_contains "0,2 >  "

case_name "without an extension the pattern means y08 files"
home
run 'fl run1'
expect_contains ".. loading file run1.y08
scalar"
expect_not_contains "run1.a01"
expect_contains "fine
? >  "

# Answers that load nothing, each with its messages on both streams.
while IFS='|' read -r answer out err; do
  case_name "fl $answer"
  home
  run "fl $answer"
  expect_contains "$out"
  if [ -n "$err" ]; then expect_err_contains "$err"; else
    if [ -z "$ERR" ]; then t2_pass; else t2_fail "unexpected stderr: $ERR"; fi
  fi
  expect_contains "? >  "
  expect_not_contains "0 >"
done <<'TABLE'
nosuch|files nosuch not found
nosuch.a01|files nosuch.a01 not found
notes.txt|DEBUG: catched locally|! unknown file extension [txt]
data.A01|DEBUG: catched locally|! unknown file extension [A01]
bad.y08|parser error
TABLE

case_name "a file that matches but cannot be opened"
home
ln -s nowhere gone.a01
run 'fl gon*.a01'
expect_contains "DEBUG: catched locally"
expect_not_contains ".. loading file"
expect_err_contains "! cannot open file gone.a01"

# A fifo without a writer and devices would hang the reader or feed it
# without end: each is refused at once, and the files after it load.
case_name "what is no regular file is refused without waiting"
home
mkfifo pipe.a01
ln -s /dev/zero zero.a01
ln -s /dev/zero zero.i96
mkdir dir.a01
run 'fl pipe.a01
fl zero.a01
fl zero.i96
fl dir.a01
fl run1.a01'
expect_rc 0
expect_err_contains "! cannot open file pipe.a01: not a regular file
! cannot open file zero.a01: not a regular file
! cannot open file zero.i96: not a regular file
! cannot open file dir.a01: not a regular file
"
expect_contains ".. loading file run1.a01
0 >  "
expect_not_contains ".. loading file pipe.a01"

# A file without line ends (here 20 MB of zero bytes) is refused at the
# bound instead of being held whole.
case_name "a line beyond the bound"
home
truncate -s 20M big.a01
cp big.a01 big.i96
run 'fl big.a01
fl big.i96
fl run1.a01'
expect_rc 0
expect_err_contains "!! line longer than 16777216 characters
!! line longer than 16777216 characters
"
expect_contains "0 >  "

case_name "an i96 file loads under its own name"
home
run 'fl old.i96
fsa
'
expect_contains "warning: file 'old' renamed from 'run7'
0 >  "
expect_file_contains old.a01 "fil old"
expect_file_contains old.a01 "doc A title"
expect_file_contains old.a01 "rpa                300.5 temp                    	K                       "

case_name "files read from disk count as unchanged"
home
run 'fl run1.a01
fl old.i96
fl run1.y08
df'
expect_contains "0,1 >    0=run1                 2 T (K), fiel           ? energy (meV) counts      
  1=old                  2 T                     ? energy       counts      
0,1 >  "
expect_rc 0

case_name "a y08 file is checked, not loaded"
home
run 'fl run1.a01
fl run1.y08'
expect_count 16 "scalar"
expect_contains "fine
0 >  "
expect_not_contains "0,1"

case_name "a tilde stands for the home directory"
home
mkdir sub && cp run1.a01 sub/
cd /
run 'fl ~/sub/run1.a01'
expect_contains ".. loading file $HOME/sub/run1.a01"
expect_contains "0 >  "

# Files the program writes load back: an a01 file saved, loaded and saved
# again is the same but for its name and the history line of the second
# save; a y08 file it writes passes the structure check.
case_name "saved files read back"
home
run 'fl run1.a01
fsa a
fl a.a01
1
fsa b
fs c
fl c'
expect_contains "0,1 >  "
expect_contains "fine
1 >  "
expect_not_contains "DEBUG"
expect_file b.a01
if diff <(grep -v '^fil \|^doc saved as' a.a01) <(grep -v '^fil \|^doc saved as' b.a01) > /dev/null; then
  t2_pass; else t2_fail "a.a01 and b.a01 differ: $(diff a.a01 b.a01)"; fi
expect_file_contains b.a01 "rpa -1.2345678901"

case_name "end of input while fl asks"
home
run 'fl'
expect_contains "Load file(s) "
expect_rc 0

finish
