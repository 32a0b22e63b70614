#pragma once
// What a tag of the quest text notation looks like from outside: "<0x", then
// what names the control byte, up to the first ">". The letter conversions
// leave a tag alone as a whole; which tags there are, how each is spelled and
// what it stands for is the notation's own business (questwright/record_text).

#include <cstddef>
#include <optional>
#include <string_view>

namespace wright {

inline constexpr std::string_view kTagOpening = "<0x";
inline constexpr char kTagClosing = '>';

// Whether a tag opens at `at`.
constexpr bool opensTag(std::string_view text, std::size_t at) {
    return at < text.size() && text.substr(at, kTagOpening.size()) == kTagOpening;
}

// Where the ">" that closes a tag opened at `at` stands, or nothing when no
// ">" follows.
constexpr std::optional<std::size_t> tagClosing(std::string_view text, std::size_t at) {
    const std::size_t close = text.find(kTagClosing, at + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return close;
}

// One past the end of a tag opened at `at`: its ">", or the text's end when
// no ">" follows (an unclosed tag runs to the end).
constexpr std::size_t tagEnd(std::string_view text, std::size_t at) {
    const std::optional<std::size_t> close = tagClosing(text, at);
    return close ? *close + 1 : text.size();
}

}  // namespace wright
