// asi.cpp: the asking functions, their decoders, and the untyped parts of
// the question loop myask.

#include "asi.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "mystd.h"
#include "numread.h"
#include "readln.h"

// Asks the user for typed values on the console. Each question function hands the template myask
// its prompt, flags, default, help text and a decoder, and the limited forms add a constraint. A
// decoder returns 'd' for an empty answer, 'h' for one it does not accept and 'v' after storing a
// value; *rval is written only in the last case. Flag 1 accompanies a default given by the caller,
// and flag 4 selects the reading routine.
const char* const iask_helptext = "an integer number";
const char* const dask_helptext = "a floating-point number";
const char* const sask_helptext = "a string";
const char* const cask_helptext = "one character";
const char* const bask_helptext = "a boolean value (y or n)";

// ---------------------------------------------------------------- myask parts

CConstraints::CConstraints(CheckFn check_in, const void* args_in, const std::string& text_in)
    : check(check_in), args(args_in), text(text_in)
{}

std::ostream& operator<<(std::ostream& os, const CConstraints& c)
{
    return os << "-> constraint: " << c.text << "\n";
}

namespace gar_detail {

std::string read_answer(const std::string& prompt, int flags)
{
    return (flags & kAskWord) ? NRead::readwd(prompt) : NRead::readln(prompt);
}

void print_no_default() { std::printf("no default available\n"); }

void print_help(const std::string& helptext, const std::string* deftext)
{
    // A null deftext means that there is no default, and the line about RETURN is left out.
    std::string msg = "-> please enter " + helptext;
    if (deftext)
        msg += ";\n-> just enter RETURN to take the default [" + *deftext + "]";
    msg += ".\n";
    // Goes through %s so that a percent sign in the help or default text is not taken as a format.
    std::printf("%s", msg.c_str());
}

void print_constraint(const CConstraints& c)
{
    std::printf("-> constraint: %s\n", c.text.c_str());
    // Pushes the text out of the stdout buffer at once, even without a line end to trigger it.
    std::fflush(stdout);
}

std::string deftext(int v) { return strg(v); }
std::string deftext(unsigned v) { return strg(v); }
std::string deftext(double v) { return strg(v); }
// Without overloads of their own, bool and char would be promoted to int and shown through the int
// version.
std::string deftext(bool v) { return strg(v); }
std::string deftext(char v) { return strg(v); }
std::string deftext(const std::string& v) { return v; }

} // namespace gar_detail

// ---------------------------------------------------------------- decoders

char iask_decode(const char* resp, int* rval, const CAskPars*)
{
    if (!*resp)
        return 'd';
    const char* p;
    int mant;
    const char* const end = resp + std::strlen(resp);
    // On success p marks where the mantissa ended, which is where an exponent may start.
    if (NNumRead::ReadInt(resp, end, &mant, &p) != NNumRead::IntRead::ok)
        return 'h';
    if (*p == 'e' || *p == 'E') {
        const char* q;
        int expo;
        const NNumRead::IntRead r2 = NNumRead::ReadInt(p + 1, end, &expo, &q);
        if (r2 == NNumRead::IntRead::too_big)
            return 'h';
        // Works in long long: 2e3 runs through 20 and 200 to 2000. A negative or unreadable
        // exponent skips this block and the mantissa alone counts.
        if (r2 == NNumRead::IntRead::ok && expo >= 0) {
            long long v = mant;
            // A zero mantissa ends the loop at once, however large the exponent; any other leaves
            // the int range within ten steps.
            for (int i = 0; i < expo && v != 0; ++i) {
                v *= 10;
                // Tested after each factor of ten, so v cannot overflow before the answer is
                // refused.
                if (v > INT_MAX || v < INT_MIN)
                    return 'h';
            }
            *rval = static_cast<int>(v);
            return 'v';
        }
    }
    *rval = mant;
    return 'v';
}

char dask_decode(const char* resp, double* rval, const CAskPars*)
{
    if (!*resp)
        return 'd';
    // A local variable, so that a failed conversion leaves *rval as it was.
    double v;
    if (mystd::any2dbl(resp, &v) != 0)
        return 'h';
    *rval = v;
    return 'v';
}

char sask_decode(const char* resp, std::string* rval, const CAskPars*)
{
    if (!*resp)
        return 'd';
    // An empty answer already means the default, so typing \EOL is the way to enter an empty
    // string.
    if (!std::strcmp(resp, "\\EOL")) {
        rval->clear();
        return 'v';
    }
    // Typing \? asks for help, while a lone question mark is an ordinary answer.
    if (!std::strcmp(resp, "\\?"))
        return 'h';
    *rval = resp;
    return 'v';
}

