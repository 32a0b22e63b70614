// wright maps export|import: the location names of MAPS.BSA. A location's
// name lives in three places: the region's MAPNAMES list, its location record
// (MAPPITEM) and, when it has one, its dungeon record (MAPDITEM). The
// catalogue carries the MAPNAMES name; an import writes the translation into
// all three, as the editor's copy and saves do.

#include "wright/archive_import.h"
#include "wright/import_request.h"
#include "wright/cli.h"
#include "wright/source_tags.h"

#include "arcwright/maps_archive.h"
#include "arcwright/region_names.h"
#include "arcwright/region_load.h"
#include "fileio/binary_file.h"

#include <ostream>

namespace wright::cli {
namespace {

// Shown as the subcommand's help by runTextCommand. The context it describes is the one
// locationContext builds, so the two should be changed together.
const char* const kMapsHelp =
    "Usage: wright maps export MAPS.BSA -o FILE.pot [--source-letters L]\n"
    "       wright maps import MAPS.BSA FILE.po [--letters L] [--source-letters L]\n"
    "                          [--typography ascii] [--dry-run]\n"
    "The location names of every region of the map archive.\n\n"
    "export writes a PO template with one entry per named location; its context\n"
    "names the region and the location's index, its comment the byte limit and\n"
    "whether the location has a dungeon.\n"
    "import writes every translated entry into the region's names list, the\n"
    "location record and the dungeon record. Every entry is checked first; when\n"
    "one does not fit, all problems are listed and nothing is written. A name's\n"
    "variables (%name) must be those of its source.\n\n";

// Export writes this context and import looks each location up by it through EntryIndex::claim, so
// both sides must build it the same way. Region 3, location 12 gives "region 3 (" + regionName(3)
// + "), location 12". If regionName's text changed, the entries of older catalogues would no
// longer be claimed and would end up with reportLeftovers.
std::string locationContext(int region, std::size_t index) {
    return "region " + std::to_string(region) + " (" + arcwright::regionName(region) + "), location " +
           std::to_string(index);
}

// One region's names as stored (no letter view); what is damaged is said in
// UTF-8, a name in the translator's letters.
arcwright::RegionLoad loadRegion(arcwright::MapsArchive& archive, int region, Letters letters) {
    // FrenchLetters::Keep leaves every name as its stored bytes, which import compares and writes
    // back. The lambda only shows a name inside a damage message, in the letters passed in.
    return arcwright::loadRegion(
        archive, region, FrenchLetters::Keep, [letters](std::string_view name) { return showName(name, letters); },
        arcwright::LineBreakNames::Taken);
}

// Both kinds of failure become Refused, exit status 1. A file the archive itself rejects is
// reported with its path as not a map archive; a file error keeps its own message.
// refuseFolder(path) runs before anything is opened.
arcwright::MapsArchive openArchive(const std::string& path, Access access) {
    refuseFolder(path);
    try {
        return arcwright::MapsArchive(path, access);
    } catch (const arcwright::ArchiveRejected& why) {
        throw Refused(path + ": not a map archive: " + why.what());
    } catch (const FileError& error) {
        throw Refused(error.what());
    }
}

// The template entry of a region's location name `k`: its field's limit, and
// whether a dungeon and the location record carry the name too.
po::Entry locationEntry(const arcwright::RegionLoad& r, int region, std::size_t k, Letters letters) {
    const std::string& name = r.names.names[k];
    po::Entry entry;
    entry.context = locationContext(region, k);
    entry.source = showName(name, letters);
    // An empty placement line means no dungeon record carries this location's name. The limit told
    // to the translator is the same kLongestTypedName that storedName is given on import.
    entry.extractedComment = std::string(r.placement.lines[k].empty() ? "No dungeon" : "Has a dungeon") +
                             "; a field of " + std::to_string(arcwright::kNameFieldSize) + " bytes: at most " +
                             std::to_string(arcwright::kLongestTypedName) + " characters.";
    entry.flags = {"max-length:" + std::to_string(arcwright::kLongestTypedName)};
    // The placeholders flag is added only when the source holds runs that keptRuns keeps, such as
    // a %name variable, so that keepsSourceTags has something to check on import.
    if (!keptRuns(entry.source, TextKind::Name).empty()) entry.flags.push_back(placeholdersFlag(TextKind::Name));
    entry.reference = po::Reference{"MAPS.BSA/region-" + std::to_string(region), k};
    // A location record whose name already differs from MAPNAMES is pointed out, because an import
    // overwrites it with the translation too.
    if (r.locations.names[k] != name)
        entry.extractedComment +=
            "\nThe location record now names it \"" + showName(r.locations.names[k], letters) + "\".";
    return entry;
}

void exportMaps(const Options& options, Streams io) {
    expectArguments(options, 1, "MAPS.BSA");
    const std::string& path = options.arguments[0];
    const std::string output = outputOption(options);
    const Letters letters = sourceLettersOption(options);
    const std::string sourceLanguage = sourceLanguageOption(options);

    arcwright::MapsArchive archive = openArchive(path, Access::ReadOnly);
    reportRecovery(archive.file(), io);
    std::vector<po::Entry> entries;
    std::vector<Problem> damage;
    try {
        ReadingLock reading(archive.file());
        for (int region = 0; region < arcwright::kRegionCount; ++region) {
            const arcwright::RegionLoad r = loadRegion(archive, region, letters);
            for (const std::string& problem : r.damage)
                damage.push_back({"region " + std::to_string(region), "damaged record: " + problem});
            // A damaged region gives no entries, but the loop goes on so that the damage of every
            // region is gathered and listed at once.
            if (!r.damage.empty()) continue;
            // Empty names are skipped, so a region's location numbers may jump. Each entry keeps
            // its stored index, not its position in the template.
            for (std::size_t k = 0; k < r.names.names.size(); ++k)
                if (!r.names.names[k].empty()) entries.push_back(locationEntry(r, region, k, letters));
        }
    } catch (const FileError& error) {
        throw Refused(error.what());
    }
    // Any damage refuses the whole export: no partial template is written, and the message lists
    // every damaged region.
    if (!damage.empty()) {
        std::vector<std::string> lines;
        for (const Problem& p : damage) lines.push_back(p.context + ": " + p.reason);
        throw Refused(listing(path + ": damaged, no template written:", lines));
    }
    writeOutput(io, output, po::templateText("MAPS.BSA location names", entries, sourceLanguage));
    reportStream(io, output) << output << ": " << counted(entries.size(), "location name", "location names")
                             << " of " << path << ".\n";
}

// The writes of one region, with the stored lines the editor's saves take.
struct RegionEdit {
    int region = 0;
    std::int32_t count = 0;
    // Copies of the three loaded lists, index for index. takeTranslation overwrites only the
    // entries it accepts; every other name goes to the save planners as loaded. An empty dungeon
    // line marks a location without a dungeon.
    std::vector<std::string> names, locations, dungeons;
    bool changed = false;
};

// Takes a translated entry into the edit of its region; true when the name
// changes. A translation already in all three records is counted, one that
// cannot be taken is a problem.
bool takeTranslation(const ImportRequest& request, const std::string& context, const po::Entry& entry,
                     const arcwright::RegionLoad& r, std::size_t k, RegionEdit& edit, ArchivePlan& result) {
    const Letters letters = request.letters;
    const Letters source = request.sourceLetters;
    // A damaged region refuses each of its translated entries separately, so every one is listed,
    // and none of its names is changed.
    if (!r.damage.empty()) {
        result.problems.push_back(
            {context, "the region's records are damaged (" + r.damage.front() + "); its names cannot be written"});
        return false;
    }
    const std::string& stored = r.names.names[k];
    // A translation that is the name as it stands keeps the name's bytes.
    const Encoded typed = entry.translation == showName(stored, letters)
                              ? Encoded{stored, std::nullopt}
                              : storedName(entry.translation, entry.source, letters, arcwright::kLongestTypedName);
    if (!typed.ok()) {
        result.problems.push_back({context, *typed.problem});
        return false;
    }
    // True only when MAPNAMES, the location record and the dungeon record all already hold the new
    // bytes. A location with no dungeon counts as matching there.
    const bool alreadyThere = typed.bytes == stored && r.locations.names[k] == stored &&
                              (r.placement.lines[k].empty() || r.placement.lines[k] == stored);
    // The stale-source check is skipped when the translation is already in place. After a first
    // import the stored name is the translation, so the entry's source no longer matches it.
    // Re-importing the same catalogue must count such an entry as unchanged rather than refuse it.
    if (entry.source != showName(stored, source) && !alreadyThere) {
        result.problems.push_back({context, staleSource(showName(stored, source))});
        return false;
    }
    if (alreadyThere) {
        ++result.tally.unchanged;
        return false;
    }
    // The tag check comes after the stale and unchanged cases, so those entries are never also
    // reported for their variables. A failing check leaves the edit as it was.
    if (!keepsSourceTags(request, context, entry, TextKind::Name, result.problems, result.warnings)) return false;
    edit.names[k] = typed.bytes;
    edit.locations[k] = typed.bytes;
    // Only a location that has a dungeon gets the name in its dungeon line; an empty line stays
    // empty, so no dungeon name is created.
    if (!edit.dungeons[k].empty()) edit.dungeons[k] = typed.bytes;
    ++result.tally.written;
    return true;
}

// The region's entries checked against its names; its edit.
RegionEdit planRegion(arcwright::MapsArchive& archive, int region, const ImportRequest& request, EntryIndex& index,
                      ArchivePlan& result) {
    const arcwright::RegionLoad r = loadRegion(archive, region, request.sourceLetters);
    RegionEdit edit{region, r.names.count, r.names.names, r.locations.names, r.placement.lines, false};
    for (std::size_t k = 0; k < r.names.names.size(); ++k) {
        const std::string context = locationContext(region, k);
        // claim finds the entry by its exact context. Entries that no location claims are the ones
        // reportLeftovers reports after every region is planned.
        const po::Entry* entry = index.claim(context);
        if (!entry) continue;
        if (!isTranslated(*entry)) {
            countNotTaken(*entry, result.tally);
            continue;
        }
        if (takeTranslation(request, context, *entry, r, k, edit, result)) edit.changed = true;
    }
    return edit;
}

// The writes of every changed region, all planned before the first.
void planWrites(arcwright::MapsArchive& archive, const std::vector<RegionEdit>& edits, ArchivePlan& result) {
    // Each changed region gets three save plans, one per record. A refusal from any of them
    // becomes a region problem while the others' patches are still gathered, so all refusals are
    // listed. Nothing is written here.
    for (const RegionEdit& edit : edits) {
        const arcwright::SavePlan plans[] = {
            arcwright::planMapNamesSave(archive, edit.region, edit.count, edit.names, FrenchLetters::Keep),
            arcwright::planLocationSave(archive, edit.region, edit.count, edit.locations, FrenchLetters::Keep),
            arcwright::planDungeonSave(archive, edit.region, edit.dungeons, FrenchLetters::Keep),
        };
        for (const arcwright::SavePlan& plan : plans) {
            if (plan.refusal)
                result.problems.push_back({"region " + std::to_string(edit.region), *plan.refusal});
            else
                result.patches.insert(result.patches.end(), plan.patches.begin(), plan.patches.end());
        }
    }
}

ArchivePlan planImport(arcwright::MapsArchive& archive, const ImportRequest& request) {
    EntryIndex index(request.entries);
    ArchivePlan result;
    try {
        std::vector<RegionEdit> edits;
        for (int region = 0; region < arcwright::kRegionCount; ++region) {
            RegionEdit edit = planRegion(archive, region, request, index, result);
            if (edit.changed) edits.push_back(std::move(edit));
        }
        // Leftovers are reported only after all regions have claimed their entries, so only the
        // entries that matched no location remain.
        index.reportLeftovers(request.target, kMapsCatalogue, result.problems, result.warnings);
        planWrites(archive, edits, result);
    } catch (const FileError& error) {
        throw Refused(error.what());
    }
    return result;
}

void importMaps(const Options& options, Streams io) {
    importIntoArchive<arcwright::MapsArchive>(importRequest(options, "MAPS.BSA", kMapsCatalogue, io.err),
                                              openArchive, planImport, io);
}

}  // namespace

void mapsCommand(const std::vector<std::string>& args, Streams io) {
    runTextCommand(args, io, {kMapsHelp, exportMaps, importMaps});
}

}  // namespace wright::cli
