// gar.h: the generic question-and-answer loop (myask) and its constraints.
//
// A question shows a prompt, reads one answer through the input channel
// (one word or the rest of the line), turns it into a value with a decoder
// of the value's type, and asks again, with a help text, until the answer
// decodes and satisfies every constraint. An empty answer takes the default.
//
// Flags of a question (bitwise or), named below: kAskDefault, a default
// value is given; kAskHidden, the default is not shown in the prompt (still
// taken, still named in the help message); kAskWord, the answer is one
// word (NRead::readwd), else the rest of the line; kAskNoDefault, none.
//
// A decoder gets the answer text exactly as read, a pointer to the value to
// fill in and the opaque pointer AP that myask passes through unchanged. It
// returns 'v' (value stored in *rval), 'd' (take the default: the empty
// answer) or 'h' (undecodable or a help request; any other character counts
// the same). It may print a message of its own before 'h'; it never reads.
#pragma once

#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

// The flags of a question.
inline constexpr int kAskNoDefault = 0;
inline constexpr int kAskDefault = 1;
inline constexpr int kAskHidden = 2;
inline constexpr int kAskWord = 4;

// The opaque extra argument of a decoder (the list decoder gets its limits).
typedef void CAskPars;

// Decoder of answers of type T.
template <class T> using TDecoder = char (*)(const char* resp, T* rval, const CAskPars* AP);

// One extra condition on an answer.
class CConstraints {
  public:
    typedef bool (*CheckFn)(const void* value, const void* args);

    CheckFn check;    // true when the value (address of a T) is acceptable
    const void* args; // what check compares with (not owned), e.g. limits
    std::string text; // printed when check fails

    CConstraints(CheckFn check, const void* args, const std::string& text);
    CConstraints(const CConstraints&) = default;
    CConstraints& operator=(const CConstraints&) = default;
    ~CConstraints() = default;
};

typedef std::vector<CConstraints> VConstraints;

// Writes "-> constraint: ", the text and a newline.
std::ostream& operator<<(std::ostream& os, const CConstraints& c);

// The pieces of myask that do not depend on the value type (asi.cpp).
namespace gar_detail {
// Reads one answer: NRead::readwd when flag 4 is set, else NRead::readln.
std::string read_answer(const std::string& prompt, int flags);
// "no default available\n".
void print_no_default();
// "-> please enter " + helptext, the default part when deftext is given, ".\n".
void print_help(const std::string& helptext, const std::string* deftext);
// The constraint's message, flushed.
void print_constraint(const CConstraints& c);

// The text of a default in prompts and help messages.
std::string deftext(int v);
std::string deftext(unsigned v);
std::string deftext(double v);
std::string deftext(bool v);
std::string deftext(char v);
std::string deftext(const std::string& v);

template <class T> std::string text_of(const T& v)
{
    if constexpr (requires(const T& t) { t.str(); }) {
        return std::string(v.str());
    } else if constexpr (requires(T & t) { t.str(); }) {
        T t = v;
        return std::string(t.str());
    } else {
        return deftext(v);
    }
}

template <class T> bool satisfies(const T& v, const VConstraints* VC, bool report)
{
    if (!VC)
        return true;
    bool ok = true;
    for (const CConstraints& c : *VC) {
        if (!c.check(static_cast<const void*>(&v), c.args)) {
            ok = false;
            if (report)
                print_constraint(c);
        }
    }
    return ok;
}
} // namespace gar_detail

// Asks quest until an acceptable answer is read and returns it. defval is
// ignored unless kAskDefault is set; a default that fails a constraint counts as
// no default (neither shown nor taken). T is deduced from defval alone.
template <class T>
T myask(const std::string& quest, int flags, const T& defval, const std::string& helptext,
        std::type_identity_t<TDecoder<T>> decode, const CAskPars* AP, const VConstraints* VC)
{
    const bool with_default = (flags & kAskDefault) && gar_detail::satisfies(defval, VC, false);
    std::string dtext;
    if (with_default)
        dtext = gar_detail::text_of(defval);
    const std::string prompt =
        (with_default && !(flags & kAskHidden)) ? quest + " [" + dtext + "] ? " : quest + " ";
    const std::string* dshown = with_default ? &dtext : nullptr;

    T value = defval;
    for (;;) {
        const std::string answer = gar_detail::read_answer(prompt, flags);
        const char code = decode(answer.c_str(), &value, AP);
        if (code == 'd') {
            if (!with_default) {
                gar_detail::print_no_default();
                gar_detail::print_help(helptext, dshown);
                continue;
            }
            value = defval;
        } else if (code != 'v') {
            gar_detail::print_help(helptext, dshown);
            continue;
        }
        if (gar_detail::satisfies(value, VC, true))
            return value;
    }
}
