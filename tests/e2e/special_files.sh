#!/bin/bash
# Named files that are no regular files, and lines without end: every
# reader refuses a fifo or a device at once (ft, \i, the PostScript header
# of the plots) instead of waiting on it or reading it without end, and a
# typed line beyond the bound of the readers is dropped.
source "$(dirname "$0")/lib.sh"

# A fresh home with a fifo (no writer ever comes) and a link to a device.
home() {
  new_home
  : > "$HOME/.t2rc"
  mkfifo pipe
  ln -s /dev/zero zero
}

case_name "ft and ftt refuse a fifo and a device"
home
t2 <<'IN'
ft pipe
ftt zero
fm 3 1 g
df
IN
expect_rc 0
expect_contains "! cannot open file pipe: not a regular file
? >  "
expect_contains "! cannot open file zero: not a regular file
? >  "
expect_contains "  0 g                    1                       3 x            y"

case_name "an include file that is a fifo or a device"
home
t2 <<'IN'
\i pipe
\i zero
fm 3 1 g
df
IN
expect_rc 0
expect_contains "!! not a regular file, cannot include [pipe]"
expect_contains "!! not a regular file, cannot include [zero]"
expect_contains "  0 g                    1"

case_name "a PostScript header that is a device"
home
printf '\\d pshead %s/zero\n' "$HOME" > "$HOME/.t2rc"
t2 <<'IN'
fm 3 1 g
p
df
IN
expect_rc 0
expect_contains "! not a regular file: $HOME/zero
! command [cp -f $HOME/zero "
expect_contains "  0 g                    1"

case_name "a typed line beyond the bound is dropped, the next one runs"
home
{ head -c 17000000 /dev/zero | tr '\0' x; printf '\nfm 3 1 g\ndf\n'; } > input
t2 < input
expect_rc 0
expect_contains "! input line longer than 16777216 characters dropped
"
expect_contains "  0 g                    1"
expect_not_contains "xxxxxxxx"

finish
