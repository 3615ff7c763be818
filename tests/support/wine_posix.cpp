/*
 * A POSIX build does not run under Wine, so the answer is fixed.
 */
#include "support/wine.h"

namespace ncferry::testing {

bool RunsUnderWine() { return false; }

}  // namespace ncferry::testing
