#!/bin/bash
# The calculator command ".": one expression after the word, or a loop of
# expressions at "calc> " until an answer beginning with q.
source "$(dirname "$0")/lib.sh"
new_home

# Runs the program on the given input.
run() { t2 <<<"$1"; }
# expect_lines TEXT: the output, with the command and calculator prompts
# removed, holds TEXT as whole lines.
expect_lines() {
  local clean
  clean=$(printf '%s' "$OUT" | sed -e 's/^\(? >  \|calc>  \)*//')
  case $'\n'"$clean"$'\n' in
    *$'\n'"$1"$'\n'*) t2_pass ;;
    *) t2_fail "output lacks lines: $(printf %q "$1")" "$clean" ;;
  esac
}

long_chain="1$(printf '+1%.0s' $(seq 1 99999))"

# One expression on the command line: input | expected lines.
cases=(
  ". 1+2|3"
  ". pi|3.14159265359"
  ". 1/0|0"
  ". 2 < 3|1"
  ". 2 ^ 3 ^ 2 - 2 * 3 in [6]|512"
  ". 1 ? 2 : 0 ? 3 : 4|3"
  ". 99999999999|99999999999"
  ". k|4294967295"
  ". y|! ref where not referring to a file"$'\n'"! tree could not eval ref[y]"
  ". x[0,0,0]|! file index 0 invalid, maximum is 4294967295"$'\n'"! tree could not eval ref[x]"
  ". sin(1, 2)|PROG ERR: CTree(2) with conflicting #arg"$'\n'"! invalid expression"
  ". foo + 1|ERROR(lex) identifier foo is not a function"$'\n'"xaxerror: syntax error"$'\n'"! invalid expression"
  ". 1 & 2|lex: invalid special character: &"$'\n'"xaxerror: syntax error"$'\n'"! invalid expression"
  ". x = 1|xaxerror: syntax error"$'\n'"! invalid expression"
)
case_table -c expect_lines "${cases[@]}"

case_name "nesting too deep"
run ". $long_chain"$'\nquit'
expect_lines "xaxerror: memory exhausted"$'\n'"! invalid expression"
expect_rc 0

case_name "loop: values, help and quit"
run $'.\n1+2\nh\n? x\nhypot(1)\n2*pi\nq2\n. 7\nquit'
expect_contains "calc>  "
expect_lines $'3\nenter valid arithmetic expression, or q to quit\nenter valid arithmetic expression, or q to quit\nenter valid arithmetic expression, or q to quit\n6.28318530718\n7'
expect_count 6 "calc>  "
expect_rc 0

case_name "loop: a failed expression asks again"
run $'.\nsin(\n4/2\nquit'
expect_lines $'xaxerror: syntax error\n! invalid expression\n2'
expect_rc 0

case_name "loop: end of input ends the program"
run $'.\n1+1'
expect_lines "2"
expect_rc 0

finish
