#pragma once
// An import into an archive edited in place (MAPS.BSA, MONSTER.BSA): every
// entry is checked on the archive opened for reading only, so a catalogue
// that changes nothing is taken from a read-only archive too. Only when
// fields are to change is the archive opened for writing, checked again as
// it is now, and written, with the old bytes of every field kept so that a
// failing write puts them all back. A dry run makes the same checks, the
// opening for writing and the journal's folder included, and stops before
// the journal. An opening that rolled back an unfinished save says so on
// stderr.

#include "wright/import_request.h"
#include "wright/cli.h"

#include "fileio/in_place_save.h"

#include <ostream>
#include <vector>

namespace wright::cli {

inline void reportRecovery(const ArchiveFile& file, Streams io) {
    if (const auto& note = file.recoveryNote()) io.err << *note << "\n";
}

struct ArchivePlan {
    ImportTally tally;
    std::vector<Problem> problems;
    std::vector<std::string> warnings;
    std::vector<FieldPatch> patches;
};

// A failed save, worded as the windows word it; a save whose every field is
// on the disk but whose journal's removal may not last has a status of its own.
[[noreturn]] inline void refuseSave(const std::string& path, const SaveError& error) {
    std::string line = saveFailureLine(path, error);
    if (!line.empty() && line.back() == '.') line.pop_back();
    if (error.outcome() == SaveOutcome::DurabilityUnknown) throw NotDurable(line);
    throw Refused(line);
}

template <class Archive>
void importIntoArchive(const ImportRequest& request, Archive (*open)(const std::string& path, Access),
                       ArchivePlan (*plan)(Archive& archive, const ImportRequest& request), Streams io) {
    ArchivePlan checked = [&] {
        Archive archive = open(request.target, Access::ReadOnly);
        reportRecovery(archive.file(), io);
        ReadingLock reading(archive.file());
        return plan(archive, request);
    }();
    printWarnings(io.err, request.catalogueName, checked.warnings);
    if (!checked.problems.empty()) refuseImport(request.catalogueName, checked.problems);
    const auto report = [&](bool dryRun) {
        if (const auto line = typographyLine(request)) io.out << *line << "\n";
        io.out << tallyLine(request.target, checked.tally, dryRun, "name", "names") << "\n";
    };

    if (!checked.patches.empty()) {
        // Planned again under the exclusive lock and written under the same
        // lock, so no other program's save falls between what is read and
        // what is written. A dry run opens the archive for writing as the
        // import does, and asks whether its folder takes the save's journal,
        // then stops.
        Archive archive = open(request.target, Access::ReadWrite);
        try {
            ArchiveLock held(archive.file(), request.dryRun ? LockKind::Shared : LockKind::Exclusive);
            checked = plan(archive, request);
            if (!checked.problems.empty()) refuseImport(request.catalogueName, checked.problems);
            if (request.dryRun) {
                checkJournalFolder(archive.file());
                report(true);
                return;
            }
            writePatches(archive.file(), checked.patches);
        } catch (const SaveError& error) {
            refuseSave(request.target, error);
        } catch (const FileError& error) {
            throw Refused(request.target + ": the import could not be written: " + error.what());
        }
    }
    report(request.dryRun);
}

}  // namespace wright::cli
