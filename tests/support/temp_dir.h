#pragma once
// Files for a test or a benchmark: a fresh folder removed at the end, and
// whole-file reads and writes of bytes. No Qt: the suites of the cores use it.

#include <filesystem>
#include <string>

namespace wright::testing {

// A folder of its own under the system's temporary folder ($TMPDIR, or
// /tmp), named after the program. Everything in it goes with it, whatever
// the names' bytes (a name that is not UTF-8 too) and whatever folder a test
// left read-only.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const;

private:
    std::string path_;
};

// A UTF-8 path as std::filesystem takes it on every system (a std::string
// alone is read in the system's own code page on Windows).
std::filesystem::path utf8Path(const std::string& path);

std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);

}  // namespace wright::testing
