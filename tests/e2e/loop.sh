#!/bin/bash
# The command loop: start-up, the prompt, selection words, the overwrite
# mark, help words, unmatched words, the loop's own words and type-ahead.
source "$(dirname "$0")/lib.sh"

P='? >  '   # the prompt with nothing selected, as a piped input shows it
BEL=$'\a'

# run INPUT: a fresh home with an empty start-up file, the input typed.
run() {
  new_home
  : > "$HOME/.t2rc"
  t2 <<< "$1"
}

case_name "start-up without a start-up file"
new_home
t2 < /dev/null
expect_out "!! cannot locate include file [~/.t2rc]
$P"
expect_rc 0

case_name "start-up file: directives act, commands do not run"
new_home
printf '%s\n' '\d greet hello' 'h' '\d late later' > "$HOME/.t2rc"
t2 <<'IN'
\greet
\late
IN
expect_not_contains "Commands by initial letter"
expect_contains "! invalid command [hello]"
expect_contains "! macro \\late undefined"
expect_rc 0

# ---------------------------------------------------------------- help words
H_h='Commands by initial letter:
  a    add to plot
  c    curves and fits
  d    directory of online files
  e    edit coordinate names and more
  g    graphics setup
  f    file operations
  m    manipulations (reorganisation of data)
  o    operations (arithmetic operations on data)
  p    plot
  r    TAKS
  t    timing
  x    execute shell command
  .    evaluate expression(s)
  _    special / temporary commands
'
H_c='Curves:
  cc   create
  cf   fit
  ci   extract parameter
  cp   print parameters
  cx   toggle fixed (also: cx+ cx-)
  cyli weight y lin
  cylg weight y log
Control fitting machinery:
  csf  set gradient step factor
  cse  set sqrt of differentiation step
  csc  set number of calls
  csp  set print frequency
  csm  set fit metric
'
H_d='Show directory:
  df   on-line files
  dz   z-values
  dp   x|y-values
  dy   y-values
  dn   numeric parameters
  dc   coordinate names and units
'
H_e='Edit text parameters:
  en   numeric parameters
  ecx  x coordinate name and unit (similarly ecy, ecz0, ..)
  ed   documentation lines
'
H_f='File operations:
  fl   load from disk
  fs   save to disk
  fsa  save to disk (old a01 format)
  fe1  export (scan -> tab-separated line)
  fe2  export (as tab)
  fc   copy
  fdel delete
  fm   make
  fr   read in
  ft   read tab
  ftt  read multi block tab (blocks begin with z line, end with empty line)
  fts  read tab from script
  ftts read multi block tab from script
'
H_g='Graphic commands:
  gx   set x range
  gy   set y range
  ga, gxa, gya auto-ranges
  gs   set auxiliary parameters
  gf   plot to .ps file
  gd   dialog (within gnuplot)
  p    plot
  pp   plot with new autoranges
  a    add to plot
'
H_m='Manipulations on the data structure:
  md   generic delete
  mr   generic retain
  mpd  points: delete
  mpdb         delete unless in block
  mpa          average
  mpb          break into scans
  mpo          sort
  mpq          average when x equal
  mpgw         group y2 according to y0, weighted with y1
  msd  scans:  delete
  msa          average (msz preferred)
  msg          simplify -> grid
  msb          break into files
  ms*          spawn scans
  msx          z_max <-> x
  msz          z manipulation
  mso          sort
  msoz         sort by z-values
  mzx          exchange / rotate z coordinates
  mz-          delete z coordinate
  mfj  files:  merge ("join")
  mfjp files:  merge pointwise
  mhm  histogram make
