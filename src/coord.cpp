// coord.cpp: coordinates and parameters.

#include "coord.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "gar.h"
#include "mystd.h"

// Converts coordinates and numeric parameters to and from text. The display form, with the unit in
// parentheses, is written by str() and read from typed answers by CoordDecode, which Ask() hands
// to myask. The tab form is written by fstr() and read by load(), to which init_from_a01() passes
// the text behind the number.
const char* CCoord::helptext = "a coordinate: <name> (<unit>)";
const char* CCoord::control_message = "! names and units hold no tabs or other control characters\n";

CCoord::CCoord(std::string nin, std::string uin) : name(std::move(nin)), unit(std::move(uin)) {}

CCoord::CCoord(const std::string* nin, const std::string* uin) : name(*nin), unit(*uin) {}

CCoord::CCoord(const char* nin, const char* uin) : name(nin), unit(uin) {}

CCoord::CCoord() = default;

std::string CCoord::str() const
{
    if (unit.empty())
        return name;
    return name + " (" + unit + ")";
}

std::string CCoord::ps_str() const
{
    if (unit.empty())
        return name;
    return name + "  (" + unit + ")";
}

std::string CCoord::fstr() const { return name + "\t" + unit; }

std::string CCoord::load(std::string in)
{
    const size_t t1 = in.find('\t');
    if (t1 == std::string::npos) {
        name = in;
        // Without a tab the whole text is the name, and a unit left from before must not survive.
        unit.clear();
        return "";
    }
    name = in.substr(0, t1);
    const size_t t2 = in.find('\t', t1 + 1);
    if (t2 == std::string::npos) {
        unit = in.substr(t1 + 1);
        return "";
    }
    unit = in.substr(t1 + 1, t2 - t1 - 1);
    return in.substr(t2 + 1);
}

CCoord CCoord::Ask(const char* quest, int defflag, const CCoord& def)
{
    *this = myask<CCoord>(quest, defflag, def, helptext, CoordDecode, nullptr, nullptr);
    return *this;
}

char CoordDecode(const char* resp, CCoord* rval, const void* /*AP*/)
{
    const std::string a(resp);
    if (a.empty())
        return 'd';
    if (a == "?")
        return 'h';
    if (a == "\\EOL") {
        *rval = CCoord();
        return 'v';
    }
    // The parentheses are required even without a unit: "T ()" gives the name "T" and an empty
    // unit, plain "T" is refused.
    if (a.back() != ')')
        return 'h';
    // Scan back from the final ")" for its matching "(".
    int depth = 1;
    size_t open = std::string::npos;
    // Counting the depth lets a unit hold parentheses itself: in "I (1/(cm s))" the scan passes
    // the inner pair and stops at index 2, so the unit is "1/(cm s)".
    for (size_t i = a.size() - 1; i-- > 0;) {
        if (a[i] == ')') {
            ++depth;
        } else if (a[i] == '(') {
            if (--depth == 0) {
                open = i;
                break;
            }
        }
    }
    if (open == std::string::npos)
        return 'h';
    std::string nam = a.substr(0, open);
    const size_t last = nam.find_last_not_of(" \t");
    // A name of blanks only is erased entirely and then refused, since an empty name would count
    // as undefined.
    nam.erase(last == std::string::npos ? 0 : last + 1);
    if (nam.empty())
        return 'h';
    std::string unit = a.substr(open + 1, a.size() - open - 2);
    if (mystd::has_control(nam) || mystd::has_control(unit)) {
        std::printf("%s", CCoord::control_message);
        return 'h';
    }
    *rval = CCoord(std::move(nam), std::move(unit));
    return 'v';
}

std::ostream& operator<<(std::ostream& os, const CCoord& c) { return os << c.str(); }

CParam::CParam(CCoord Co_in, double vin) : Co(std::move(Co_in)), val(vin) {}

CParam::CParam(std::string nin, std::string uin, double vin) : Co(std::move(nin), std::move(uin)), val(vin) {}

CParam::CParam() = default;

std::string CParam::str() const
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", val);
    return std::string(buf) + " " + Co.str();
}

int CParam::init_from_a01(std::string in)
{
    const size_t start = in.find_first_not_of(" \t");
    if (start == std::string::npos || start >= 20)
        return -9;
    double d;
    const int ret = mystd::any2dbl(in.substr(start, 20), &d);
    if (ret)
        return ret;
    // Nothing is assigned before the number has parsed, so a failure leaves the parameter as it
    // was.
    val = d;
    // Column 20 is skipped; a text with nothing from column 21 on clears name and unit and still
    // succeeds.
    Co.load(in.size() > 21 ? in.substr(21) : std::string());
    return 0;
}
