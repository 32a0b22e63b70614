#pragma once
// Game text as the catalogues carry it, through the letter views of
// common/letter_views.h: what an import checks and folds of a translation
// before it becomes game bytes.

#include "common/letter_views.h"

#include <optional>
#include <string>
#include <string_view>

namespace wright::cli {

// Unicode normalisation form C: a letter written with a separate accent
// becomes the one letter. Text that is not UTF-8 comes back as it is, for
// fromUtf8 to name.
std::string composed(std::string_view utf8);

// What CAT tools and word processors put in on their own, replaced by the
// game's nearest letters: ' for the curly single quotes, " for the curly
// double quotes and the guillemets, ... for the ellipsis, - for the dashes, a
// space for the no-break spaces, Е and е for Ё and ё (the game's Cyrillic
// has no Ё). The no-break spaces of French typography, inside guillemets and
// before ; : ! and ?, are removed instead: the game's text is written the
// English way, "Nord" and "Allez!". `count` is raised by what was replaced
// and removed. Text that is not UTF-8 comes back as it is.
struct TypographyCount {
    std::size_t replaced = 0;
    std::size_t removed = 0;
};
std::string foldTypography(std::string_view utf8, TypographyCount& count);

// The game shows only what its font holds: each view has an alphabet.
//   french   printable ASCII but the twelve game codes, and the twelve letters;
//   russian  printable ASCII but the codes of the Cyrillic table, and the 64
//            Cyrillic letters; the runs the converter leaves alone ("<0x" to
//            ">", "%" and a variable name, in records "_" and "=" too) are
//            taken as they are;
//   none     every byte.
// A record's text may also hold its tags and line breaks.
enum class TextKind { Name, Record };
// The first character outside the view's alphabet, named with its place and
// what to do instead; nothing when every character is in it. A character
// that `source`, the entry's source text, shows is taken too: the game's file
// already holds it there (a capital É of the original), unless it is one of
// the view's game codes, which the game would show as another letter.
std::optional<std::string> outsideAlphabet(std::string_view utf8, Letters letters, TextKind kind,
                                           std::string_view source = {});

}  // namespace wright::cli
