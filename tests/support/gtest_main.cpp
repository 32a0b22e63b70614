// The main of the test programs that hold no Qt (the suites of the cores,
// po/ and wright/): GoogleTest's own, with file permissions obeyed.

#include "tests/support/file_permissions.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wright::testing::obeyFilePermissions();
    return RUN_ALL_TESTS();
}
