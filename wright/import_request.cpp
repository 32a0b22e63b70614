/*
 * Builds the request an import works from. It reads the translated catalogue, refuses a catalogue
 * of another kind, lets the catalogue's language choose the letter view when --letters is absent,
 * and composes and, with --typography ascii, folds every translation. The other functions work on
 * the request it returns, or on its entries. Per-entry checks add to lists of problems and
 * warnings: refuseImport turns the problems into one refusal, and printWarnings prints the
 * warnings. typographyLine and tallyLine give the closing summary.
 */
#include "wright/import_request.h"

#include "wright/cli.h"
#include "wright/source_tags.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

namespace wright::cli {

namespace {

// A catalogue none of whose live contexts is of `kind` is refused whole,
// rather than entry by entry: it names the kind it is when it is one.
void refuseOtherKind(const ImportRequest& request, const CatalogueKind& kind) {
    // Obsolete entries are ignored. A catalogue with no live entry passes, and one live context of
    // `kind` lets the whole catalogue through.
    std::vector<const po::Entry*> live;
    for (const po::Entry& entry : request.entries)
        if (!entry.obsolete) live.push_back(&entry);
    if (live.empty()) return;
    for (const po::Entry* entry : live)
        if (kind.placeOf(entry->context)) return;
    const std::string first = live.front()->context;
    std::string message = request.catalogueName + ": import refused, nothing was written: not a catalogue of " +
                          kind.contents + ": ";
    // Another known kind is named only when it accepts the first context and every live context. A
    // mixed catalogue gets the general message with the count of its contexts.
    for (const CatalogueKind* other : {&kMapsCatalogue, &kMonstersCatalogue, &kQuestsCatalogue}) {
        if (other == &kind || !other->placeOf(first)) continue;
        const bool all = std::all_of(live.begin(), live.end(),
                                     [other](const po::Entry* e) { return other->placeOf(e->context).has_value(); });
        if (!all) continue;
        throw Refused(message + "its contexts (\"" + first + "\"...) are those of " + other->contents +
                      "; import it with 'wright " + other->command + " import'.");
    }
    throw Refused(message + "none of its " + counted(live.size(), "context", "contexts") +
                  " is of that kind (the first is \"" + first + "\").");
}

// The catalogue of an import, or Refused in one line when it is not one: a
// game file or a folder given in its place, which is most often the two
// arguments swapped; the parse errors of a damaged one are listed as every
// list of problems is.
po::Catalogue readTranslations(const ImportRequest& request, const CatalogueKind& kind) {
    const std::string& name = request.catalogueName;
    // The hint that the arguments may be swapped is added only when the target itself looks like a
    // catalogue.
    const auto swapped = [&](const std::string& notOne) {
        if (!po::looksLikeCatalogue(request.target)) return notOne;
        return notOne + "; " + request.target + " is one: are the arguments swapped? Try 'wright " + kind.command +
               " import " + name + " " + request.target + "'.";
    };
    std::error_code error;
    // A folder is refused before reading. The error_code overload means a path that cannot be
    // examined falls through to readCatalogueFile, which gives its own reason.
    if (std::filesystem::is_directory(name, error)) throw Refused(swapped(name + ": is a folder, not a file"));
    try {
        return po::readCatalogueFile(name);
    } catch (const po::NotACatalogue& notOne) {
        throw Refused(swapped(notOne.what()));
    } catch (const po::PoError& damaged) {
        throw Refused(listing(damaged.heading(), damaged.problems()));
    }
}

}  // namespace

// When none of "_-@." occurs, find_first_of gives npos and substr keeps the whole string.
// Examples: "ru_RU" gives "ru", which is Russian; "bg.UTF-8" gives "bg"; "uk" and "" give nothing.
// The match is case-sensitive, so "RU" gives nothing.
std::optional<Letters> lettersOfLanguage(const std::string& language) {
    // The language's code without its country or variant: "ru_RU", "ru-RU",
    // "ru@petr1708", "ru.UTF-8".
    const std::string code = language.substr(0, language.find_first_of("_-@."));
    // The languages whose whole alphabet the game's Cyrillic table holds.
    for (const char* cyrillic : {"ru", "bg"})
        if (code == cyrillic) return Letters::Russian;
    return std::nullopt;
}

// refuseOtherKind runs before the language note, so a refused catalogue prints no note. A
// --letters given by the user always wins over the language.
ImportRequest importRequest(const Options& options, const std::string& targetName, const CatalogueKind& kind,
                            std::ostream& err) {
    expectArguments(options, 2, targetName + " and the translated PO file");
    ImportRequest request;
    request.target = options.arguments[0];
    request.catalogueName = options.arguments[1];
    request.letters = lettersOption(options);
    request.sourceLetters = sourceLettersOption(options);
    request.dryRun = options.has("dry-run");
    request.typography = typographyOption(options);
    request.allowTagChanges = options.has("allow-tag-changes");
    po::Catalogue catalogue = readTranslations(request, kind);
    request.entries = std::move(catalogue.entries);
    refuseOtherKind(request, kind);
    if (!options.value("letters")) {
        if (const std::optional<Letters> letters = lettersOfLanguage(catalogue.language)) {
            request.letters = *letters;
            err << request.catalogueName << ": the catalogue's language is " << catalogue.language
                << ": its translations are read with --letters " << lettersName(*letters) << ".\n";
        }
    }
    // Untranslated entries are left untouched. Composition runs before folding, so a letter
    // written with a separate accent is folded as one letter. Example: Е followed by a combining
    // diaeresis composes to Ё, which folding then turns into Е. request.folded adds up over all
    // entries.
    for (po::Entry& entry : request.entries) {
        if (!isTranslated(entry)) continue;
        entry.translation = composed(entry.translation);
        if (request.typography) entry.translation = foldTypography(entry.translation, request.folded);
    }
    return request;
}

// A fuzzy entry counts as fuzzy only when it has a translation. A fuzzy entry with an empty
// translation counts as untranslated.
void countNotTaken(const po::Entry& entry, ImportTally& tally) {
    if (entry.fuzzy && !entry.translation.empty())
        ++tally.fuzzy;
    else
        ++tally.untranslated;
}

bool keepsSourceTags(const ImportRequest& request, const std::string& context, const po::Entry& entry, TextKind kind,
                     std::vector<Problem>& problems, std::vector<std::string>& warnings) {
    // keptRunsChange gives a description only when the translation changes the source's tags or
    // variables.
    const std::optional<std::string> change = keptRunsChange(entry.source, entry.translation, kind);
    if (!change) return true;
    if (request.allowTagChanges) {
        warnings.push_back(context + ": " + *change + "; taken with --allow-tag-changes.");
        return true;
    }
    problems.push_back({context, *change + " (--allow-tag-changes takes it if the change is meant)"});
    return false;
}

void printWarnings(std::ostream& err, const std::string& catalogueName, const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) err << catalogueName << ": warning: " << warning << "\n";
}

