#pragma once
// The translation tools some tests run beside our own code (gettext's
// msgfmt, msggrep, msginit, msgmerge, msgconv; translate-toolkit's pofilter).
// The scripts install them with the build's packages (scripts/setup.sh), so a
// test that needs one fails naming it: it never passes without its check.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace wright::testing {

inline ::testing::AssertionResult toolInstalled(const std::string& tool) {
    if (std::system(("command -v '" + tool + "' >/dev/null 2>&1").c_str()) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << tool
                                         << " is not installed; ./scripts/test installs it with the packages of "
                                            "scripts/setup.sh (gettext, translate-toolkit)";
}

}  // namespace wright::testing
