#pragma once
// Tests run as root in CI, where the file permission bits would not stop a
// write. Every test program's main drops the override capabilities from its
// effective set, so a test can make a file or folder read-only and see the
// refusal a user would see.

namespace wright::testing {

void obeyFilePermissions();

}  // namespace wright::testing
