#!/bin/bash
# Plotting: p, pp, a, gx, gy, ga, gxa, gya, gs, gd, gf, with the stand-in
# gnuplot that records what it is sent.
source "$(dirname "$0")/lib.sh"
D=$TOVRA2_DATA

# A fresh home whose start-up file names the PostScript header and the
# directory of saved plots.
plot_home() {
  new_home
  mkdir -p "$HOME/plots"
  printf '\\d pshead %s/plot_head.ps\n\\d psdir %s/plots\n' "$D" "$HOME" > "$HOME/.t2rc"
}
# What gnuplot was sent, the private directory written as <dir>.
gplog() { sed "s#$TMPDIR/tovra2-[A-Za-z0-9]*#<dir>#g" "$HOME/gnuplot.log"; }
expect_gp() {
  local log; log=$(gplog)
  case "$log" in *"$1"*) t2_pass ;; *) t2_fail "gnuplot was not sent: $(printf %q "$1")" "$log" ;; esac
}
expect_gp_not() {
  local log; log=$(gplog)
  case "$log" in *"$1"*) t2_fail "gnuplot was sent: $(printf %q "$1")" "$log" ;; *) t2_pass ;; esac
}
expect_gp_count() {
  local n; n=$(gplog | grep -c -F -- "$2")
  if [ "$n" -eq "$1" ]; then t2_pass; else t2_fail "expected $1 lines with $(printf %q "$2"), got $n" "$(gplog)"; fi
}
# The private directory is gone after the run.
expect_tmp_empty() {
  if [ -z "$(ls -A "$TMPDIR")" ]; then t2_pass; else t2_fail "left in TMPDIR: $(ls -A "$TMPDIR")"; fi
}
R='[                -0.5:                  11] [                 0.9:                 3.1] '
F0='"<dir>/t2user-000.gnu" notitle'
F1='"<dir>/t2user-001.gnu" notitle'
F2='"<dir>/t2user-002.gnu" notitle'

case_name "p: automatic ranges, started with -noraise, private directory removed"
plot_home
t2 <<IN
fl $D/plot_lin.a01
x stat -c '%a %F' \$TMPDIR/tovra2-* \$TMPDIR/tovra2-*/gnuplot-t2user
p
x cat \$TMPDIR/tovra2-*/t2user-000.gnu | head -2
p
quit
IN
expect_rc 0
expect_contains "700 directory
600 fifo"
expect_contains "                   0                    1
                   1                  1.2
"
expect_file_eq "$HOME/gnuplot.args" "ARGS -noraise
"
expect_gp "set terminal x11
set nologscale
plot $R$F0
set nologscale
plot $R$F0"
expect_tmp_empty

case_name "a adds to the plot; a without a plot is refused"
plot_home
t2 <<IN
fl $D/plot_lin.a01
a
fl $D/plot_more.a01
0
p
1
a
*
gf
quit
IN
expect_contains "0 >  ! no plot to add to: plot with p first (or set both ranges with gx, gy)
"
expect_contains "1 >  Plot which scans [0] ? no points in data range:
of 2 points are
 0 left and 2 right of the x range,"
expect_gp "set nologscale
plot $R$F0
plot $R$F0, $F1"
expect_gp_count 1 "set nologscale"
expect_file_contains "$HOME/plots/l1.psa" "  2 [           10 ] zValues"
expect_file_contains "$HOME/plots/l1.psa" " 2 pstyle % (energy (meV) -> counts)"

case_name "files with different numbers of scans: asked per file, ranges over all scans"
plot_home
t2 <<IN
fl $D/plot_lin.a01
fl $D/plot_more.a01
p
0
0
quit
IN
expect_contains ".. files have different number of scans
Enter spectra for file 0 [-] ? Enter spectra for file 1 [-] ? "
# x up to 13: the scan of file 1 that is not drawn counts as well
expect_gp "plot [               -0.65:                  14] [                 0.9:                 3.1] $F0, $F1"

case_name "gx, gy: fixed ranges; automatic y over the x range; pp and ga return to automatic"
plot_home
t2 <<IN
fl $D/plot_lin.a01
gx 2 4
p
gy 0 5
p
gya
p
gxa
p
gx 2 4
gy 0 5
pp
gx 2 4
gy 0 5
ga
p
quit
IN
X24='[                   2:                   4] '
Y24='[                1.38:                1.82] '
expect_gp "plot $X24$Y24$F0
set nologscale
plot $X24[                   0:                   5] $F0
set nologscale
plot $X24$Y24$F0
set nologscale
plot [                -0.5:                  11] $Y24$F0
set nologscale
plot $R$F0
set nologscale
plot $R$F0"

