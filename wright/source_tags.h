#pragma once
// The tags and game variables a translation must keep from its source. A
// record's <0xFB=n> (with its argument) and <0xFE> drive the game, and its
// variables ("%", "_" and "=" runs) are filled in by it; a name's "%"
// variables too. A translator may move them, not lose or add one. The line
// and page tags <0xFC>, <0xFD> and <0xFF> may differ: a translation reflows.

#include "wright/game_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wright::cli {

// The runs of a text that its translation must keep, in order, each as the
// display writes it ("<0xFB=64>" for "<0xFB=$40>").
std::vector<std::string> keptRuns(std::string_view text, TextKind kind);

// Why a translation does not keep the runs of its source, in any order:
// "the translation lacks <0xFB=64> of its source", "the translation adds
// %name, which its source lacks", or both; nothing when it keeps them all.
std::optional<std::string> keptRunsChange(std::string_view source, std::string_view translation, TextKind kind);

// Weblate's placeholders flag for a template entry of this kind: every tag
// of the notation and the variables for a record, the "%" variables for a
// name, so a translation tool warns when one is lost.
std::string placeholdersFlag(TextKind kind);

}  // namespace wright::cli
