// The fixture for tests of the asking routines now lives with the other
// test support (support/input.h); this name is kept for the tests that
// include it from here.
#pragma once

#include "support/input.h"

using support::TypedInput;
