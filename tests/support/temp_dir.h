#pragma once
// Files for a test: a fresh directory removed at the end, and whole-file
// reads and writes of bytes.

#include <QTemporaryDir>

#include <filesystem>
#include <string>

namespace wright::testing {

class TempDir {
public:
    TempDir();
    std::string path() const;
    std::string file(const std::string& name) const;

private:
    QTemporaryDir dir_;
};

// A UTF-8 path as std::filesystem takes it on every system (a std::string
// alone is read in the system's own code page on Windows).
std::filesystem::path utf8Path(const std::string& path);

std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);

}  // namespace wright::testing
