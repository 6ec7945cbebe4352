#!/bin/bash
# The command loop with online files: the prompt as the selection, selection
# words, "-", the overwrite mark, type-ahead, copying and deleting files with
# their numbering, failed commands and the end of input inside a question.
source "$(dirname "$0")/lib.sh"

BEL=$'\a'

# run LINES...: a fresh home with an empty start-up file, the lines typed.
run() {
  new_home
  : > "$HOME/.t2rc"
  t2 < <(printf '%s\n' "$@")
}

# dfl K MARK NAME SCANS Z POINTS X Y: one line of the listing df.
dfl() { printf '%3d%1s%-16s %5d %-16s %6s %-12s %-12s\n' "$@"; }

# Three files of one scan of three points: a (0), b (1), c (2); c selected.
ABC=("fm 3 1 a" "fm 3 1 b" "fm 3 1 c")
ABC_OUT="? >  0 >  1 >  2 >  "
A=$(dfl 0 '' a 1 '' 3 x y)
B=$(dfl 1 '' b 1 '' 3 x y)
C=$(dfl 2 '' c 1 '' 3 x y)

# ------------------------------------------------ the prompt after new files
case_name "prompt after fm, fc, fdel"
run "fm 3 1 a" "fm 3 1 b" "0,1" "fc" "df" "fdel" "df" "-"
expect_out "? >  0 >  1 >  0,1 >  0-3 >  $A
$B
$(dfl 2 '' a 1 '' 3 x y)
$(dfl 3 '' b 1 '' 3 x y)
0-3 >  ? >  ? >  ? >  "
expect_rc 0

case_name "prompt after fl: loaded files join the selection"
new_home
: > "$HOME/.t2rc"
t2 <<'IN'
fm 3 1 a
fsa

IN
expect_file "$HOME/a.a01"
t2 <<'IN'
fm 2 1 b
fl a.a01
fl nosuch.a01
fl a.a01
df
-
IN
expect_out "? >  0 >  .. loading file a.a01
0,1 >  files nosuch.a01 not found
0,1 >  .. loading file a.a01
0-2 >  $(dfl 0 '' b 1 '' 2 x y)
$(dfl 1 = a 1 '' 3 x y)
$(dfl 2 = a 1 '' 3 x y)
0-2 >  ? >  "
expect_rc 0

# ---------------------------------------------------------- selection words
# A valid word becomes the selection and is shown as typed.
for word in 0 2,0 0-2 '*' '*.2' 1-'*' 0-2.2 2,2; do
  case_name "selection [$word]"
  run "${ABC[@]}" "$word"
  expect_out "$ABC_OUT$word >  "
done