case_name "gx, gy: log scales, refusals, remembered ranges per scale"
plot_home
t2 <<IN
fl $D/plot_zero.a01
gx g 0 10
1 1000
gy
l
0.1 1000
p
gy
*

gx
l

gx
l

quit
IN
expect_contains "! log scale requires range above 0
Set x range [log *] ? "
# toggled to log: asked again with the range kept for that scale
expect_contains "Set y range [*] ? Set y range [log *] ? "
expect_contains "Set y range [log (0.1 1000)] ? ! log scale requires range above 0
Set y range [log (0.1 1000)] ? "
expect_contains "Set x range [log (1 1000)] ? Set x range [*] ? "
expect_contains "Set x range [*] ? Set x range [log (1 1000)] ? "
expect_gp "set logscale xy
plot [                   1:                1000] [                 0.1:                1000] $F0"

case_name "log axes: automatic ranges stay above zero and get their frame"
plot_home
t2 <<IN
fl $D/plot_zero.a01
gx g 1 10
gy g 1 10
ga
p
gf
quit
IN
expect_not_contains "PROGRAM ERROR"
expect_gp "set logscale xy"
y_low=$(gplog | sed -n 's/^plot \[[^]]*\] \[ *\([^:]*\):.*/\1/p')
if awk -v v="$y_low" 'BEGIN { exit !(v > 0 && v <= 1) }'; then t2_pass; else
  t2_fail "automatic log y range begins at [$y_low]" "$(gplog)"; fi
expect_file_contains "$HOME/plots/l1.psa" "SetTicVecLog"
expect_file_contains "$HOME/plots/l1.psa" "/yPlotFrame {["
expect_file_contains "$HOME/plots/l1.psa" "plotbefore"

case_name "gf twice; numbering skips existing files; the trailer once per file"
plot_home
: > "$HOME/plots/l1.psa"
t2 <<IN
fl $D/plot_lin.a01
gf
p
gf
fl $D/plot_more.a01
1
a
0
gf
quit
IN
expect_contains "0 >  internal file psout currently not open
"
expect_contains "save plot in $HOME/plots/l2.psa
"
expect_contains "save plot in $HOME/plots/l3.psa
"
expect_file_eq "$HOME/plots/l1.psa" ""
for f in l2 l3; do
  n=$(grep -c '^EndFrame$' "$HOME/plots/$f.psa")
  if [ "$n" -eq 1 ]; then t2_pass; else t2_fail "$f.psa has $n trailers"; fi
  expect_file_contains "$HOME/plots/$f.psa" "{($HOME/plots/$f.psa)}  /filename exch def 10 -2.8 18 showfilename"
  expect_file_contains "$HOME/plots/$f.psa" "{(made for plot tests)} infline"
done
# the second copy holds what was added in between, the first does not
expect_file_contains "$HOME/plots/l3.psa" "  2 [           10 ] zValues"
if grep -qF "  2 [           10 ] zValues" "$HOME/plots/l2.psa"; then
  t2_fail "l2.psa holds the scan added after it"; else t2_pass; fi
head -c "$(stat -c %s "$D/plot_head.ps")" "$HOME/plots/l2.psa" | cmp -s - "$D/plot_head.ps" \
  && t2_pass || t2_fail "l2.psa does not begin with the header"

case_name "a save that fails keeps the plot open for more"
new_home
printf '\\d pshead %s/plot_head.ps\n\\d psdir %s/nodir\n' "$D" "$HOME" > "$HOME/.t2rc"
t2 <<IN
fl $D/plot_lin.a01
p
gf
a
quit
IN
expect_contains "save plot in $HOME/nodir/l1.psa
cannot copy to $HOME/nodir/l1.psa
0 >  0 >  "
expect_not_contains "internal file psout currently not open"

# Past the file-size limit: a scan whose gnuplot data file is cut short is
# reported and not plotted; a plot whose PostScript could not be written in
# full is not saved; the program goes on, and a small plot is saved again.
case_name "plots past the file-size limit"
plot_home
t2_limited 100 <<IN
fm 3000 1 long
fm 1000 20 many
0
p
1
p
*
gf
fl $D/plot_lin.a01
2
p
gf
quit
IN
expect_rc 0
expect_contains "0 >  cannot save gnuplot data to $TMPDIR/tovra2-"
expect_contains "/pzo-t2user.ps: the plot is incomplete and not saved
1 >  "
expect_contains "save plot in $HOME/plots/l1.psa
"
if [ "$(ls -A "$HOME/plots")" == "l1.psa" ]; then t2_pass; else t2_fail "saved plots: $(ls -A "$HOME/plots")"; fi
expect_file_contains "$HOME/plots/l1.psa" "EndFrame"
expect_tmp_empty

