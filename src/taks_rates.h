// taks_rates.h: count rates from the records of raw slots, inside the unit
// of the raw XML files. The reader (taks_read.cpp) makes them while a file
// is read, a block of records at a time; the commands (taks_cmd.cpp) make
// them from whole slots when the reader could not. Both go through the
// functions here, so that the rates are the same to the last bit whichever
// way they are made and however the records are cut into blocks.
//
// A rate is count / time / daq_time_step, left to right: Compute keeps the
// quotient count / time of each point, Append divides it by the time step
// as it stores it, which gives the same bits.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "scan.h"

namespace NTaksRates {

// The record layout of a slot: x, the counts of detectors 0 .. nd-1, then
// their nd times (perdet) or one time for all of them.
struct Layout {
    std::size_t nd = 0;
    bool perdet = false;
    std::size_t Len() const { return perdet ? 2 * nd + 1 : nd + 2; }
    bool operator==(const Layout&) const = default;
};

// Numbers that follow each other in memory. A slot is one span, or several
// one after the other (the reader keeps the numbers of an array as they
// were read, a piece of text at a time).
struct Span {
    const double* p;
    std::size_t n;
};

// The records of len numbers in the spans from s on, one after the other,
// the first one beginning at the first number of s. A record that the end
// of a span cuts is gathered into a buffer of its own.
class Records {
  public:
    Records(const Span* s, std::size_t len) : s_(s), len_(len) {}
    // The len numbers of the next record; there must be one. Valid until
    // the next call.
    const double* Next();

  private:
    const Span* s_;
    std::size_t at_ = 0; // in *s_
    std::size_t len_;
    std::vector<double> gathered_;
};

// The records in [0, nrec) of r: the index of the first one whose x is not
// finite or whose count or time is not finite or negative; nrec when all
// are sound.
std::size_t FirstUnsound(Records r, std::size_t nrec, std::size_t len);

// The points of a run of records. Point k of detector i has its x at
// xs[i * stride + k] (with one time for all detectors: xs[k], the same for
// every detector) and its quotient count / time at qs[i * stride + k].
struct Runs {
    std::size_t stride = 0;
    std::vector<std::size_t> got; // points per detector (one count for all with one time)
    std::unique_ptr<double[]> xs, qs;
};

// The points of nrec records of first, or of first and second taken record
// by record (counts and times added, x of first), into *out: a point where
// the time is at least one tick.
void Compute(const Layout& l, Records first, Records* second, std::size_t nrec, Runs* out);

// Appends the points of runs, in order, to the empty scans[0 .. nd-1]: x,
// and y = quotient / dts. Every grid is what point-by-point push_back
// makes. In pieces of detectors at the same time.
void Append(const Layout& l, double dts, const std::vector<const Runs*>& runs, CScan* scans);

// The rates of the whole records of a, or of a and b taken record by record
// (over the records both hold), into the empty scans[0 .. nd-1]. In blocks
// of records at the same time.
void FromSlots(const Layout& l, double dts, const std::vector<double>& a, const std::vector<double>* b,
               CScan* scans);

// Records in a block: about 2^18 numbers, at least one record.
std::size_t BlockRecords(std::size_t len);

} // namespace NTaksRates
