// Opening an archive beside any bytes as its rollback journal. Input: a byte
// of options (bit 0: the map archive, else the monster archive; bit 1: opened
// for reading only), a byte k, then the journal's bytes. Before the opening,
// the first k writes of a fixed save are made in the archive, as a save
// stopped after k writes leaves it (a journal of that save puts them back).
//
// Properties: the opening ends, never crashes; no byte outside the archive's
// name fields changes (a journal that names other bytes was not left by a
// save); a refused opening changes no byte of the archive and leaves the
// journal as it was; an opening that goes through leaves no journal behind.

#include "fuzz/arcwright/journal_archives.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_folder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

using namespace wright::arcwright;
using namespace wright::arcwright::fuzzing;
using wright::Access;
using wright::ArchiveFile;
using wright::FieldSpan;

namespace {

const JournalArchive& archiveFor(bool maps) {
    static const JournalArchive monster(wright::fuzzing::scratchPath("MONSTER.BSA"), false);
    static const JournalArchive map(wright::fuzzing::scratchPath("MAPS.BSA"), true);
    return maps ? map : monster;
}

bool insideFields(const std::vector<FieldSpan>& fields, std::int64_t at) {
    return std::any_of(fields.begin(), fields.end(), [&](const FieldSpan& f) {
        return at >= f.position && at < f.position + static_cast<std::int64_t>(f.size);
    });
}

// The byte at `at` of a file read as its runs of data; a hole reads as zero.
char byteIn(const std::vector<std::pair<std::int64_t, std::string>>& runs, std::int64_t at) {
    for (const auto& [start, bytes] : runs)
        if (at >= start && at < start + static_cast<std::int64_t>(bytes.size())) return bytes[static_cast<std::size_t>(at - start)];
    return '\0';
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t options = size > 0 ? data[0] : 0;
    const std::size_t written = size > 1 ? data[1] : 0;
    const std::string journalBytes = size > 2 ? std::string(reinterpret_cast<const char*>(data) + 2, size - 2) : "";
    const JournalArchive& archive = archiveFor(options & 1);
    const Access access = (options & 2) ? Access::ReadOnly : Access::ReadWrite;

    archive.restore();
    {
        ArchiveFile file(archive.path(), Access::ReadWrite);
        const auto& save = archive.save();
        for (std::size_t i = 0; i < std::min(written, save.size()); ++i) file.writeAt(save[i].position, save[i].bytes);
    }
    const std::string journal = archive.path() + wright::kJournalSuffix;
    {
        std::ofstream out(journal, std::ios::binary | std::ios::trunc);
        out.write(journalBytes.data(), static_cast<std::streamsize>(journalBytes.size()));
    }
    const auto before = archive.extents();

    bool opened = false;
    try {
        if (archive.maps()) {
            MapsArchive opening(archive.path(), access);
        } else {
            MonsterArchive opening(archive.path(), access);
        }
        opened = true;
    } catch (const std::exception&) {
    }

    // Every byte the file held before the opening or holds now (the holes
    // read as zeros): only a name field may differ, and nothing when refused.
    const auto after = archive.extents();
    for (const auto* runs : {&before, &after}) {
        for (const auto& [start, bytes] : *runs) {
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                const std::int64_t at = start + static_cast<std::int64_t>(i);
                if (byteIn(before, at) == byteIn(after, at)) continue;
                FUZZ_CHECK(opened);
                FUZZ_CHECK(insideFields(archive.fields(), at));
            }
        }
    }
    if (opened) {
        FUZZ_CHECK(!std::filesystem::exists(journal));
    } else {
        FUZZ_CHECK(readFile(journal) == journalBytes);
    }
    std::filesystem::remove(journal);
    return 0;
}
