// calc.h: the calculator command ".".
#pragma once

namespace NCalc {

// ".": evaluates the rest of the command line as one expression, or, when
// the line is empty, asks expressions at "calc> " until an answer beginning
// with q. Values are printed with "%.12g".
void Calculator();

} // namespace NCalc
