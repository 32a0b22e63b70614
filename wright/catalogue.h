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

namespace wright::cli {

// What every import starts from: the game's file (or folder), the translated
// catalogue read whole, and the options. Every translation is composed to NFC
// (a letter and a separate accent are one letter), and with --typography
// ascii its typographic characters are folded. Throws UsageError for other
// than two arguments.
struct ImportRequest {
    std::string target;
    std::string catalogueName;
    Letters letters = Letters::French;        // the translations' view
    Letters sourceLetters = Letters::French;  // the view of the sources, what the files hold now
    bool dryRun = false;
    bool typography = false;
    bool allowTagChanges = false;  // a translation may lose or add tags and variables, with a warning
    TypographyCount folded;        // typographic characters replaced and removed in the translated entries
    std::vector<po::Entry> entries;
};
// Refused in one line when the catalogue is not one (a game file given in
// its place, the arguments swapped), and when not one live entry's context
// is of `kind`: the catalogue of another kind of file, which is named when
// it is one of ours. The parse errors of a damaged catalogue are listed as
// every list of problems is. Without --letters, the catalogue's language
// chooses the translations' view, which a line on `err` then says.
ImportRequest importRequest(const Options& options, const std::string& targetName, const CatalogueKind& kind,
                            std::ostream& err);

// The letter view of a catalogue's language ("ru", "ru_RU", "bg"): russian
// for the languages the game's Cyrillic table writes; nothing for the others.
std::optional<Letters> lettersOfLanguage(const std::string& language);

// Prints each warning of an import on `err`, after the catalogue's name.
void printWarnings(std::ostream& err, const std::string& catalogueName, const std::vector<std::string>& warnings);

// The bytes a translated name is stored as, in a field that holds `longest`
// typed characters; or why it cannot be: a line break, a character outside
// the view's alphabet (and not shown by its `source`) or code page, too many
// characters, or bytes that would not show back as the translation.
Encoded storedName(const std::string& translation, const std::string& source, Letters letters,
                   std::size_t longest);

// Whether the entry's translation keeps the tags and variables of its source
// (see wright/source_tags.h). When not, a problem, or with
// --allow-tag-changes a warning; true when the entry may be written.
bool keepsSourceTags(const ImportRequest& request, const std::string& context, const po::Entry& entry, TextKind kind,
                     std::vector<Problem>& problems, std::vector<std::string>& warnings);

// "maps.po: --typography ascii replaced 3 characters ..." when the option was
// given, with the no-break spaces it removed; nothing otherwise.
std::optional<std::string> typographyLine(const ImportRequest& request);

// The problem of an entry whose source is not what the file now holds.
std::string staleSource(const std::string& shown);

// Throws Refused listing the problems (as every list of problems is: the
// first ones, and the count of the rest), each with its context: the import
// wrote nothing.
[[noreturn]] void refuseImport(const std::string& catalogueName, const std::vector<Problem>& problems);

// "MAPS.BSA: 12 names written, 3 already translated, 240 untranslated left
// as they were." (or "would be written" for a dry run), with the counted
// noun (`one` or `many`) and the end in the number each count takes; the
// fuzzy entries after them when there are any ("3 fuzzy left as they were").
std::string tallyLine(const std::string& fileName, const ImportTally& tally, bool dryRun, const std::string& one,
                      const std::string& many);

}  // namespace wright::cli
