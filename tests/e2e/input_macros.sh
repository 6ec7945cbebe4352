#!/bin/bash
# The input channel and the macro engine as the user meets them: type-ahead,
# pending lines and their echo, include files, the start-up file, undefined
# macros, runaway expansions and the end of the input.
source "$(dirname "$0")/lib.sh"

P='? >  '    # the command prompt with nothing selected, as a piped input shows it
E="$P < "    # the echo of a pending line taken at the command prompt

# run INPUT: a fresh home (also the working directory) with an empty
# start-up file, the input typed.
run() {
  new_home
  : > "$HOME/.t2rc"
  t2 <<< "$1"
}

# ------------------------------------------------------------------ type-ahead
case_name "a command word and its answer on one line"
run 'x echo typed ahead'
expect_out "${P}typed ahead
$P"

case_name "piped input shows only the program's text, whatever the terminal type"
new_home
: > .t2rc
TERM=xterm-256color t2 <<'IN'
x echo plain
IN
expect_out "${P}plain
$P"
expect_not_contains $'\e'

case_name "without type-ahead the question is shown"
run 'x
echo next line'
expect_out "${P}shell command next line
$P"

case_name "several command words on one line"
run 'nosuch x echo after it'
expect_contains "! invalid command [nosuch]"
expect_contains "after it"
expect_count 2 "$P"

# ------------------------------------------------------------ pending lines
case_name "an included file: its later lines are echoed"
new_home
: > .t2rc
printf '%s\n' 'x echo one' 'x echo two' > lines.mac
t2 <<'IN'
\i lines
IN
expect_out "${P}one
${E}x echo two
two
$P"

case_name "the echo switched off and on again"
new_home
: > .t2rc
printf '%s\n' 'x echo one' 'x echo two' > lines.mac
t2 <<'IN'
\v 0 \i lines
\v 1 \i lines
IN
expect_out "${P}one
two
${P}one
${E}x echo two
two
$P"

case_name "a text macro and escapes"
run '\d say x echo said
\say\ it \y'
expect_out "${P}no default available
-> please enter a string.
${P}said it TEST
$P"

# ---------------------------------------------------------------- includes
case_name "an include file found by each search rule"
new_home    # the home is also the working directory
: > .t2rc
mkdir -p mac
echo 'x echo found as given' > inc1
echo 'x echo found with mac' > inc2.mac
echo 'x echo found in home mac' > mac/inc3
echo 'x echo found in home mac with mac' > mac/inc4.mac
t2 <<'IN'
\i inc1
\i inc2
\i inc3
\i inc4
IN
expect_out "${P}found as given
${P}found with mac
${P}found in home mac
${P}found in home mac with mac
$P"
expect_rc 0

case_name "include files that cannot be used"
new_home
: > .t2rc
mkdir -p mac
mkfifo pipe
t2 <<'IN'
\i missing x echo rest of line
\i mac
\i pipe
\i /dev/zero
IN
expect_contains "!! cannot locate include file [missing]
"
expect_contains "rest of line"
expect_contains "!! not a regular file, cannot include [mac]"
expect_contains "!! not a regular file, cannot include [pipe]"
expect_contains "!! not a regular file, cannot include [/dev/zero]"
expect_rc 0

# ---------------------------------------------------------- start-up file
case_name "the start-up file defines a macro a later line uses"
new_home
printf '%s\n' '\! starting' '\d greet x echo hello from rc' 'x echo never run' '\d late x' > .t2rc
t2 <<'IN'
\greet
\late
IN
expect_out "\\! starting
${P}hello from rc
${P}! macro \\late undefined
no default available
-> please enter a string.
$P"

# -------------------------------------------------------- undefined macros
case_name "an undefined macro drops its whole line"
run 'x echo before \nosuch x echo after
x echo next line'
expect_out "${P}! macro \\nosuch undefined
no default available
-> please enter a string.
${P}next line
$P"

case_name "an undefined macro in an include file drops the rest of the file"
new_home
: > .t2rc
printf '%s\n' 'x echo one' 'x echo \nosuch' 'x echo three' > broken.mac
t2 <<'IN'
\i broken
x echo typed
IN
expect_contains "one"
expect_contains "! macro \\nosuch undefined"
expect_not_contains "three"
expect_contains "typed"

case_name "macros that expand themselves stop with a message"
new_home
: > .t2rc
echo '\i self' > self.mac
t2 <<'IN'
\d again \\again
\again
\i self
x echo still running
IN
expect_count 2 "!! macro expansion nested too deeply at "
expect_contains "still running"
expect_rc 0

# ------------------------------------------------------------ end of input
case_name "end of input at the command prompt"
run ''
expect_rc 0

case_name "end of input while a question waits"
run 'x'
expect_out "${P}shell command "
expect_rc 0

case_name "end of input while a macro asks"
run '\a name'
expect_out "${P}* -> macro input request \"name\": "
expect_rc 0

case_name "a last line without a newline is still read"
new_home
: > .t2rc
t2 < <(printf 'x echo last')
expect_out "${P}last
$P"
expect_rc 0

finish
