// scan.h: one spectrum (CScan): x on a grid, y values, one z value per
// z coordinate of the file that holds it.
#pragma once

#include <vector>

#include "grid.h"
#include "range.h"

class CScan {
  public:
    CGrid x;
    std::vector<double> y;
    std::vector<double> z;

    CScan() = default;
    // Copies the three; when X and Y differ in length the scan is empty.
    CScan(const CGrid& X, const std::vector<double>& Y, const std::vector<double>& Z);

    void push_back(double xv, double yv);
    // Removes points i0 .. i1-1 (z untouched).
    void erase(unsigned i0, unsigned i1);
    void Clear();
    // Number of points; 0 (after a message) when grid and y disagree.
    unsigned size() const;

    // Interval of y over the points whose x lies in xsub; with log the lower
    // bound is the smallest positive y.
    CRange get_yrange(const CRange& xsub, bool log) const;
    CRange get_yrange(bool log) const;
    // Interval of the x values.
    CRange get_xrange(bool log) const;

    // Short debug listing.
    void Info() const;

    // The scan blocks of the y08 and a01 formats (Save, Load) are written
    // with the file writers.
};

// Strict order of scans by their z vectors (scans with z vectors of
// different length are never ordered).
bool CScanSortByZ(const CScan& S1, const CScan& S2);
