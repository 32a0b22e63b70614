#pragma once
// What every import shares: the translated catalogue indexed by context, the
// list of problems found while checking it, and the rule for what counts as
// a translation.

#include "po/po_file.h"
#include "wright/game_text.h"
#include "wright/options.h"

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wright::cli {

// One reason an import was refused, with the context of its entry (or the
// file's name when no entry is to blame).
struct Problem {
    std::string context;
    std::string reason;
};

// An entry is taken only when it has a translation and is not fuzzy; an
// untranslated or fuzzy entry leaves its field as it is.
inline bool isTranslated(const po::Entry& entry) {
    return !entry.fuzzy && !entry.obsolete && !entry.translation.empty();
}

// A kind of catalogue the commands write, told apart by the form of its
// contexts. `placeOf` gives the file or region a context of this kind names
// ("QUEST001.QRC", "region 5 (Dwynnen)"), or nothing when the context is of
// another form.
struct CatalogueKind {
    const char* command;   // "maps"
    const char* contents;  // "MAPS.BSA location names"
    std::optional<std::string> (*placeOf)(const std::string& context);
};
extern const CatalogueKind kMapsCatalogue;
extern const CatalogueKind kMonstersCatalogue;
extern const CatalogueKind kQuestsCatalogue;

// The live entries of a catalogue by context. Every entry must be claimed by
// a place in the game's files: those left over are problems.
class EntryIndex {
public:
    explicit EntryIndex(const std::vector<po::Entry>& entries);

    // The entry for a context, or null; the entry counts as claimed.
    const po::Entry* claim(const std::string& context);
    // Entries of the same context twice, and translated entries nothing
    // claimed, as problems. Untranslated ones that nothing claimed write
    // nothing, so they are only warned about, one line for each file or
    // region they name (a working copy that lacks a quest of the originals).
    void reportLeftovers(const std::string& fileName, const CatalogueKind& kind, std::vector<Problem>& problems,
                         std::vector<std::string>& warnings) const;

private:
    std::map<std::string, const po::Entry*> byContext_;
    std::map<std::string, bool> claimed_;
    std::vector<std::string> repeated_;
};

// What an import did or would do, for the summary line.
struct ImportTally {
    std::size_t written = 0;       // fields (or records) that receive new bytes
    std::size_t unchanged = 0;     // translated, and the file already holds it
    std::size_t untranslated = 0;  // empty: left as they are
    std::size_t fuzzy = 0;         // fuzzy: left as they are until a translator confirms them
};

// Counts an entry that is not taken (untranslated or fuzzy) in the tally.
void countNotTaken(const po::Entry& entry, ImportTally& tally);

}  // namespace wright::cli
