#!/bin/bash
# The README's fit example, typed as it is printed, from the repository's
# folder (it loads the example file shipped there): every line is typed as
# the README shows it, at the prompt the README shows.
source "$(dirname "$0")/lib.sh"
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# The example blocks of the README: its indented lines that begin with a
# prompt ("? > ", "0,1 > " ...), as "block<TAB>prompt<TAB>typed text" (the
# text up to the first two blanks, where the comment begins); a line of
# another kind ends a block.
examples() {
  awk '
    /^    [^ ]+ > / {
      line = substr($0, 5)
      p = index(line, " > ")
      typed = substr(line, p + 3)
      sub(/  .*/, "", typed)
      print block "\t" substr(line, 1, p - 1) "\t" typed
      inside = 1
      next
    }
    inside { block++; inside = 0 }
  ' "$ROOT/README.md"
}
# The block whose lines load the shipped example file.
fit_block=$(examples | awk -F '\t' '$3 ~ /^fl share\/examples\// { print $1; exit }')
mapfile -t prompts < <(examples | awk -F '\t' -v b="$fit_block" '$1 == b { print $2 }')
typed=$(examples | awk -F '\t' -v b="$fit_block" '$1 == b { print $3 }')

case_name "the README's fit example names a file that is shipped"
if [ -n "$fit_block" ] && [ "${#prompts[@]}" -ge 5 ]; then t2_pass; else t2_fail "no fit example found in README.md"; fi
file=$(printf '%s\n' "$typed" | sed -n 's/^fl //p')
expect_file "$ROOT/$file"

case_name "the README's fit example runs as printed"
new_home
: > "$HOME/.t2rc"
before=$(ls -A "$ROOT")
cd "$ROOT" || exit 1
t2 <<< "$typed"
cd "$HOME" || exit 1
expect_rc 0
# Each line at the prompt the README shows, in order.
rest=$OUT
for p in "${prompts[@]}"; do
  case "$rest" in
    *"$p >  "*) rest=${rest#*"$p >  "}; t2_pass ;;
    *) t2_fail "no prompt [$p > ] where the README shows one" "$OUT"; break ;;
  esac
done
expect_not_contains "invalid"
expect_not_contains "not found"
# Three scans fitted, each to its own peak: p1 near 4, 5 and 6.
fits=$(printf '%s\n' "$OUT" | grep -c 'success')
if [ "$fits" -eq 3 ]; then t2_pass; else t2_fail "$fits scans fitted, not 3" "$OUT"; fi
peaks=$(printf '%s\n' "$OUT" | awk '/success/ { for (i = 1; i < NF; i++) if ($i == "[4*11]") printf "%.0f ", $(i + 3) }')
if [ "$peaks" == "4 5 6 " ]; then t2_pass; else t2_fail "peaks found at $peaks" "$OUT"; fi
# The plot names three scans of data and three curves.
n=$(grep '^plot ' "$HOME/gnuplot.log" | tail -1 | grep -o 'notitle' | wc -l)
if [ "$n" -eq 6 ]; then t2_pass; else t2_fail "the last plot names $n scans, not 6" "$(cat "$HOME/gnuplot.log")"; fi
if [ "$(ls -A "$ROOT")" == "$before" ]; then t2_pass; else t2_fail "the example left files in the repository"; fi

finish
