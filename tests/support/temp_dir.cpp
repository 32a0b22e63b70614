#include "tests/support/temp_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace wright::testing {
namespace {

namespace fs = std::filesystem;

// The folder and all below it, by their bytes: each folder is made
// writable and searchable by its owner first, as a test may have left one
// read-only to see a refusal. Links are removed, never followed.
void removeTree(const fs::path& path) {
    std::error_code error;
    if (fs::is_directory(fs::symlink_status(path, error))) {
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
        std::vector<fs::path> entries;
        for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
            entries.push_back(it->path());
        for (const fs::path& entry : entries) removeTree(entry);
    }
    fs::remove(path, error);
}

}  // namespace

std::filesystem::path utf8Path(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

#ifdef _WIN32
// Windows has no mkdtemp: a random name after the program's, made only where
// nothing is.
TempDir::TempDir() {
    wchar_t module[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, module, MAX_PATH);
    const std::wstring program = fs::path(module).stem().wstring();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path folder = fs::temp_directory_path() / (program + L"-" + std::to_wstring(random()));
        std::error_code error;
        if (fs::create_directory(folder, error)) {
            const std::u8string name = folder.generic_u8string();
            path_.assign(name.begin(), name.end());
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}
#else
TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / (std::string(program_invocation_short_name) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder " + pattern + ": " + std::strerror(errno));
    path_ = pattern;
}
#endif

TempDir::~TempDir() {
    removeTree(utf8Path(path_));
}

std::string TempDir::file(const std::string& name) const {
    return path_ + "/" + name;
}

std::string readBytes(const std::string& path) {
    // One read of the whole file: the map archives are 22 MB.
    std::ifstream in(utf8Path(path), std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!in || in.peek() != std::ifstream::traits_type::eof()) throw std::runtime_error("cannot read " + path + " whole");
    return bytes;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(utf8Path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace wright::testing