'
H_o="Operate:
  ox       on x
  oy       on y
  oz0,...  on z0,...
  oz+,...  add new z value
  op0,...  on p0,... (fit parameters)
  of       functional operation
  oi       integral operation through expression
  oixy     choose two columns, save them as x and y
  oio      integral operation through menu
  oevv     calculate eigenvalues and eigenvectors
  occ      calculate correlations (y vs y')
  ocd      differentiate correlations
  oad      average differences excluding values <0
"
H_r='read TAKS data (rold for old/internal formats):
  rx   load energy spectra
  rx2  load also spectra for open state
  rx4  load also chopper histograms
  rx8  load spectra for two directions separately
  rxd  load only spectra for two directions
  rs   load series of energy spectra
  rs2  load also spectra for open state
'
H_rold='read old/internal TAKS data files:
  rdc  load dopp, chop from stream
  pzo  analyse dopp
  rca  analyse chop
  rs   load from stream
  ra0  load from acquire v0
  ra0t load from acquire v0, two directions separately
  ra0d load from acquire v0, difference between two files
  rc0  load chopper histogram from acquire v0
  rc0d load chopper histogram difference
  rx!  old load from xml v0
  rx!t old load from xml v0, two directions separately
  rx0  load from xml v0
  rx0t load from xml v0, two directions separately
  rh   load from Halvorst histogram
'
H__='Special programs
_fc   cosine Fourier transform
_ps   power spectrum
_km   kirrand-moverlin
'
# word : name of the variable holding its text
for pair in 'h:H_h' '?:H_h' 'c:H_c' 'd:H_d' 'e:H_e' 'f:H_f' 'g:H_g' 'm:H_m' \
            'o:H_o' 'r:H_r' 'rold:H_rold' '_:H__' '=h:H_h'; do
  word=${pair%%:*} var=${pair#*:}
  case_name "help word $word"
  run "$word"
  expect_out "$P${!var}$P"
done

# ------------------------------------------------------ unmatched words, "="
# input : exact output
cases=(
  "oq"            "$P! invalid command [oq]
$BEL$P"
  "oq Cc fl2"     "$P! invalid command [oq]
$BEL! invalid command [Cc]
$BEL! invalid command [fl2]
$BEL$P"
  "_ps"           "$P! invalid command [_ps]
$BEL$P"
  '\'             "$P! invalid command []
$BEL$P"
  "=quitt"        "$P! invalid command [quitt]
$BEL$P"
  "="             "$P$P"
  "= = h"         "$P$H_h$P"
  "-"             "$P$P"
  "- - -"         "$P$P"
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  case_name "typed [${cases[i]}]"
  run "${cases[i]}"
  expect_out "${cases[i+1]}"
  expect_rc 0
done

# ------------------------------------------------------------ selection words
# With no online files every selection word becomes the empty selection, and
# what follows on the line is still read.
for word in 0 '*' 0-2 '=0-2' 1,3; do
  case_name "selection [$word] without files"
  run "$word h"
  expect_contains "!!! initializing CList(${word#=}) with invalid limits"
  expect_contains "$H_h"
  expect_count 2 "$P"
done

# --------------------------------------------------------- the loop's own words
case_name "t prints the processor time"
run "t"
if printf '%s' "$OUT" | grep -Eq '^\? >  total time now [0-9.e+-]+$'; then t2_pass; else
  t2_fail "no time line" "$OUT"; fi

case_name "x runs the rest of the line in the shell, in order with the output"
run "x echo one | tr o 0; echo two
h"
expect_out "${P}0ne
two
$P$H_h$P"

case_name "x asks for its line when none is pending"
run "x
echo asked"
expect_out "${P}shell command asked
$P"

case_name "x with an empty command line"
run 'x \'
expect_out "$P$P"

case_name "x: the shell's exit status does not stop the loop"
run "x exit 3
h"
expect_contains "$H_h"
expect_rc 0

# The program ignores SIGXFSZ, so that a write past the file-size limit fails
# instead of ending the run; what it starts (the shell of x, gnuplot) has the
# default disposition back.
case_name "SIGXFSZ: ignored by the program, not by its children"
new_home
: > "$HOME/.t2rc"
cat > "$HOME/bin/gnuplot" <<GP
#!/bin/sh
grep ^SigIgn: /proc/\$\$/status > "$HOME/gnuplot.sigign"
exec cat > /dev/null
GP
t2 <<'IN'
x grep ^SigIgn: /proc/$PPID/status; grep ^SigIgn: /proc/self/status
IN
xfsz_ignored() { [ $((0x${1#SigIgn:} >> 24 & 1)) -eq 1 ]; }  # SIGXFSZ is 25: bit 24
mapfile -t ign < <(printf '%s' "$OUT" | grep -o 'SigIgn:.*' | tr -d '\t ')
if [ "${#ign[@]}" -eq 2 ] && xfsz_ignored "${ign[0]}" && ! xfsz_ignored "${ign[1]}"; then t2_pass; else
  t2_fail "dispositions of the program and the shell: ${ign[*]}" "$OUT"; fi
gp=$(tr -d '\t ' < "$HOME/gnuplot.sigign")
if [ -n "$gp" ] && ! xfsz_ignored "$gp"; then t2_pass; else t2_fail "gnuplot's dispositions: $gp"; fi

# --------------------------------------------------------- type-ahead, the end
case_name "selection, command and answer on one line"
run "* x echo ahead"
expect_contains "ahead"
expect_count 2 "$P"
expect_not_contains "shell command"

case_name "the calculator word takes its expression from the line"
run ". 2*3+1"
expect_out "${P}7
$P"

for w in qui quit; do
  case_name "$w ends the run"
  run "$w
h"
  expect_out "$P"
  expect_rc 0
done

case_name "end of input inside a question ends the run"
new_home
: > "$HOME/.t2rc"
printf 'x' | t2
expect_rc 0

finish
