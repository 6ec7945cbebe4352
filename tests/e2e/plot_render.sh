#!/bin/bash
# A plot saved with gf and the shipped PostScript header (share/tovra2.ps)
# renders in Ghostscript to a page that shows the frame, ticks, numbers,
# axis names, points and curves where the coordinates put them; the checks
# look at the pixels of the rendered PNG.
source "$(dirname "$0")/lib.sh"
SHARE=$(cd "$(dirname "$0")/../../share" && pwd)

# ImageMagick's own convert where it is installed, else the one on PATH.
CONVERT=/usr/bin/convert
[ -x $CONVERT ] || CONVERT=$(command -v convert || true)
if ! command -v gs >/dev/null || [ -z "$CONVERT" ]; then
  echo "skipped: Ghostscript (gs) or ImageMagick (convert) not installed"
  finish
fi

# The header's page: a frame of 10 by 10 units of 40 points, its lower left
# corner at (90, 330). The page is rendered at 144 dots per inch, 2 pixels
# per point.
DPI=144

# render PS PNG: the page as a PNG, and its grey values as plain PGM text.
render() {
  local log
  if log=$(gs -q -dBATCH -dNOPAUSE -dSAFER -sPAPERSIZE=a4 -sDEVICE=pnggray -r$DPI \
              -sOutputFile="$2" "$1" 2>&1); then t2_pass; else
    t2_fail "Ghostscript refused $1" "$log"; fi
  "$CONVERT" "$2" -compress none pgm:"${2%.png}.pgm"
}

# check PGM: reads lines "what kind x y [r]" from stdin, x and y in frame
# units (the frame's lower left corner is 0 0), r a radius in points
# (default 2): kind dark means some pixel within r is darker than mid grey,
# white that all of them are white. A line "inked N" checks that the page
# has at least N dark pixels.
check() {
  local checks result
  checks=$(cat)
  if [ ! -s "$1" ]; then t2_fail "no image $1"; return; fi
  result=$(printf '%s\n' "$checks" | awk -v dpi=$DPI '
    function at(c, r) { return (c < 0 || r < 0 || c >= W || r >= H) ? 255 : pix[r * W + c] }
    function darkest(xu, yu, rad,   s, cx, cy, d, c, r, v, lo) {
      s = dpi / 72; cx = int((90 + 40 * xu) * s + 0.5); cy = int(H - (330 + 40 * yu) * s + 0.5)
      d = int(rad * s + 0.5); lo = 255
      for (c = cx - d; c <= cx + d; c++) for (r = cy - d; r <= cy + d; r++) {
        v = at(c, r); if (v < lo) lo = v }
      return lo
    }
    FNR == NR {  # the PGM text
      for (i = 1; i <= NF; i++) tok[++n] = $i
      next
    }
    !loaded {
      W = tok[2]; H = tok[3]; ink = 0
      for (i = 0; i < W * H; i++) { pix[i] = tok[i + 5]; if (pix[i] < 128) ink++ }
      loaded = 1
    }
    $2 == "inked" { if (ink < $3) print "FAIL " $1 ": " ink " dark pixels"; else print "ok"; next }
    {
      lo = darkest($3, $4, $5 == "" ? 2 : $5)
      if ($2 == "dark" && lo >= 128) print "FAIL " $1 ": nothing dark at " $3 " " $4
      else if ($2 == "white" && lo < 250) print "FAIL " $1 ": not white at " $3 " " $4
      else print "ok"
    }' "$1" -)
  if [ "$(printf '%s\n' "$result" | grep -c .)" -ne "$(printf '%s\n' "$checks" | grep -c .)" ]; then
    t2_fail "not every check of $1 gave a result" "$result"
    return
  fi
  local line
  while IFS= read -r line; do
    case $line in ok) t2_pass ;; *) t2_fail "${line#FAIL }" ;; esac
  done <<< "$result"
}

case_name "a saved plot renders: frame, ticks, numbers, names, points"
new_home
mkdir -p "$HOME/plots"
printf '\\d pshead %s/tovra2.ps\n\\d psdir %s/plots\n' "$SHARE" "$HOME" > "$HOME/.t2rc"
# x 0 2 4 6 8, y = x/2 + 5; both ranges 0 to 10, so data and frame units agree
t2 <<IN
fm 5 1 r
=ox x*2
=oy x/2+5
=ecx energy (meV)
=ecy rate (1/s)
gx 0 10
gy 0 10
p
gf
quit
IN
expect_rc 0
expect_file "$HOME/plots/l1.psa"
render "$HOME/plots/l1.psa" "$HOME/l1.png"
check "$HOME/l1.pgm" <<'CHECKS'
page inked 2000
left-edge dark 0 3 1
left-edge dark 0 8 1
right-edge dark 10 2 1
bottom-edge dark 3.3 0 1
top-edge dark 7.7 10 1
corner dark 0 0 1
corner dark 10 10 1
outside-left white -0.4 8 3
outside-top white 5 10.5 4
inside white 5 2 8
inside white 8 4 8
point dark 0 5 4
point dark 4 7 4
point dark 8 9 4
between-points white 3 6 3
tick-low-x dark 2.5 0.15 1
tick-top-x dark 7.5 9.85 1
tick-left-y dark 0.15 7.5 1
minor-tick dark 0.5 0.05 1
no-tick white 1.25 0.2 1
number-x-0 dark 0 -0.23 4
number-x-10 dark 10 -0.23 4
number-y-10 dark -0.28 10 4
no-number white 1.2 -0.23 3
x-name dark 5 -0.78 8
y-name dark -0.72 5 8
legend dark 10.5 9.65 4
CHECKS

case_name "a curve, log axes and NaN points render"
# A curve as the plot command writes one (its record with cstyle), added
# to the saved plot: a line from the upper left to the lower right corner;
# a point whose value is NaN is left out.
f=$HOME/plots/l1.psa
{
  sed '/^black 0 -4 13 newlist/,$d' "$f"
  printf '\n  2 [ ] zValues\n 1 cstyle %% (x -> y)\n'
  printf '  0.000 10.000  0.000 ti%% c\n    nan  5.000  0.000 t %% c\n 10.000  0.000  0.000 tf%% c\n'
  sed -n '/^black 0 -4 13 newlist/,$p' "$f"
} > "$HOME/curve.psa"
render "$HOME/curve.psa" "$HOME/curve.png"
check "$HOME/curve.pgm" <<'CHECKS'
curve dark 2.5 7.5 1
curve dark 7.5 2.5 1
off-curve white 7 7 3
point dark 4 7 4
CHECKS
new_home
mkdir -p "$HOME/plots"
printf '\\d pshead %s/tovra2.ps\n\\d psdir %s/plots\n' "$SHARE" "$HOME" > "$HOME/.t2rc"
# y = 10^x at x 0..4: on a log y axis from 1 to 10000 a straight line
t2 <<IN
fm 5 1 g
=oy 10^x
gx 0 4
gy g 1 10000
p
gf
quit
IN
expect_rc 0
render "$HOME/plots/l1.psa" "$HOME/log.png"
check "$HOME/log.pgm" <<'CHECKS'
point dark 0 0 4
point dark 5 5 4
point dark 10 10 4
decade-tick dark 0.15 2.5 1
minor-tick dark 0.05 0.75 1
between white 5 2 6
CHECKS

finish
