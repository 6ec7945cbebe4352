// Fuzz target: the expression parser and evaluator.
//
// The input is one expression. It is parsed into a tree that holds another
// expression; a failed parse must leave that tree alone. A parsed tree is
// evaluated over a small fixed registry (data files with and without scans
// and points, curve files that refer to each other) in data and curve mode,
// per point and over whole scans; the two ways must agree, and so must a
// copy of the tree.
#include <string>

#include "../support/expr_check.h"
#include "fuzz_support.h"
#include "olm.h"
#include "rng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SetUpOnce();
    fuzz::Silence quiet;
    if (NOlm::MOM.size() != support::kExprFiles) {
        fuzz::ResetRegistry();
        support::MakeExprFiles();
    }
    NRNG::init(); // the same random numbers in every run
    const std::string text(reinterpret_cast<const char*>(data), size);

    support::ParseAndCheck(text, [](const std::string& what) { fuzz::Fail(what); });
    return 0;
}