# An invalid word prints the list's message, keeps the selection and drops
# the rest of the line: the df after it does not run, the next line's does.
# word | message
bad=(
  "3|list value [3] out of bounds (0 2) "
  "2-1|invalid interval [2-1]"
  "1.0|invalid skip factor [0]"
  "0-2.x|invalid skip factor [x]"
  "0,x|invalid list value [x]"
  "1x|invalid list value [1x]"
  "=3|list value [3] out of bounds (0 2) "
)
for c in "${bad[@]}"; do
  word=${c%%|*} msg=${c#*|}
  case_name "invalid selection [$word]"
  run "${ABC[@]}" "$word df fdel" "df"
  expect_out "$ABC_OUT! invalid input: in list [${word#=}] $msg
2 >  $A
$B
$C
2 >  "
done

case_name "invalid selection drops the pending lines of an include file"
new_home
: > "$HOME/.t2rc"
printf '%s\n' "5 df" "fdel" "h" > "$HOME/sel.mac"
t2 < <(printf '%s\n' "${ABC[@]}" '\i sel' "df")
expect_out "$ABC_OUT! invalid input: in list [5] list value [5] out of bounds (0 2) 
2 >  $A
$B
$C
2 >  "

case_name "a word beginning with - is no selection: the rest of the line is read"
run "${ABC[@]}" "-1 df"
expect_out "$ABC_OUT! invalid command [-1]
$BEL$A
$B
$C
2 >  "

# ------------------------------------------------------------- "-" one level
case_name "- restores the selection before the last one, once"
run "${ABC[@]}" "0" "1,2" "-" "-" "-"
expect_out "${ABC_OUT}0 >  1,2 >  0 >  ? >  ? >  "

case_name "an invalid selection word saves nothing for -"
run "${ABC[@]}" "0" "1,2" "7" "-"
expect_out "${ABC_OUT}0 >  1,2 >  ! invalid input: in list [7] list value [7] out of bounds (0 2) 
1,2 >  0 >  "

case_name "- after fm gives the selection before it"
run "fm 3 1 a" "fm 3 1 b" "-" "-"
expect_out "? >  0 >  1 >  0 >  ? >  "

# ------------------------------------------------------------ overwrite mark
# Files a (0) and b (1), b selected; after the lines, df shows which files oy
# changed in place (y named y+1) and which it added.
AB=("fm 3 1 a" "fm 3 1 b")
A1=$(dfl 0 '' a 1 '' 3 x y+1)
B1=$(dfl 1 '' b 1 '' 3 x y+1)
B2=$(dfl 2 '' b 1 '' 3 x y+1)
B3=$(dfl 2 '' b 1 '' 3 x y+1+1)
# lines (;-separated) | df listing | prompt after it
marks=(
  "=oy y+1|$A
$B1|1"
  "= oy y+1|$A
$B1|1"
  "=;oy y+1|$A
$B1|1"
  "=;0;oy y+1|$A1
$B|0"
  "=;-;oy y+1|$A1
$B|0"
  "=-;oy y+1|$A1
$B|0"
  "=0,1 oy y+1|$A1
$B1|0,1"
  "=;9 oy y+1;oy y+1|$A
$B1|1"
  "=oy y+1;oy y+1|$A
$B1
$B3|2"
  "=;h;oy y+1|$A
$B
$B2|2"
  "=zz oy y+1|$A
$B
$B2|2"
  "= df;oy y+1|$A
$B
$B2|2"
  "=fc|$A
$B
$(dfl 2 '' b 1 '' 3 x y)|1,2"
)
for c in "${marks[@]}"; do
  IFS='|' read -r -d '' typed list prompt <<<"$c"
  prompt=${prompt%$'\n'}
  case_name "overwrite: $typed"
  IFS=';' read -r -a lines <<<"$typed"
  run "${AB[@]}" "${lines[@]}" "df"
  expect_contains "$list
$prompt >  "
done

case_name "overwrite: the file changes in place, loses its = mark, gets the doc line"
new_home
: > "$HOME/.t2rc"
t2 <<'IN'
fm 3 1 g
fs

df
=oy y+1
df
ed
. y[0,0,2]
fs

y
= oy y+i
df
ed
. y[0,0,2]
fs

y
oy y+1
df
IN
expect_out "? >  0 >  Save as (.y08) [g] ? 0 >  $(dfl 0 = g 1 '' 3 x y)
0 >  0 >  $(dfl 0 '' g 1 '' 3 x y+1)
0 >  file 0 has doc-lines:
y := y+1
0 >  1
0 >  Save as (.y08) [g] ? Overwrite ? 0 >  0 >  $(dfl 0 '' g 1 '' 3 x y+1+i)
0 >  file 0 has doc-lines:
y := y+1
y := y+i
0 >  3
0 >  Save as (.y08) [g] ? Overwrite ? 0 >  1 >  $(dfl 0 = g 1 '' 3 x y+1+i)
$(dfl 1 '' g 1 '' 3 x y+1+i+1)
1 >  "

# ----------------------------------------------------------------- type-ahead
case_name "a selection, a command and its answer on one line"
run "${AB[@]}" "0 oy y*2" ". y[2,0,1]"
expect_out "? >  0 >  1 >  2 >  0
2 >  "
run "${AB[@]}" "0 oy i*2" ". y[2,0,1]" "-"
expect_out "? >  0 >  1 >  2 >  2
2 >  0 >  "

case_name "a backquoted answer leaves the rest of the line for the loop"
run "${AB[@]}" '0 oy `y + 1` df' "ed"
expect_out "? >  0 >  1 >  $A
$B
$(dfl 2 '' a 1 '' 3 x y+1)
2 >  file 2 has doc-lines:
y := y + 1
2 >  "

case_name "all answers of fm on one line, then an invalid selection"
run "fm 2 1 a 9 df" "fm 2 1 b 0 df"
expect_out "? >  ! invalid input: in list [9] list value [9] out of bounds (0 0) 
0 >  $(dfl 0 '' a 1 '' 2 x y)
$(dfl 1 '' b 1 '' 2 x y)
0 >  "

# ----------------------------------------------------- fc, fdel and numbers
# Five files a .. e, e selected; lines before fdel | the files left | the
# selection after it
FIVE=("fm 1 1 a" "fm 1 1 b" "fm 1 1 c" "fm 1 1 d" "fm 1 1 e")
fl5() { local k=0 n; for n in "$@"; do dfl $k '' "$n" 1 '' 1 x y; k=$((k + 1)); done; }
dels=(
  "3,1|a c e|0-2"
  "2,2|a b d e|0-3"
  "4,0,2|b d|0,1"
  "*||?"
  "0-3|e|0"
  "-;-|a b c d e|0-4"
)
for c in "${dels[@]}"; do
  IFS='|' read -r typed names shown <<<"$c"
  case_name "fdel after [$typed]"
  IFS=';' read -r -a lines <<<"$typed"
  listing=$(fl5 $names)
  run "${FIVE[@]}" "${lines[@]}" "fdel" "df" "-"
  expect_contains "$shown >  $listing${listing:+
}$shown >  ? >  "
done

