// coord.h: names and units of axes and parameters (CCoord), and numeric
// parameters (CParam).
#pragma once

#include <ostream>
#include <string>

#include "gar.h"

// The name and unit of a physical quantity. A coordinate whose name is
// empty counts as undefined; the unit may be empty.
class CCoord {
  public:
    std::string name;
    std::string unit;

    static const char* helptext; // "a coordinate: <name> (<unit>)"
    // Printed when a typed name or unit holds a tab, a line end or another
    // control character (mystd::has_control), which no data file carries.
    static const char* control_message;

    CCoord(std::string nin, std::string uin);
    CCoord(const std::string* nin, const std::string* uin);
    CCoord(const char* nin, const char* uin);
    CCoord();

    // "name (unit)", or "name" when the unit is empty.
    std::string str() const;
    // The same with two blanks before the parenthesis (PostScript labels).
    std::string ps_str() const;
    // "name<TAB>unit", the tab always present (a01 files).
    std::string fstr() const;
    // Parses the tab form: name, tab, unit; returns the text after a second
    // tab ("" when there is none).
    std::string load(std::string in);
    bool defined() const { return !name.empty(); }

    bool operator==(const CCoord& o) const { return name == o.name && unit == o.unit; }
    bool operator!=(const CCoord& o) const { return !(*this == o); }

    // Asks a coordinate "name (unit)" (the rest of the line); with defflag
    // kAskDefault, def is offered as default (kAskNoDefault: none). Assigns the answer to *this, returns a copy.
    CCoord Ask(const char* quest, int defflag, const CCoord& def);
};

// Decoder of a typed coordinate: 'v' (value in *rval), 'd' (default), 'h'.
// A name or unit with a control character is refused ('h') after
// CCoord::control_message, so that the question is asked again.
char CoordDecode(const char* resp, CCoord* rval, const void* AP);

// strg (mystd.h) of a coordinate gives str(); so does writing it to a stream.
std::ostream& operator<<(std::ostream& os, const CCoord& c);

// A coordinate with a value: the numeric parameters of an online file.
class CParam {
  public:
    CCoord Co;
    double val = 0;

    CParam(CCoord Co_in, double vin);
    CParam(std::string nin, std::string uin, double vin);
    CParam();

    // "%g" of the value, a blank, and Co.str(), e.g. "300 T (K)".
    std::string str() const;
    // Reads the text after the key "rpa " of an a01 parameter line: the value
    // in columns 0..19, the coordinate's tab form from column 21.
    // 0 on success; -9 or the code of mystd::any2dbl on failure.
    int init_from_a01(std::string in);
};
