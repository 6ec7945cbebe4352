#!/bin/bash
# Plotting with the real gnuplot: on a virtual X display (Xvfb) the plot is
# drawn; without a display the run still ends well and the PostScript plot
# is saved; Ghostscript parses saved plots with the small test header.
source "$(dirname "$0")/lib.sh"
D=$TOVRA2_DATA

# A fresh home with the real gnuplot (every stand-in directory taken off
# PATH) and the plot macros.
real_home() {
  new_home
  local p clean="" parts
  IFS=: read -ra parts <<< "$PATH"
  for p in "${parts[@]}"; do
    case $p in "$T2_TMPBASE"/t2home.*) ;; *) clean=${clean:+$clean:}$p ;; esac
  done
  export PATH=$clean
  mkdir -p "$HOME/plots"
  printf '\\d pshead %s/plot_head.ps\n\\d psdir %s/plots\n' "$D" "$HOME" > "$HOME/.t2rc"
}
# gs_parses FILE: Ghostscript runs the file through to its end without error.
gs_parses() {
  local log
  if log=$(gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=nullpage "$1" 2>&1); then t2_pass; else
    t2_fail "Ghostscript refused $1" "$log"; fi
}

have_gnuplot=no
command -v gnuplot >/dev/null && have_gnuplot=yes

# ---------------------------------------------------------------- Ghostscript
if command -v gs >/dev/null; then
  case_name "saved plots are PostScript that parses (linear and log axes, two scans)"
  new_home
  mkdir -p "$HOME/plots"
  printf '\\d pshead %s/plot_head.ps\n\\d psdir %s/plots\n' "$D" "$HOME" > "$HOME/.t2rc"
  t2 <<IN
fl $D/plot_lin.a01
p
gf
fl $D/plot_more.a01
0
a
gf
fl $D/plot_zero.a01
gx g 1e-4 1e4
gy g 1 1000
p
gf
quit
IN
  expect_rc 0
  for f in l1 l2 l3; do expect_file "$HOME/plots/$f.psa"; gs_parses "$HOME/plots/$f.psa"; done
  expect_file_contains "$HOME/plots/l3.psa" "{(10)(-4)sp()}"
else
  echo "skipped: Ghostscript (gs) not installed"
fi

# ---------------------------------------------------------------- no display
if [ $have_gnuplot = yes ]; then
  case_name "real gnuplot without a display: no hang, no crash, the PostScript plot saved"
  real_home
  saved_display=${DISPLAY-}
  unset DISPLAY
  t2 <<IN
fl $D/plot_lin.a01
p
p
gf
quit
IN
  [ -n "$saved_display" ] && export DISPLAY=$saved_display
  expect_rc 0
  expect_contains "save plot in $HOME/plots/l1.psa"
  expect_file "$HOME/plots/l1.psa"
  command -v gs >/dev/null && gs_parses "$HOME/plots/l1.psa"
fi

# ---------------------------------------------------------------- Xvfb
if ! command -v Xvfb >/dev/null; then
  echo "skipped: Xvfb not installed"
  finish
fi
if [ $have_gnuplot = no ] || ! command -v import >/dev/null || ! command -v convert >/dev/null; then
  echo "skipped: the Xvfb plot needs gnuplot and ImageMagick (import, convert)"
  finish
fi

# Xvfb picks a display number that no X server uses and writes it to fd 3
# once it accepts connections; a bounded wait for that. With -noreset it
# does not reset when a screenshot is its only client and disconnects, which
# could refuse gnuplot's window at that moment.
dfile=$(mktemp "$T2_TMPBASE/t2xvfb.XXXXXX")
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$dfile" >/dev/null 2>&1 &
XVFB_PID=$!
stop_xvfb() { kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; rm -f "$dfile"; cleanup_homes; }
trap stop_xvfb EXIT
n=""
for _ in $(seq 100); do
  n=$(tr -dc 0-9 < "$dfile")
  [ -n "$n" ] && break
  kill -0 "$XVFB_PID" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$n" ]; then
  case_name "Xvfb starts"
  t2_fail "Xvfb did not report a display"
  finish
fi

case_name "real gnuplot on Xvfb draws the plot"
real_home
# Takes screenshots until one shows coloured pixels (the plotted points;
# the frame and text are black, the window background white) or time runs
# out, and writes the share of coloured pixels.
cat > "$HOME/shoot.sh" <<SH
#!/bin/sh
i=0
while [ \$i -lt 50 ]; do
  import -display :$n -window root "$HOME/shot.png" 2>/dev/null
  m=\$(convert "$HOME/shot.png" -colorspace HSL -channel G -separate +channel -threshold 40% -format '%[fx:mean]' info: 2>/dev/null)
  case "\$m" in ''|0) ;; *) break ;; esac
  sleep 0.2
  i=\$((i + 1))
done
echo "\${m:-0}" > "$HOME/coloured"
SH
DISPLAY=:$n t2 <<IN
fl $D/plot_lin.a01
p
x sh $HOME/shoot.sh
gf
quit
IN
expect_rc 0
expect_file "$HOME/shot.png"
coloured=$(cat "$HOME/coloured" 2>/dev/null || echo 0)
if awk -v m="$coloured" 'BEGIN { exit !(m > 0) }'; then t2_pass; else
  t2_fail "no plotted points on the screen (coloured share $coloured)"; fi
# and the screen is not one colour: the window is there
mean=$(convert "$HOME/shot.png" -format '%[fx:standard_deviation]' info: 2>/dev/null || echo 0)
if awk -v m="$mean" 'BEGIN { exit !(m > 0) }'; then t2_pass; else t2_fail "blank screen"; fi
expect_file "$HOME/plots/l1.psa"

finish
