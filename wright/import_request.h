#pragma once
// What every import starts from and how it ends: the request (the target,
// the translated catalogue read whole, the options), the checks every entry
// goes through, and the summary or the refusal it prints.

#include "wright/catalogue.h"
#include "wright/game_text.h"
#include "wright/options.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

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
