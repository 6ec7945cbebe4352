// Functional operations (ofi, ofac, the help of the family) and the cosine
// transform _fc, held against values computed here by hand, from the
// transform's defining sum, or with a plan of FFTW's own for each scan.
#include <gtest/gtest.h>

#include <fftw3.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "coord.h"
#include "grid.h"
#include "list.h"
#include "olm.h"
#include "scan.h"
#include "special2.h"
#include "support/fixture.h"

namespace {

// Runs the functional operations and the cosine transform on small files built in memory and
// checks the printed text, the resulting files and the file selection. file_of and scan build the
// input, files() puts it online, and of() or typed() runs the operation with prepared answers and
// returns what it printed. Results are then read through D(k), with new files numbered after the
// inputs. The tests share the program's global state (NOlm::MOM, FSel, overwrite), so a test that
// loops over cases calls SetUp() before loading each one.
const double pi = 3.141592653589793;

// Each file gets one z coordinate, matching the single z value that scan() stores. The units
// matter to the tests: the integral is expected in "meV * 1/meV" and the autocorrelation in
// "1/meV^2".
COld file_of(const std::vector<CScan>& scans)
{
    COld f;
    f.name = "f";
    f.xco = CCoord("E", "meV");
    f.yco = CCoord("S", "1/meV");
    f.ZCo = {CCoord("T", "K")};
    f.lDoc = {"made"};
    f.VS = scans;
    return f;
}

CScan scan(const std::vector<double>& x, const std::vector<double>& y, double z = 0)
{
    return CScan(CGrid(x), y, {z});
}

// The type-I cosine transform from its defining sum, divided by sqrt(2n).
std::vector<double> dct1(const std::vector<double>& y)
{
    // y must not be empty, since y[0] and y[n - 1] are read without a check; the test that calls
    // this uses lengths from 2 up.
    const unsigned n = static_cast<unsigned>(y.size());
    std::vector<double> Y(n);
    for (unsigned k = 0; k < n; ++k) {
        // The end points count once and the inner points twice. At the last point the cosine is
        // cos(pi k), hence the sign that alternates with k. For y = (5, 2), n = 2: (5 + 2)/2 = 3.5
        // and (5 - 2)/2 = 1.5.
        double s = y[0] + (k % 2 ? -1 : 1) * y[n - 1];
        for (unsigned j = 1; j + 1 < n; ++j)
            s += 2 * y[j] * std::cos(pi * j * k / (n - 1));
        Y[k] = s / std::sqrt(2.0 * n);
    }
    return Y;
}

// The cosine transform of y with a plan made, run and destroyed for y
// alone, one scan after the other: the values _fc must give to the last bit.
std::vector<double> planned_alone(std::vector<double> y)
{
    const unsigned n = static_cast<unsigned>(y.size());
    // FFTW_ESTIMATE leaves the array alone while planning; a measuring plan would overwrite the y
    // already stored there. The transform runs in place. REDFT00 needs at least two points, so for
    // n = 1 there is no plan and the result is empty.
    fftw_plan p = fftw_plan_r2r_1d(static_cast<int>(n), y.data(), y.data(), FFTW_REDFT00, FFTW_ESTIMATE);
    if (!p)
        return {};
    fftw_execute(p);
    fftw_destroy_plan(p);
    // Multiplying by the reciprocal can round differently from dividing by the root, as dct1 does.
    // Results of this function are compared exactly, so the form of the scaling matters here.
    const double scale = 1 / std::sqrt(2.0 * n);
    for (double& v : y)
        v *= scale;
    return y;
}

class Special2 : public support::OnlineFiles {
  protected:
    // Runs the functional operation of the word cmd with the typed answers.
    static std::string of(const std::string& cmd, const std::string& input = "")
    {
        return typed(input, [&cmd] { NFunctional::Opr(cmd); });
    }
};

// ------------------------------------------------------------ of...

TEST_F(Special2, RunningIntegral)
{
    // Trapezoids summed from 0 at the first point. Second scan: 0.5 * (0 + 2)/2 = 0.5, then 1.5 *
    // 2 = 3, giving 3.5, then 1 * (2 - 2)/2 = 0, so it stays at 3.5. The empty scan stays in the
    // result as an empty scan.
    files({file_of({scan({0, 1, 2}, {1, 1, 1}), scan({0, 0.5, 2, 3}, {0, 2, 2, -2}), CScan()})});
    EXPECT_EQ(of("fi"), "going to integrate\n-> operate on file 0\n");
    ASSERT_EQ(count(), 2u);
    const COld& r = *D(1);
    EXPECT_EQ(r.yco, CCoord("Int dE S", "meV * 1/meV"));
    EXPECT_EQ(r.lDoc, std::vector<std::string>{"made"});
    EXPECT_EQ(r.VS[0].y, (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(r.VS[1].y, (std::vector<double>{0, 0.5, 3.5, 3.5}));
    EXPECT_EQ(r.VS[1].x.v, D(0)->VS[1].x.v);
    EXPECT_EQ(r.VS[2].size(), 0u);
    // The selection moves from the input to the new file.
    EXPECT_EQ(NOlm::FSel.V, std::vector<unsigned>{1});
}

TEST_F(Special2, RunningIntegralInPlace)
{
    const COld f = file_of({scan({0, 1, 3}, {2, 4, 0})});
    files({f, f});
    // Marked as saved beforehand, so that the check below shows the mark being cleared once the
    // data change.
    NOlm::MOM[0].P()->as_on_disk = true;
    NOlm::overwrite = true;
    EXPECT_EQ(of("fi"), "going to integrate\n-> operate on file 0\n-> operate on file 1\n");
    ASSERT_EQ(count(), 2u);
    for (unsigned k = 0; k < 2; ++k) {
        // 1 * (2 + 4)/2 = 3, then 2 * (4 + 0)/2 = 4 more, giving 7.
        EXPECT_EQ(D(k)->VS[0].y, (std::vector<double>{0, 3, 7})) << k;
        EXPECT_EQ(D(k)->yco.name, "Int dE S");
    }
    EXPECT_FALSE(D(0)->as_on_disk);
    EXPECT_EQ(NOlm::FSel.V, (std::vector<unsigned>{0, 1}));
}

TEST_F(Special2, OtherWordsPrintTheHelpOnly)
{
    files({file_of({scan({0, 1}, {1, 2})})});
    // The whole word must match: "fia" begins like "fi" but gets the help, and neither the files
    // nor the selection change.
    for (const char* cmd : {"f", "fd", "fx", "fia"}) {
        EXPECT_EQ(of(cmd),
                  "Functional operations:\n  ofd  derivative\n  ofi  integral\n  ofac autocorrelation\n")
            << cmd;
        EXPECT_EQ(count(), 1u);
        EXPECT_EQ(NOlm::FSel.V, std::vector<unsigned>{0});
    }
}

TEST_F(Special2, AutocorrelationStopsAtTheFirstFileWithScans)
{
    struct Case {
        std::vector<COld> fs;
        const char* printed;
        unsigned added;
    };
    // In the first case file 0 ends the run before anything is added. In the second, file 0 has no
    // scans and yields one new file, then file 1 with its two points ends the run, so file 2 is
    // never announced.
    const std::vector<Case> cases = {
        {{file_of({scan({0, 1, 2}, {1, 2, 3})}), file_of({})},
         "normalize to ac(0)=1 [n] ? -> operate on file 0\nAC ausser Betrieb\n",
         0},
        {{file_of({}), file_of({scan({0, 1}, {1, 2})}), file_of({})},
         "normalize to ac(0)=1 [n] ? -> operate on file 0\n-> operate on file 1\nAC n<=2\n",
         1},
    };
    for (const Case& c : cases) {
        // The counts expected below hold only when the files of the previous case are gone.
        SetUp();
        files(c.fs);
        EXPECT_EQ(of("fac", "\n"), c.printed);
        ASSERT_EQ(count(), c.fs.size() + c.added);
        if (c.added) {
            // With one file added, the number of inputs is also the index of the new file.
            EXPECT_EQ(D(static_cast<unsigned>(c.fs.size()))->yco, CCoord("ac{S}", "1/meV^2"));
        }
    }
    // Only the prompt, 27 characters long, is compared; this call is made for the answer "y",
    // which must be kept in special2_answers.
    EXPECT_EQ(of("fac", "y\n").substr(0, 27), "normalize to ac(0)=1 [n] ? ");
    EXPECT_TRUE(NFunctional::special2_answers.normed);
}

TEST_F(Special2, AutocorrelationInPlaceRenamesTheFirstFile)
{
    files({file_of({scan({0, 1, 2}, {1, 2, 3})})});
    NOlm::overwrite = true;
    of("fac", "\n");
    ASSERT_EQ(count(), 1u);
    EXPECT_EQ(D(0)->yco, CCoord("ac{S}", "1/meV^2"));
    // The y coordinate is already renamed when the operation stops, but the y values are still the
    // input.
    EXPECT_EQ(D(0)->VS[0].y, (std::vector<double>{1, 2, 3}));
}

// ------------------------------------------------------------ _fc

TEST_F(Special2, CosineTransformOfKnownScans)
{
    const unsigned n = 9, m = 3;
    std::vector<double> x(n), flat(n, 2.5), wave(n);
    for (unsigned j = 0; j < n; ++j) {
        x[j] = 0.1 * j;
        wave[j] = std::cos(pi * m * j / (n - 1));
    }
    files({file_of({scan(x, flat, 7), scan(x, wave, 8), scan({0, 1}, {5, 2}, 9)})});
    EXPECT_EQ(typed("", NSpecial::FourierCosine), "");
    ASSERT_EQ(count(), 2u);
    const COld& r = *D(1);
    EXPECT_EQ(r.lDoc.back(), "y := cosine Fourier transform");
    EXPECT_EQ(r.yco, D(0)->yco);
    EXPECT_EQ(r.xco, D(0)->xco);
    ASSERT_EQ(r.nScan(), 3u);
    // With n = 9 this is sqrt(18), about 4.243: the flat scan gives 40/4.243, about 9.43, at k =
    // 0, and the wave 8/4.243, about 1.89, at k = 3.
    const double s = std::sqrt(2.0 * n);
    for (unsigned k = 0; k < n; ++k) {
        // a constant c: 2c(n-1) at 0, nothing elsewhere
        EXPECT_NEAR(r.VS[0].y[k], k == 0 ? 2 * 2.5 * (n - 1) / s : 0, 1e-12) << k;
        // cos(pi m j/(n-1)): n-1 at m
        EXPECT_NEAR(r.VS[1].y[k], k == m ? (n - 1) / s : 0, 1e-12) << k;
    }
    // two points (a, b): ((a + b)/2, (a - b)/2)
    EXPECT_NEAR(r.VS[2].y[0], 3.5, 1e-15);
    EXPECT_NEAR(r.VS[2].y[1], 1.5, 1e-15);
    for (unsigned j = 0; j < 3; ++j) {
        EXPECT_EQ(r.VS[j].z, D(0)->VS[j].z);
        EXPECT_EQ(r.VS[j].x.v, D(0)->VS[j].x.v);
    }
    // The transform must work on a copy; the input keeps its values.
    EXPECT_EQ(D(0)->VS[0].y, flat);
}

TEST_F(Special2, CosineTransformAgainstItsDefiningSum)
{
    std::mt19937 gen(17);
    std::uniform_real_distribution<double> u(-10, 10);
    std::vector<CScan> scans;
    // The lengths include the smallest that can be transformed, 2, and both even and odd values of
    // n - 1.
    for (unsigned n : {2u, 3u, 5u, 16u, 17u, 100u}) {
        std::vector<double> x(n), y(n);
        for (unsigned i = 0; i < n; ++i) {
            x[i] = i;
            y[i] = u(gen);
        }
        scans.push_back(scan(x, y));
    }
    files({file_of(scans)});
    typed("", NSpecial::FourierCosine);
    ASSERT_EQ(count(), 2u);
    for (unsigned j = 0; j < scans.size(); ++j) {
        const std::vector<double> want = dct1(scans[j].y);
        ASSERT_EQ(D(1)->VS[j].y.size(), want.size());
        for (unsigned k = 0; k < want.size(); ++k)
            EXPECT_NEAR(D(1)->VS[j].y[k], want[k], 1e-10) << "n " << want.size() << " k " << k;
    }
}

// Two files of many scans in several lengths, enough points for the scans
// to be shared out among threads: one plan per length serves every scan of
// it, in both files, and gives what a plan of each scan's own gives; the
// messages come in scan order.
TEST_F(Special2, CosineTransformOnThreadsAsScanByScan)
{
    // Long and short scans are mixed and lengths repeat within a file. Index 4 has one point and
    // is dropped with a message; index 8 has none and is dropped silently.
    const std::vector<unsigned> lengths = {20000, 9999, 4097, 2, 1, 3, 17, 1000, 0, 10001, 20000, 9999};
    std::mt19937 gen(23);
    std::uniform_real_distribution<double> u(-100, 100);
    std::vector<COld> fs;
    for (unsigned f = 0; f < 2; ++f) {
        std::vector<CScan> scans;
        for (unsigned r = 0; r < 3; ++r)
            for (unsigned n : lengths) {
                std::vector<double> x(n), y(n);
                for (unsigned i = 0; i < n; ++i) {
                    x[i] = i;
                    y[i] = u(gen);
                }
                // z records the scan's index in the input, so the output can be matched to its
                // source after scans have been dropped.
                scans.push_back(scan(x, y, scans.size()));
            }
        fs.push_back(file_of(scans));
    }
    files(fs);
    std::string want;
    for (unsigned f = 0; f < 2; ++f)
        for (unsigned r = 0; r < 3; ++r)
            want += "! cosine transform: scan " + std::to_string(r * lengths.size() + 4) + " of file " +
                    std::to_string(f) + " has 1 point, no transform\n";
    EXPECT_EQ(typed("", NSpecial::FourierCosine), want);
    ASSERT_EQ(count(), 4u);
    for (unsigned f = 0; f < 2; ++f) {
        const COld& in = *D(f);
        const COld& out = *D(2 + f);
        // Advances only for scans of two or more points, so it trails the input index after each
        // dropped scan. 30 of the 36 scans per file remain, and the check after the loop rules out
        // extra ones.
        unsigned j = 0; // the scan of out
        for (const CScan& s : in.VS) {
            if (s.size() < 2)
                continue;
            ASSERT_LT(j, out.nScan());
            EXPECT_EQ(out.VS[j].z, s.z) << f;
            EXPECT_EQ(out.VS[j].y, planned_alone(s.y)) << "file " << f << " scan " << s.z[0];
            ++j;
        }
        EXPECT_EQ(j, out.nScan());
    }
}

TEST_F(Special2, CosineTransformRefusals)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const COld good = file_of({scan({0, 1}, {1, 1})});
    struct Case {
        COld f;
        const char* printed;
        unsigned scans; // of the transformed file; 0 when none is added
    };
    // Empty scans vanish silently and one-point scans with a message, while a single NaN or
    // infinity refuses the whole file, including its finite scans.
    const std::vector<Case> cases = {
        {file_of({CScan(), scan({0, 1}, {1, 2}), CScan()}), "", 1},
        {file_of({CScan()}), "no data point left\n", 0},
        {file_of({}), "no data point left\n", 0},
        {file_of({scan({0}, {4}), scan({0, 1, 2}, {1, 2, 3})}),
         "! cosine transform: scan 0 of file 0 has 1 point, no transform\n", 1},
        {file_of({scan({0}, {4})}),
         "! cosine transform: scan 0 of file 0 has 1 point, no transform\nno data point left\n", 0},
        {file_of({scan({0, 1}, {1, 2}), scan({0, 1}, {nan, 2})}),
         "! cosine transform: file 0 holds y values that are not finite\n", 0},
        {file_of({scan({0, 1}, {inf, 2})}), "! cosine transform: file 0 holds y values that are not finite\n",
         0},
    };
    for (const Case& c : cases) {
        SetUp();
        // The good file comes second to show that a refusal of file 0 does not stop the run.
        files({c.f, good});
        // Results are still appended as new files, which the count below confirms.
        NOlm::overwrite = true; // not looked at
        EXPECT_EQ(typed("", NSpecial::FourierCosine), c.printed);
        const unsigned added = c.scans ? 2 : 1;
        ASSERT_EQ(count(), 2u + added) << c.printed;
        if (c.scans) {
            EXPECT_EQ(D(2)->nScan(), c.scans) << c.printed;
        }
        // The good file's result is last: (1 + 1)/2 = 1 and (1 - 1)/2 = 0. The scale 1/sqrt(4) is
        // exactly 0.5, so exact comparison works.
        EXPECT_EQ(D(count() - 1)->VS[0].y, (std::vector<double>{1, 0}));
        EXPECT_EQ(NOlm::FSel.n(), added);
        // The new files become the selection, and the inputs are kept as the previous one, even
        // when file 0 was refused.
        EXPECT_EQ(NOlm::FSelOld.V, (std::vector<unsigned>{0, 1}));
    }
}

} // namespace