case_name "fc copies each selected file once, in selection order"
run "${ABC[@]}" "2,0" "fc" "df" "*" "fc" "df"
expect_contains "2,0 >  2,0,3,4 >  $A
$B
$C
$(dfl 3 '' c 1 '' 3 x y)
$(dfl 4 '' a 1 '' 3 x y)
2,0,3,4 >  * >  0-9 >  "
expect_contains "$(dfl 9 '' a 1 '' 3 x y)
0-9 >  "
expect_not_contains "$(dfl 10 '' a 1 '' 3 x y)"

# ---------------------------------------------------------- failed commands
# a and c have two scans and a z coordinate, b has none: oz0 copies a, then
# stops at b; the copy alone is selected and "-" gives back 0-2.
case_name "a command failing after its new selection keeps what it added"
run "fm 2 2 a" "fm 2 1 b" "fm 2 2 c" "0-2" "oz0 7" "df" "-"
expect_out "? >  0 >  1 >  2 >  0-2 >  no such z coordinate to operate onto
3 >  $(dfl 0 '' a 2 z 2 x y)
$(dfl 1 '' b 1 '' 2 x y)
$(dfl 2 '' c 2 z 2 x y)
$(dfl 3 '' a 2 7 2 x y)
3 >  0-2 >  "

case_name "failing in overwrite mode: earlier files changed, the selection kept"
run "fm 2 2 a" "fm 2 1 b" "fm 2 2 c" "0-2" "=oz0 7" "df" "-"
expect_out "? >  0 >  1 >  2 >  0-2 >  no such z coordinate to operate onto
0-2 >  $(dfl 0 '' a 2 7 2 x y)
$(dfl 1 '' b 1 '' 2 x y)
$(dfl 2 '' c 2 z 2 x y)
0-2 >  2 >  "

case_name "failing at the first file leaves the selection empty"
run "fm 2 2 a" "fm 2 1 b" "oz0 7" "-"
expect_out "? >  0 >  1 >  no such z coordinate to operate onto
? >  1 >  "

case_name "refused before the new selection: nothing changes"
run "${AB[@]}" "0" "oy (" "oz" "oy \\" "-"
expect_out "? >  0 >  1 >  0 >  xaxerror: syntax error
! invalid expression
0 >  ! invalid left-hand side z
0 >  0 >  1 >  "

# --------------------------------------------------- end of input in a question
# typed text (no final line end) | the whole output
eofs=(
  "fm 3|? >  Number of scans [1] ? "
  "fm 3 1 a
oy|? >  0 >  Function ? "
  "fm 3 1 a
fs|? >  0 >  Save as (.y08) [a] ? "
  "fm 3 1 a
0 oy|? >  0 >  Function ? "
  "fm 3 1 a
=|? >  0 >  0 >  "
)
for c in "${eofs[@]}"; do
  typed=${c%%|*}
  case_name "end of input: $(printf %q "$typed")"
  new_home
  : > "$HOME/.t2rc"
  t2 < <(printf '%s' "$typed")
  expect_out "${c#*|}"
  expect_rc 0
  expect_no_file "$HOME/a.y08"
done

finish
