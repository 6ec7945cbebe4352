# Tables of exported files for the scripts of the manipulations, reductions,
# correlations and transforms; source it after lib.sh and new_home.
#
#   table_cases CHECK ENTRY...
#                           each "name<NEWLINE>typed lines|table": the lines
#                           are typed, then "fe2 r" exports the selected file
#                           as r.tab, which CHECK (expect_file_eq or
#                           expect_tab_near) holds against the table and an
#                           empty line (a case_table of lib.sh)
#   expect_tab_near FILE EXPECTED [flip]
#                           FILE holds the numbers of EXPECTED within NEAR_TOL
#                           (default 1e-6); with flip, each block of lines up
#                           to the sign of its y column (near.awk)

T2_NEAR_AWK="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/near.awk"

table_cases() {
  T2_TAB_CHECK=$1
  shift
  rm -f r.tab
  case_table -n -a "fe2 r" -c tab_check "$@"
}

# The check of table_cases: CHECK of r.tab against the table, which is then
# removed for the next case.
tab_check() {
  "$T2_TAB_CHECK" r.tab "$1"$'\n'
  rm -f r.tab
}

expect_tab_near() {
  local why
  if [ -f "$1" ] && why=$(awk -v tol="${NEAR_TOL:-1e-6}" -v flip="${3:-0}" -f "$T2_NEAR_AWK" "$1" <(printf '%s' "$2")); then
    t2_pass
  else
    t2_fail "table $1: ${why:-missing}"
  fi
}