// The count of replaced characters is always given, even when it is 0. The removed no-break spaces
// are mentioned only when there are any.
std::optional<std::string> typographyLine(const ImportRequest& request) {
    if (!request.typography) return std::nullopt;
    std::string line = request.catalogueName + ": --typography ascii replaced " +
                       counted(request.folded.replaced, "character", "characters") + " by the game's nearest letters";
    if (request.folded.removed > 0)
        line += " and removed " +
                counted(request.folded.removed, "no-break space", "no-break spaces") + " of French typography";
    return line + ".";
}

Encoded storedName(const std::string& translation, const std::string& source, Letters letters,
                   std::size_t longest) {
    // Checks run in this order: line break, alphabet (where characters the source shows are
    // allowed), encoding, length, round trip. The first two failures return no bytes. A length or
    // round-trip failure keeps the bytes and sets the problem. Example: a field of 8 and a
    // translation that types to 10 bytes gives "the translation has 10 characters; the field holds
    // 8".
    if (translation.find('\n') != std::string::npos) return {{}, "a name cannot hold a line break"};
    if (std::optional<std::string> outside = outsideAlphabet(translation, letters, TextKind::Name, source))
        return {{}, outside};
    Encoded typed = typedName(translation, letters);
    if (!typed.ok()) return typed;
    if (typed.bytes.size() > longest) {
        typed.problem = "the translation has " + std::to_string(typed.bytes.size()) + " characters; the field holds " +
                        std::to_string(longest);
        return typed;
    }
    // The bytes shown back through the same view must be the translation.
    const std::string back = showName(typed.bytes, letters);
    if (back != translation) typed.problem = "the name would not come back as written: it would read \"" + back + "\"";
    return typed;
}

std::string staleSource(const std::string& shown) {
    return "the source text no longer matches the file, which holds \"" + shown + "\"";
}

// Each problem becomes a "context: reason" line, and refusal formats the list. The function always
// throws.
void refuseImport(const std::string& catalogueName, const std::vector<Problem>& problems) {
    std::vector<std::string> lines;
    lines.reserve(problems.size());
    for (const Problem& problem : problems) lines.push_back(problem.context + ": " + problem.reason);
    throw Refused(refusal(catalogueName + ": import refused, nothing was written", lines));
}

// Each of the two trailing phrases comes in the grammatical number of its own count. The
// already-translated and untranslated counts are given as bare numbers, and fuzzy is left out when
// it is zero.
std::string tallyLine(const std::string& fileName, const ImportTally& tally, bool dryRun, const std::string& one,
                      const std::string& many) {
    const auto leftAsItWas = [](std::size_t count) { return inNumber(count, " left as it was", " left as they were"); };
    std::string line = fileName + ": " + (dryRun ? "dry run, nothing written: " : "") +
                       counted(tally.written, one, many) + (dryRun ? " would be written" : " written") + ", " +
                       std::to_string(tally.unchanged) + " already translated, " +
                       std::to_string(tally.untranslated) + " untranslated" + leftAsItWas(tally.untranslated);
    if (tally.fuzzy > 0) line += ", " + std::to_string(tally.fuzzy) + " fuzzy" + leftAsItWas(tally.fuzzy);
    return line + ".";
}

}  // namespace wright::cli
