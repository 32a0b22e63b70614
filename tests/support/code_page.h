#pragma once
// Text in a Windows code page and back through the system's own converter
// (the C library's iconv on Linux, MultiByteToWideChar and
// WideCharToMultiByte on Windows): an oracle that shares nothing with the
// project's own tables.

#include <string>

namespace wright::testing {

// UTF-8 text as the bytes of code page `page` (1251, 1252); throws
// std::runtime_error where a character has no byte there.
std::string toCodePage(const std::string& utf8, int page);

// One byte of code page `page` as UTF-8 text; false where the page leaves
// the byte unassigned.
bool fromCodePage(char byte, int page, std::string& utf8);

}  // namespace wright::testing
