/*
 * Defines the three catalogue kinds and the index that checks whether a catalogue's entries are
 * all used. Each kind pairs a command name and a description with a function that pulls the place,
 * a file or a region, out of a context. An EntryIndex is built once from a catalogue's entries.
 * claim is then called for each context found in the game's files. reportLeftovers runs last: it
 * turns repeated contexts and unclaimed translated entries into problems, and counts unclaimed
 * untranslated ones as warnings, one for each place.
 */
#include "wright/catalogue.h"

#include "wright/cli.h"

#include <regex>

namespace wright::cli {
namespace {

// The part of a context before its last match group, when the whole matches.
std::optional<std::string> placeMatching(const std::string& context, const std::regex& form) {
    std::smatch match;
    if (!std::regex_match(context, match, form)) return std::nullopt;
    // Group 1 is the place: "region 5 (Dwynnen), location 12" gives "region 5 (Dwynnen)". A
    // context that does not match as a whole gives nothing.
    return match.str(1);
}

std::optional<std::string> mapsPlace(const std::string& context) {
    static const std::regex form(R"((region [0-9]+ \(.*\)), location [0-9]+)");
    return placeMatching(context, form);
}

std::optional<std::string> monstersPlace(const std::string& context) {
    static const std::regex form(R"(monster [0-9]+)");
    if (!std::regex_match(context, form)) return std::nullopt;
    // Every monster context names the same file, so all unclaimed monster entries share one
    // warning line.
    return std::string("MONSTER.BSA");
}

std::optional<std::string> questsPlace(const std::string& context) {
    // The greedy group stops only before the final " record N": "QUEST001.QRC record 3" gives
    // "QUEST001.QRC".
    static const std::regex form(R"((.+) record [0-9]+)");
    return placeMatching(context, form);
}

}  // namespace

const CatalogueKind kMapsCatalogue{"maps", "MAPS.BSA location names", mapsPlace};
const CatalogueKind kMonstersCatalogue{"monsters", "MONSTER.BSA monster names", monstersPlace};
const CatalogueKind kQuestsCatalogue{"quests", "quest records", questsPlace};

EntryIndex::EntryIndex(const std::vector<po::Entry>& entries) {
    for (const po::Entry& entry : entries) {
        if (entry.obsolete) continue;
        // The first entry of a context wins. The index keeps pointers into `entries`, so that
        // vector must outlive it and must not reallocate. Three copies of a context leave two
        // names in repeated_, and so two problems.
        if (!byContext_.emplace(entry.context, &entry).second) {
            repeated_.push_back(entry.context);
            continue;
        }
        // claimed_ gets exactly the keys of byContext_, which is why reportLeftovers can use at()
        // without a miss.
        claimed_[entry.context] = false;
    }
}

const po::Entry* EntryIndex::claim(const std::string& context) {
    const auto it = byContext_.find(context);
    if (it == byContext_.end()) return nullptr;
    // Claiming twice changes nothing. An unknown context returns null and marks nothing.
    claimed_[context] = true;
    return it->second;
}

void EntryIndex::reportLeftovers(const std::string& fileName, const CatalogueKind& kind,
                                 std::vector<Problem>& problems, std::vector<std::string>& warnings) const {
    for (const std::string& context : repeated_)
        problems.push_back({context, "the catalogue holds this context more than once"});
    std::map<std::string, std::size_t> untranslatedByPlace;
    for (const auto& [context, taken] : claimed_) {
        if (taken) continue;
        if (isTranslated(*byContext_.at(context))) {
            problems.push_back({context, "this context matches nothing in " + fileName});
        } else {
            // A context not in this kind's form is counted under the whole context, in place of a
            // file or region.
            ++untranslatedByPlace[kind.placeOf(context).value_or(context)];
        }
    }
    // The map is ordered, so the warnings come out sorted by place.
    for (const auto& [place, count] : untranslatedByPlace)
        warnings.push_back(counted(count, "untranslated entry", "untranslated entries") + " of " + place + " " +
                           inNumber(count, "matches", "match") + " nothing in " + fileName + ": left aside.");
}

}  // namespace wright::cli
