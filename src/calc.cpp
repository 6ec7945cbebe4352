// calc.cpp: the calculator command ".".
#include "calc.h"

#include <cstdio>
#include <string>

#include "asi.h"
#include "expr.h"
#include "readln.h"

namespace {

// The calculator's one tree: each expression is parsed into it.
CTree calc_tree;

void evaluate(const std::string& text)
{
    if (!parse_expression(text, &calc_tree))
        return;
    double v;
    if (calc_tree.tree_val(&v, nullptr, NoIndex, NoIndex, NoIndex) == 0)
        std::printf("%.12g\n", v);
}

} // namespace

void NCalc::Calculator()
{
    if (NRead::nonempty()) {
        evaluate(NRead::readln(""));
        return;
    }
    for (;;) {
        std::string a = sask("calc> ");
        if (!a.empty() && a[0] == 'q')
            return;
        if (!a.empty() && (a[0] == 'h' || a[0] == '?')) {
            std::printf("enter valid arithmetic expression, or q to quit\n");
            continue;
        }
        evaluate(a);
    }
}
