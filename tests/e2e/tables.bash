# Tables of end-to-end cases for the scripts of the reductions, correlations
# and transforms; source it after lib.sh and new_home.
#
#   output_cases ENTRY...   each "typed lines|text the output holds": the
#                           lines are typed, then quit; the case is named by
#                           its typed lines
#   table_cases CHECK ENTRY...
#                           each "name<NEWLINE>typed lines|table": the lines
#                           are typed, then "fe2 r" exports the selected file
#                           as r.tab, which CHECK (expect_file_eq or
#                           expect_tab_near) holds against the table and an
#                           empty line
#   expect_tab_near FILE EXPECTED [flip]
#                           FILE holds the numbers of EXPECTED within NEAR_TOL
#                           (default 1e-6); with flip, each block of lines up
#                           to the sign of its y column (near.awk)

T2_NEAR_AWK="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/near.awk"

output_cases() {
  local c
  for c in "$@"; do
    case_name "${c%%|*}"
    t2 <<<"${c%%|*}"$'\nquit'
    expect_contains "${c#*|}"
    expect_rc 0
  done
}

table_cases() {
  local check=$1 c rest; shift
  for c in "$@"; do
    rest=${c#*$'\n'}
    case_name "${c%%$'\n'*}"
    rm -f r.tab
    t2 <<<"${rest%%|*}"$'\nfe2 r\nquit'
    "$check" r.tab "${rest#*|}"$'\n'
    expect_rc 0
  done
}

expect_tab_near() {
  local why
  if [ -f "$1" ] && why=$(awk -v tol="${NEAR_TOL:-1e-6}" -v flip="${3:-0}" -f "$T2_NEAR_AWK" "$1" <(printf '%s' "$2")); then
    t2_pass
  else
    t2_fail "table $1: ${why:-missing}"
  fi
}
