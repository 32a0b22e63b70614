#pragma once
// The whole of a file in one read: the full-size archives are 22 MB, mostly
// holes, and are compared whole after every refused or undone save.

#include "tests/support/temp_dir.h"

#include <string>

namespace wright::arcwright::testing {

// The path is UTF-8 on every system.
inline std::string fileBytes(const std::string& path) {
    return wright::testing::readBytes(path);
}

}  // namespace wright::arcwright::testing
