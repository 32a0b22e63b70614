// wright monsters export|import: the monster names of MONSTER.BSA, each a
// fixed-size field at a fixed position (arcwright/monster_names.h).

#include "wright/archive_import.h"
#include "wright/import_request.h"
#include "wright/cli.h"
#include "wright/source_tags.h"

#include "arcwright/monster_names.h"
#include "fileio/binary_file.h"

#include <ostream>

namespace wright::cli {
namespace {

// A std::string rather than a literal because it embeds kMonsterCount and kMonsterNameSize. It
// lives for the whole program, so the c_str() handed to runTextCommand stays valid.
const std::string kMonstersHelp =
    "Usage: wright monsters export MONSTER.BSA -o FILE.pot [--source-letters L]\n"
    "       wright monsters import MONSTER.BSA FILE.po [--letters L] [--source-letters L]\n"
    "                              [--typography ascii] [--dry-run]\n"
    "The " + std::to_string(arcwright::kMonsterCount) + " monster names of the monster archive, each in a field of " +
    std::to_string(arcwright::kMonsterNameSize) + " bytes.\n\n"
    "import checks every entry first; when one does not fit, all problems are\n"
    "listed and nothing is written. A name's variables (%name) must be those of\n"
    "its source.\n\n";

// The context export writes and import claims, numbered by the field's index: index 7 gives
// "monster 7".
std::string monsterContext(std::size_t index) {
    return "monster " + std::to_string(index);
}

// Failures become Refused as in the map command: a file the archive rejects is named by its path
// as not a monster archive.
arcwright::MonsterArchive openArchive(const std::string& path, Access access) {
    refuseFolder(path);
    try {
        return arcwright::MonsterArchive(path, access);
    } catch (const arcwright::ArchiveRejected& why) {
        throw Refused(path + ": not a monster archive: " + why.what());
    } catch (const FileError& error) {
        throw Refused(error.what());
    }
}

// The names come back as stored bytes (FrenchLetters::Keep), and import compares and writes them
// in that form; a file error becomes Refused.
std::vector<std::string> readNames(arcwright::MonsterArchive& archive) {
    try {
        return archive.readNames(FrenchLetters::Keep);
    } catch (const FileError& error) {
        throw Refused(error.what());
    }
}

void exportMonsters(const Options& options, Streams io) {
    expectArguments(options, 1, "MONSTER.BSA");
    const std::string& path = options.arguments[0];
    const std::string output = outputOption(options);
    const Letters letters = sourceLettersOption(options);
    const std::string sourceLanguage = sourceLanguageOption(options);

    arcwright::MonsterArchive archive = openArchive(path, Access::ReadOnly);
    reportRecovery(archive.file(), io);
    const std::vector<std::string> names = readNames(archive);
    std::vector<po::Entry> entries;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // An empty field gets no entry. The other fields keep their index as their context, so the
        // numbers in the template may skip.
        if (names[i].empty()) continue;
        po::Entry entry;
        entry.context = monsterContext(i);
        entry.source = showName(names[i], letters);
        // Here the byte size and the character limit are the same number, kMonsterNameSize.
        entry.extractedComment = "A field of " + std::to_string(arcwright::kMonsterNameSize) + " bytes: at most " +
                                 std::to_string(arcwright::kMonsterNameSize) + " characters.";
        entry.flags = {"max-length:" + std::to_string(arcwright::kMonsterNameSize)};
        if (!keptRuns(entry.source, TextKind::Name).empty()) entry.flags.push_back(placeholdersFlag(TextKind::Name));
        entry.reference = po::Reference{"MONSTER.BSA", i};
        entries.push_back(std::move(entry));
    }
    writeOutput(io, output, po::templateText("MONSTER.BSA monster names", entries, sourceLanguage));
    reportStream(io, output) << output << ": " << counted(entries.size(), "monster name", "monster names")
                             << " of " << path << ".\n";
}

// Checks each field's entry in index order, collecting every problem, and asks the archive for
// patches only at the end and only if some name changes.
ArchivePlan planImport(arcwright::MonsterArchive& archive, const ImportRequest& request) {
    const Letters letters = request.letters;
    const std::vector<std::string> stored = readNames(archive);
    // lines starts as a copy of the stored fields. An index that is never claimed, or whose entry
    // is refused, keeps its bytes and compares equal at the end.
    std::vector<std::string> lines = stored;

    EntryIndex index(request.entries);
    ArchivePlan plan;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const std::string context = monsterContext(i);
        const po::Entry* entry = index.claim(context);
        if (!entry) continue;
        if (!isTranslated(*entry)) {
            countNotTaken(*entry, plan.tally);
            continue;
        }
        // A translation that is the field as it stands keeps the field's bytes.
        const Encoded typed = entry->translation == showName(stored[i], letters)
                                  ? Encoded{stored[i], std::nullopt}
                                  : storedName(entry->translation, entry->source, letters,
                                               arcwright::kMonsterNameSize);
        if (!typed.ok()) {
            plan.problems.push_back({context, *typed.problem});
        } else if (typed.bytes == stored[i]) {
            ++plan.tally.unchanged;
        } else if (!keepsSourceTags(request, context, *entry, TextKind::Name, plan.problems, plan.warnings)) {
            continue;
        } else if (entry->source != showName(stored[i], request.sourceLetters)) {
            plan.problems.push_back({context, staleSource(showName(stored[i], request.sourceLetters))});
        } else {
            lines[i] = typed.bytes;
            ++plan.tally.written;
        }
    }
    index.reportLeftovers(request.target, kMonstersCatalogue, plan.problems, plan.warnings);
    // With nothing to write, the plan is returned without asking the archive for patches, even
    // when it holds problems.
    if (plan.tally.written == 0) return plan;
    try {
        // Only the fields that change are written.
        std::vector<FieldPatch> patches = archive.savePatches(lines, FrenchLetters::Keep);
        for (std::size_t i = 0; i < patches.size(); ++i)
            if (lines[i] != stored[i]) plan.patches.push_back(std::move(patches[i]));
    } catch (const FileError& error) {
        throw Refused(error.what());
    }
    return plan;
}

void importMonsters(const Options& options, Streams io) {
    importIntoArchive<arcwright::MonsterArchive>(importRequest(options, "MONSTER.BSA", kMonstersCatalogue, io.err),
                                                 openArchive, planImport, io);
}

}  // namespace

void monstersCommand(const std::vector<std::string>& args, Streams io) {
    runTextCommand(args, io, {kMonstersHelp.c_str(), exportMonsters, importMonsters});
}

}  // namespace wright::cli
