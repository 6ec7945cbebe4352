// scan.h: one spectrum (CScan): x on a grid, y values, one z value per
// z coordinate of the file that holds it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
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
    // Appends the n points (xs[i], ys[i]) as n calls of push_back would.
    void append(const double* xs, const double* ys, std::size_t n);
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

    // The scan block of "y08" or "a01" (nothing for other formats): 0, or
    // CEle::WriteFailed (2) when a write to fd failed.
    int Save(FILE* fd, const std::string& fmt) const;
    // Reads an a01 scan block with nz z values (clears the scan first): 0,
    // or -1 after a message naming what was found instead.
    int Load(FILE* fd, unsigned nz);
};

// Writes v as printf's "%<width>.<prec>g" does (right-aligned, at least
// width characters) into out, which must hold max(width, 32) characters;
// with exact, prec is raised (up to 17) as far as needed for the text to
// read back as the same double. Returns the number of characters; no
// terminating zero.
unsigned FormatG(char* out, double v, int width, int prec, bool exact);

// Strict order of scans by their z vectors (scans with z vectors of
// different length are never ordered).
bool CScanSortByZ(const CScan& S1, const CScan& S2);
