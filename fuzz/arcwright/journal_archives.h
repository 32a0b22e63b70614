#pragma once
// The two archives a journal is fuzzed beside, built once per process by the
// archive fixtures, with the fixed save whose first writes an input may ask
// for: a MONSTER.BSA whose 43 names are renamed, and a sparse MAPS.BSA whose
// first region's names are renamed. Restoring one rewrites only what it
// holds, so the 22 MB map archive costs the pages of its records.

#include "arcwright/fixtures/archive_fixtures.h"
#include "arcwright/monster_names.h"
#include "arcwright/region_records.h"
#include "fileio/in_place_save.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace wright::arcwright::fuzzing {

class JournalArchive {
public:
    // Builds the map archive (or the monster archive) at `path`.
    JournalArchive(std::string path, bool maps) : path_(std::move(path)), maps_(maps) {
        if (maps_) {
            fixtures::writeMapsArchive(path_, {fixtures::regionOf({"Sentinel", "Ch^ne", "Oakford", "Crypt of Ash"}, {1, 3}),
                                               fixtures::regionOf({"Wayrest"}, {0})});
        } else {
            fixtures::writeMonsterArchive(path_, fixtures::demoMonsterNames(), kMonsterMinimumSize + 64);
        }
        keepExtents();
        ArchiveFile file(path_, Access::ReadOnly);
        fields_ = (maps_ ? mapsArchiveKind() : monsterArchiveKind()).fields(file);
        save_ = maps_ ? mapsSave() : monsterSave();
    }

    const std::string& path() const { return path_; }
    bool maps() const { return maps_; }
    std::int64_t size() const { return size_; }
    // The fields a save of this archive writes.
    const std::vector<FieldSpan>& fields() const { return fields_; }
    // The fixed save: its patches, in the order it writes them.
    const std::vector<FieldPatch>& save() const { return save_; }

    // Puts the archive back as it was built.
    void restore() const {
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::ftruncate(fd, static_cast<off_t>(size_)) != 0) std::abort();
        for (const auto& [at, bytes] : extents_)
            if (::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(bytes.size()))
                std::abort();
        ::close(fd);
    }

    // The runs of the file that hold data now, read through the holes.
    std::vector<std::pair<std::int64_t, std::string>> extents() const {
        std::vector<std::pair<std::int64_t, std::string>> runs;
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) std::abort();
        const off_t end = ::lseek(fd, 0, SEEK_END);
        for (off_t at = 0; at < end;) {
            const off_t data = ::lseek(fd, at, SEEK_DATA);
            if (data < 0) break;
            off_t hole = ::lseek(fd, data, SEEK_HOLE);
            if (hole < 0) hole = end;
            std::string bytes(static_cast<std::size_t>(hole - data), '\0');
            if (::pread(fd, bytes.data(), bytes.size(), data) != static_cast<ssize_t>(bytes.size())) std::abort();
            runs.emplace_back(data, std::move(bytes));
            at = hole;
        }
        ::close(fd);
        return runs;
    }

    // The byte the archive was built with at `at`.
    char builtByteAt(std::int64_t at) const {
        for (const auto& [start, bytes] : extents_)
            if (at >= start && at < start + static_cast<std::int64_t>(bytes.size()))
                return bytes[static_cast<std::size_t>(at - start)];
        return '\0';
    }

private:
    void keepExtents() {
        extents_ = extents();
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        size_ = ::lseek(fd, 0, SEEK_END);
        ::close(fd);
    }

    std::vector<FieldPatch> monsterSave() const {
        MonsterArchive archive(path_, Access::ReadOnly);
        std::vector<std::string> lines;
        for (int i = 0; i < kMonsterCount; ++i) lines.push_back("Fuzzed monster " + std::to_string(i));
        return archive.savePatches(lines, FrenchLetters::Keep);
    }

    std::vector<FieldPatch> mapsSave() const {
        MapsArchive archive(path_, Access::ReadOnly);
        const SavePlan plan =
            planMapNamesSave(archive, 0, 4, {"Sentinelle", "Chenaie", "Chene d'Or", "Crypte"}, FrenchLetters::Keep);
        if (plan.refusal) std::abort();
        return plan.patches;
    }

    std::string path_;
    bool maps_;
    std::int64_t size_ = 0;
    std::vector<std::pair<std::int64_t, std::string>> extents_;
    std::vector<FieldSpan> fields_;
    std::vector<FieldPatch> save_;
};

}  // namespace wright::arcwright::fuzzing
