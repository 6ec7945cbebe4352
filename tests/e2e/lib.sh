# End-to-end harness: source it from a test script.
#
#   source "$(dirname "$0")/lib.sh"
#   new_home                      # fresh HOME, LOGNAME, TMPDIR; cd there
#   t2 <<'IN'                     # runs the program with this typed input
#   fl data.a01
#   IN
#   expect_contains "? > "        # checks on what it printed (OUT, ERR, RC)
#   case_table "${cases[@]}"      # or a table of such runs (see below)
#   finish                        # prints the tally, exits non-zero on a failure
#
# Each check names the current case (set with `case_name`) when it fails.
# A stand-in `gnuplot` that records what it is sent into $HOME/gnuplot.log is
# put first on PATH by new_home, so no test starts the real one by accident.

set -u
: "${TOVRA2:?set TOVRA2 to the program under test}"
# The cases run in homes of their own, so a relative path is made absolute
# here, once, against the directory the script was started from.
case $TOVRA2 in
  /*) ;;
  */*) TOVRA2=$PWD/$TOVRA2 ;;
  *) TOVRA2=$(command -v "$TOVRA2" || printf %s "$TOVRA2") ;;
esac
t2_not_found() { echo "program not found: $TOVRA2"; exit 1; }
[ -f "$TOVRA2" ] && [ -x "$TOVRA2" ] || t2_not_found
TOVRA2_DATA=${TOVRA2_DATA:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../data" && pwd)}
T2_PASS=0
T2_FAIL=0
T2_CASE=${0##*/}
T2_HOMES=()
T2_TMPBASE=${TMPDIR:-/tmp}
OUT=""
ERR=""
RC=0

cleanup_homes() { local h; for h in "${T2_HOMES[@]}"; do rm -rf "$h"; done; }
trap cleanup_homes EXIT

case_name() { T2_CASE=$1; }

new_home() {
  HOME=$(mktemp -d "$T2_TMPBASE/t2home.XXXXXX")
  T2_HOMES+=("$HOME")
  export HOME
  export LOGNAME=t2user
  mkdir -p "$HOME/tmp" "$HOME/bin"
  export TMPDIR="$HOME/tmp"
  cat > "$HOME/bin/gnuplot" <<GP
#!/bin/sh
echo "ARGS \$*" >> "$HOME/gnuplot.args"
exec cat >> "$HOME/gnuplot.log"
GP
  chmod +x "$HOME/bin/gnuplot"
  export PATH="$HOME/bin:$PATH"
  cd "$HOME" || exit 1
}

# Runs the program with standard input from the caller's stdin (a here-document);
# stdout goes to OUT, stderr to ERR, the exit status to RC. Times out after 30 s.
t2() {
  local o e
  o=$(mktemp) e=$(mktemp)
  timeout 30 "$TOVRA2" "$@" >"$o" 2>"$e"
  RC=$?
  # 126 and 127: the program could not be started at all.
  if [ "$RC" -eq 126 ] || [ "$RC" -eq 127 ]; then rm -f "$o" "$e"; t2_not_found; fi
  OUT=$(cat "$o"; printf x); OUT=${OUT%x}
  ERR=$(cat "$e"; printf x); ERR=${ERR%x}
  rm -f "$o" "$e"
}

# t2_limited BLOCKS: t2 with the largest file the program may write limited
# to BLOCKS of 1024 bytes (ulimit -f), as on a nearly full disk or quota;
# OUT, ERR and RC as after t2.
t2_limited() {
  local blocks=$1 d
  shift
  d=$(mktemp -d "$T2_TMPBASE/t2limit.XXXXXX")
  (
    ulimit -f "$blocks"
    t2 "$@"
    printf '%s' "$RC" > "$d/rc"
    printf '%s' "$OUT" > "$d/out"
    printf '%s' "$ERR" > "$d/err"
  )
  RC=$(cat "$d/rc")
  OUT=$(cat "$d/out"; printf x); OUT=${OUT%x}
  ERR=$(cat "$d/err"; printf x); ERR=${ERR%x}
  rm -rf "$d"
}

t2_pass() { T2_PASS=$((T2_PASS + 1)); }
t2_fail() {
  T2_FAIL=$((T2_FAIL + 1))
  echo "FAIL [$T2_CASE]: $1"
  if [ $# -gt 1 ]; then printf '%s\n' "--- output was:" "$2" "---"; fi
}

# expect_contains TEXT: the standard output holds TEXT (a literal, may span lines).
expect_contains() {
  case "$OUT" in *"$1"*) t2_pass ;; *) t2_fail "output lacks: $(printf %q "$1")" "$OUT" ;; esac
}
expect_not_contains() {
  case "$OUT" in *"$1"*) t2_fail "output holds: $(printf %q "$1")" "$OUT" ;; *) t2_pass ;; esac
}
# expect_err_contains TEXT: the same for standard error.
expect_err_contains() {
  case "$ERR" in *"$1"*) t2_pass ;; *) t2_fail "stderr lacks: $(printf %q "$1")" "$ERR" ;; esac
}
# expect_out TEXT: the standard output is exactly TEXT.
expect_out() {
  if [ "$OUT" == "$1" ]; then t2_pass; else
    t2_fail "output differs"; diff <(printf '%s' "$1") <(printf '%s' "$OUT") | head -40
  fi
}
# expect_count N TEXT: TEXT occurs N times in the standard output.
expect_count() {
  local n
  n=$(printf '%s' "$OUT" | grep -F -o -- "$2" | wc -l)
  if [ "$n" -eq "$1" ]; then t2_pass; else t2_fail "expected $1 times, got $n: $(printf %q "$2")" "$OUT"; fi
}
expect_rc() {
  if [ "$RC" -eq "$1" ]; then t2_pass; else t2_fail "exit status $RC, expected $1" "$OUT"; fi
}
# expect_file PATH: the file exists. expect_file_eq PATH TEXT: and holds exactly TEXT.
expect_file() {
  if [ -e "$1" ]; then t2_pass; else t2_fail "missing file $1"; fi
}
expect_no_file() {
  if [ -e "$1" ]; then t2_fail "file should not exist: $1"; else t2_pass; fi
}
expect_file_eq() {
  if [ -f "$1" ] && [ "$(cat "$1"; printf x)" == "$2"x ]; then t2_pass; else
    t2_fail "file $1 differs"; [ -f "$1" ] && diff <(printf '%s' "$2") "$1" | head -40
  fi
}
expect_file_contains() {
  if [ -f "$1" ] && grep -qF -- "$2" "$1"; then t2_pass; else t2_fail "file $1 lacks: $(printf %q "$2")"; fi
}

# A table of cases, one run of the program each:
#
#   case_table [-n] [-a LINES] [-c CHECK] ENTRY...
#
# Each entry is "typed lines|expected text" (the text may span lines). The
# typed lines are typed, then LINES (when given), then quit; CHECK (default
# expect_contains: the output holds the text) is called with the expected
# text, and the exit status must be 0. A case is named by its typed lines;
# with -n an entry begins with a line that names the case and is not typed.
case_table() {
  local named=0 after="" check=expect_contains c
  while [ $# -gt 0 ]; do
    case $1 in
      -n) named=1; shift ;;
      -a) after=$'\n'$2; shift 2 ;;
      -c) check=$2; shift 2 ;;
      *) break ;;
    esac
  done
  for c in "$@"; do
    if [ "$named" -eq 1 ]; then
      case_name "${c%%$'\n'*}"
      c=${c#*$'\n'}
    else
      case_name "${c%%|*}"
    fi
    t2 <<<"${c%%|*}$after"$'\nquit'
    "$check" "${c#*|}"
    expect_rc 0
  done
}

finish() {
  echo "$T2_PASS passed, $T2_FAIL failed"
  [ "$T2_FAIL" -eq 0 ]
  exit $?
}
