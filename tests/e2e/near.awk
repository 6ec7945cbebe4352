# Compares a table of numbers (the file named first, such as a tab export:
# blocks of lines separated by empty lines) with the expected table (the
# file named second), number by number within the absolute tolerance tol
# (awk -v tol=...). With -v flip=1 the second column of a block may also
# match with the opposite sign as a whole (eigenvectors are known up to
# their sign). Prints the first difference and exits 1.
function close_to(a, b) { d = a - b; return d <= tol && -d <= tol }
# Whether block b of the actual table matches the expected one with sign s.
function block_ok(b, s,    i, k, na, ne, fa, fe) {
  for (i = start[b]; i < stop[b]; i++) {
    na = split(act[i], fa, "\t"); ne = split(exp_[i], fe, "\t")
    if (na != ne) return 0
    for (k = 1; k <= na; k++)
      if (!close_to(fa[k], (k == 2 && s < 0 ? -1 : 1) * fe[k])) return 0
  }
  return 1
}
FNR == NR { act[++n1] = $0; next }
{ exp_[++n2] = $0 }
END {
  if (n1 != n2) { printf "%d lines, expected %d\n", n1, n2; exit 1 }
  nb = 1; start[1] = 1
  for (i = 1; i <= n1; i++) {
    if ((act[i] == "") != (exp_[i] == "")) { printf "line %d: [%s], expected [%s]\n", i, act[i], exp_[i]; exit 1 }
    if (act[i] == "") { stop[nb] = i; start[++nb] = i + 1 }
  }
  stop[nb] = n1 + 1
  for (b = 1; b <= nb; b++) {
    if (block_ok(b, 1) || (flip && block_ok(b, -1))) continue
    printf "block %d differs:\n", b
    for (i = start[b]; i < stop[b]; i++) printf "  [%s] expected [%s]\n", act[i], exp_[i]
    exit 1
  }
}