char cask_decode(const char* resp, char* rval, const CAskPars*)
{
    if (!*resp)
        return 'd';
    // The empty answer was handled first, so resp[1] exists; anything longer than one character is
    // refused.
    if (resp[1])
        return 'h';
    *rval = resp[0];
    return 'v';
}

char bask_decode(const char* resp, bool* rval, const CAskPars*)
{
    if (!*resp)
        return 'd';
    if (resp[1])
        return 'h';
    // Only these four characters count; a capital Y gets 'h'.
    switch (resp[0]) {
    case 'y':
    case '1': *rval = true; return 'v';
    case 'n':
    case '0': *rval = false; return 'v';
    default: return 'h';
    }
}

// ---------------------------------------------------------------- checks

bool iask_lim_check(const void* value, const void* args)
{
    // The void pointers carry no type, so this check must be paired with a CLimits, as iask_lim
    // does.
    return static_cast<const CLimits*>(args)->contained(*static_cast<const int*>(value));
}

bool dask_lim_check(const void* value, const void* args)
{
    const double v = *static_cast<const double*>(value);
    // NaN is refused before the range is consulted, whatever its bounds are.
    if (std::isnan(v))
        return false;
    return static_cast<const CRange*>(args)->contained(v);
}

// ---------------------------------------------------------------- questions

int iask(const std::string& quest, int flags, int def)
{
    return myask<int>(quest, flags | kAskWord, def, iask_helptext, iask_decode, nullptr, nullptr);
}
int iask(const std::string& quest, int def) { return iask(quest, kAskDefault, def); }
int iask(const std::string& quest) { return iask(quest, kAskNoDefault, 0); }

int iask_lim(const std::string& quest, int flags, int def, const CLimits& lim)
{
    const VConstraints VC{CConstraints(iask_lim_check, &lim, "value must be within limits " + lim.str())};
    return myask<int>(quest, flags, def, iask_helptext, iask_decode, nullptr, &VC);
}
int iask_lim(const std::string& quest, int def, const CLimits& lim)
{
    return iask_lim(quest, kAskDefault, def, lim);
}
int iask_lim(const std::string& quest, const CLimits& lim) { return iask_lim(quest, kAskNoDefault, 0, lim); }

double dask(const std::string& quest, int flags, double def)
{
    return myask<double>(quest, flags | kAskWord, def, dask_helptext, dask_decode, nullptr, nullptr);
}
double dask(const std::string& quest, double def) { return dask(quest, kAskDefault, def); }
double dask(const std::string& quest) { return dask(quest, kAskNoDefault, 0.); }

double dask_rge(const std::string& quest, int flags, double def, const CRange& rge)
{
    const VConstraints VC{CConstraints(dask_lim_check, &rge, "value must be in range " + rge.str())};
    return myask<double>(quest, flags, def, dask_helptext, dask_decode, nullptr, &VC);
}
double dask_rge(const std::string& quest, double def, const CRange& rge)
{
    return dask_rge(quest, kAskDefault, def, rge);
}
double dask_rge(const std::string& quest, const CRange& rge)
{
    return dask_rge(quest, kAskNoDefault, 0., rge);
}

std::string sask(const std::string& quest, int flags, const std::string& def)
{
    return myask<std::string>(quest, flags, def, sask_helptext, sask_decode, nullptr, nullptr);
}
std::string sask(const std::string& quest, const std::string& def) { return sask(quest, kAskDefault, def); }
std::string sask(const std::string& quest) { return sask(quest, kAskNoDefault, std::string()); }

std::string wask(const std::string& quest, int flags, const std::string& def)
{
    return myask<std::string>(quest, flags | kAskWord, def, sask_helptext, sask_decode, nullptr, nullptr);
}
std::string wask(const std::string& quest, const std::string& def) { return wask(quest, kAskDefault, def); }
std::string wask(const std::string& quest) { return wask(quest, kAskNoDefault, std::string()); }

char cask(const std::string& quest, int flags, char def)
{
    return myask<char>(quest, flags | kAskWord, def, cask_helptext, cask_decode, nullptr, nullptr);
}
char cask(const std::string& quest, char def) { return cask(quest, kAskDefault, def); }

bool bask(const std::string& quest, int flags, bool def)
{
    return myask<bool>(quest, flags | kAskWord, def, bask_helptext, bask_decode, nullptr, nullptr);
}
bool bask(const std::string& quest, bool def) { return bask(quest, kAskDefault, def); }
bool bask(const std::string& quest) { return bask(quest, kAskNoDefault, false); }
