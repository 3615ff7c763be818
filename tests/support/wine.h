// Whether this test program runs under Wine rather than on Windows or Linux itself, for the
// few checks Wine's emulation cannot pass.
#pragma once

namespace ncferry::testing {

bool RunsUnderWine();

}  // namespace ncferry::testing