case_name "a TMPDIR that gnuplot could not quote: the private directory goes to /tmp"
new_home
export TMPDIR="$HOME/t\"mp"
mkdir -p "$TMPDIR"
t2 <<IN
fl $D/plot_lin.a01
p
quit
IN
expect_rc 0
if grep -q '^plot .* "/tmp/tovra2-[A-Za-z0-9]*/t2user-000.gnu" notitle$' "$HOME/gnuplot.log"; then t2_pass; else
  t2_fail "data file not under /tmp" "$(cat "$HOME/gnuplot.log")"; fi

case_name "a missing \\pshead: the plot still goes to gnuplot, no PostScript"
new_home
t2 <<IN
fl $D/plot_lin.a01
p
gf
quit
IN
expect_contains "! macro \\pshead undefined
! please define \\pshead
internal file psout currently not open
0 >  internal file psout currently not open
"
expect_gp "plot $R$F0"
expect_rc 0

case_name "a header that cannot be read"
new_home
printf '\\d pshead %s/nothing.ps\n' "$HOME" > "$HOME/.t2rc"
t2 <<IN
fl $D/plot_lin.a01
p
quit
IN
expect_contains "! command [cp -f $HOME/nothing.ps "
expect_contains "] failed
internal file psout currently not open"

case_name "gs: maxpoints and forced points"
plot_home
t2 <<IN
fl $D/plot_lin.a01
gs
4
n
n
p
x cat \$TMPDIR/tovra2-*/t2user-000.gnu | wc -l
gs -1
12000 y y
gx 2 3
gy 0 1
p
x cat \$TMPDIR/tovra2-*/t2user-000.gnu | wc -l
quit
IN
expect_contains "Max # points in plot [12000] ? Force x points into frame [n] ? Force y points into frame [n] ? "
expect_contains "reached maxpoints at 4
"
# kept: 0 1 2 3 4, then every fifth index: 9
expect_contains "0 >  6
"
expect_contains "-> constraint: value must be within limits (0 2147483647)
Max # points in plot [4] ? "
expect_contains "0 >  11
"

case_name "gd: lines go to gnuplot until one beginning with q"
plot_home
t2 <<IN
gd
set grid
show version
quit
IN
expect_contains "entering mygnuplot - to leave, type q
mygnuplot>  mygnuplot>  mygnuplot>  ? > "
expect_gp "set terminal x11
set grid
show version"
expect_gp_not "quit"

case_name "no points in range"
plot_home
t2 <<IN
fl $D/plot_lin.a01
gx 20 30
gy 0 10
p
quit
IN
expect_contains "no points in data range:
of 11 points are
 11 left and 0 right of the x range,
 0 below and 0 above of the y range
"

case_name "only an empty selection: p does nothing"
plot_home
t2 <<IN
p
quit
IN
expect_out "? >  ? >  "

case_name "LOGNAME unset: the login name names the files"
plot_home
# without a password entry the name is "user"
me=$( (id -un 2>/dev/null || echo user) | tr -c 'A-Za-z0-9._\n-' _)
unset LOGNAME
t2 <<IN
fl $D/plot_lin.a01
p
quit
IN
expect_rc 0
expect_gp "\"<dir>/$me-000.gnu\" notitle"
expect_tmp_empty

case_name "gnuplot not to be found: start-up goes on"
new_home
mkdir "$HOME/nogp"
for c in timeout mktemp cat rm; do ln -s "$(command -v $c)" "$HOME/nogp/$c"; done
printf '\\d pshead %s/plot_head.ps\n' "$D" > "$HOME/.t2rc"
PATH=$HOME/nogp t2 <<IN
fl $D/plot_lin.a01
p
quit
IN
expect_contains "SEVERE SYSTEM ERROR cannot open gp_fifo - will not be able to print
? > "
expect_rc 0
expect_tmp_empty

case_name "gnuplot gone: reported once, the run goes on"
new_home
printf '\\d pshead %s/plot_head.ps\n' "$D" > "$HOME/.t2rc"
# The stand-in reads the first command, closes the pipe and then leaves a
# mark; the run waits for the mark (a bounded wait) before it plots.
cat > "$HOME/bin/gnuplot" <<GP
#!/bin/sh
read -r line
exec 0<&-
: > "$HOME/gone"
GP
t2 <<IN
fl $D/plot_lin.a01
x i=0; while [ ! -e "$HOME/gone" ] && [ \$i -lt 100 ]; do sleep 0.1; i=\$((i + 1)); done
p
p
p
quit
IN
expect_count 1 "SEVERE SYSTEM ERROR gnuplot no longer reads gp_fifo"
expect_rc 0

finish
