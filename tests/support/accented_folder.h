#pragma once
// A folder named as a French or Russian translator's home folder may be:
// accented and Cyrillic letters and a space. A path through it shows whether a
// message keeps the file system's text (UTF-8) as it is, or takes it for the
// game's 8-bit text somewhere on the way.

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wright::testing {

inline const std::string kAccentedFolderName = "josé Фёдор";

// Makes the folder inside `parent` and gives its path.
inline std::string makeAccentedFolder(const std::string& parent) {
    const std::string path = parent + "/" + kAccentedFolderName;
    // A UTF-8 path, which a std::string alone would not be on Windows.
    std::filesystem::create_directory(std::u8string(path.begin(), path.end()));
    return path;
}

// Whether the bytes are UTF-8, as the C library's own decoder (not ours)
// judges them: a cut sequence, an overlong form or a surrogate is not.
inline bool isUtf8(std::string_view bytes) {
#ifdef _WIN32
    if (bytes.empty()) return true;
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                 0) > 0;
#else
    const iconv_t decoder = ::iconv_open("UTF-32LE", "UTF-8");
    if (decoder == reinterpret_cast<iconv_t>(-1)) return false;
    std::vector<char> decoded(4 * bytes.size() + 4);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* out = decoded.data();
    std::size_t outLeft = decoded.size();
    const bool whole = ::iconv(decoder, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
    ::iconv_close(decoder);
    return whole;
#endif
}

}  // namespace wright::testing
