/*
 * Converts text between UTF-8 and a numbered Windows code page for the tests, using the Windows
 * conversion API on Windows and iconv elsewhere. toCodePage converts a whole string and throws
 * where the text can't be read or has a character the page lacks. fromCodePage converts a single
 * byte and returns false where the page gives that byte no character.
 */
#include "tests/support/code_page.h"

#include <stdexcept>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace wright::testing {

#ifdef _WIN32

std::string toCodePage(const std::string& utf8, int page) {
    // Called with no buffer, this only measures the UTF-16 length; MB_ERR_INVALID_CHARS makes
    // malformed UTF-8 return 0.
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                        nullptr, 0);
    // Empty input gives n == 0 and passes, so it returns an empty string.
    if (n <= 0 && !utf8.empty()) throw std::runtime_error("not UTF-8: " + utf8);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    BOOL lost = FALSE;
    const auto codePage = static_cast<UINT>(page);
    // WC_NO_BEST_FIT_CHARS with the lost flag marks a character the page lacks instead of putting
    // a similar character in its place; either case throws below.
    const int m = ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), n, nullptr, 0, nullptr, &lost);
    std::string out(static_cast<std::size_t>(m > 0 ? m : 0), '\0');
    if (m > 0) ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), n, out.data(), m, nullptr, &lost);
    if (lost || (m <= 0 && n > 0))
        throw std::runtime_error("not in code page " + std::to_string(page) + ": " + utf8);
    return out;
}

bool fromCodePage(char byte, int page, std::string& utf8) {
    wchar_t wide[2] = {};
    // One byte gives at most two UTF-16 units; with MB_ERR_INVALID_CHARS, a byte the page leaves
    // unassigned fails here.
    const int n = ::MultiByteToWideChar(static_cast<UINT>(page), MB_ERR_INVALID_CHARS, &byte, 1, wide, 2);
    if (n <= 0) return false;
    char out[8] = {};
    const int m = ::WideCharToMultiByte(CP_UTF8, 0, wide, n, out, sizeof out, nullptr, nullptr);
    if (m <= 0) return false;
    utf8.assign(out, static_cast<std::size_t>(m));
    return true;
}

#else

namespace {

// One conversion through iconv; false where a character has no place in `to`.
bool convert(const char* to, const char* from, const std::string& in, std::string& out) {
    const iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("no converter from ") + from + " to " + to);
    // Four output bytes per input byte, plus four, covers the largest growth, since a UTF-8
    // character takes at most 4 bytes.
    out.assign(in.size() * 4 + 4, '\0');
    char* source = const_cast<char*>(in.data());
    char* target = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    const std::size_t done = ::iconv(cd, &source, &inLeft, &target, &outLeft);
    ::iconv_close(cd);
    // iconv returns -1 for a character that has no place in the target and for malformed input;
    // both count as false.
    if (done == static_cast<std::size_t>(-1)) return false;
    // outLeft is the unused tail of the buffer, so trimming it leaves just the converted bytes.
    out.resize(out.size() - outLeft);
    return true;
}

}  // namespace

std::string toCodePage(const std::string& utf8, int page) {
    std::string out;
    // The page number becomes an iconv encoding name: 1252 gives "CP1252".
    if (!convert(("CP" + std::to_string(page)).c_str(), "UTF-8", utf8, out))
        throw std::runtime_error("not in code page " + std::to_string(page) + ": " + utf8);
    return out;
}

bool fromCodePage(char byte, int page, std::string& utf8) {
    return convert("UTF-8", ("CP" + std::to_string(page)).c_str(), std::string(1, byte), utf8);
}

#endif

}  // namespace wright::testing
