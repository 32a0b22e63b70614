// Faults on the way to the disk, for every save of Arcwright's core: the
// in-place saves of the names (MAPNAMES, MAPPITEM, MAPDITEM, the monster
// names) and the region export, which replaces whole files. Whatever fails, the
// archive keeps its bytes and an export's target keeps its old ones.

#include "arcwright/fixtures/archive_fixtures.h"
#include "arcwright/monster_names.h"
#include "arcwright/region_export.h"
#include "arcwright/region_records.h"
#include "fileio/file_writer.h"
#include "fileio/write_faults.h"
#include "tests/arcwright/file_bytes.h"
#include "tests/support/posix_only.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>

#ifndef _WIN32
#include <sys/mount.h>
#endif

namespace wright::arcwright {
namespace {

using wright::arcwright::testing::fileBytes;
using wright::testing::TempDir;
using wright::testing::writeBytes;
namespace fs = std::filesystem;

// Every save below is given this same FrenchLetters mode, so the cases differ only in what they
// save and never in how letters are treated.
constexpr auto kOff = FrenchLetters::Keep;

// The expected errors and log lines are matched as fragments of longer messages, so a substring
// test is enough and the wording around them may change.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One in-place save over a freshly built archive whose every name it changes.
struct InPlaceCase {
    const char* name;
    std::function<std::string(const std::string& folder)> build;  // writes the archive, returns its path
    std::function<void(const std::string& path)> save;            // opens, saves; throws SaveError
    // Every case ignores the path and returns a fixed count, which is why the loop in
    // TheNthWriteFailingLeavesTheArchiveAsItWas can ask with an empty path before any archive
    // exists.
    std::function<int(const std::string& path)> writes;           // the writes of one save
};

// Region 0 is written first and only region 1 is edited by the maps cases; its three names are all
// unlike kEdited, so every name a save touches really changes.
std::string buildMaps(const std::string& folder) {
    fixtures::writeMapsArchive(folder + "/MAPS.BSA",
                               {fixtures::regionOf({"Before"}), fixtures::regionOf({"Sentinel", "Oakford", "Wayrest"}, {0, 2})});
    return folder + "/MAPS.BSA";
}

std::string buildMonster(const std::string& folder) {
    // The archive is made 100 bytes longer than kMonsterMinimumSize, so it passes the size check
    // with room to spare.
    fixtures::writeMonsterArchive(folder + "/MONSTER.BSA", fixtures::demoMonsterNames(), kMonsterMinimumSize + 100);
    return folder + "/MONSTER.BSA";
}

// Three names for region 1's three locations: "Sentinel", "Oakford" and "Wayrest" become "Ayde",
// "Bex" and "Cald".
const std::vector<std::string> kEdited{"Ayde", "Bex", "Cald"};

// A refused plan is turned into a SaveError, so failedSave sees a refusal the same way as a failed
// write; writing nothing would instead let the archive stay unchanged and hide why.
void saveOrThrow(MapsArchive& archive, const SavePlan& plan) {
    if (plan.refusal) throw SaveError(archive.file().path(), "refused: " + *plan.refusal);
    writePatches(archive.file(), plan.patches);
}

// Each case's save opens the archive itself, so a fault between opening and
// saving can come in through `beforeSave`.
std::function<void()> beforeSave;
// Handed the archive's file right after it is opened and before any write, so a test can put a
// write hook on that very file.
std::function<void(ArchiveFile&)> armFile;

// The order is fixed: the archive is opened first, then the hook is armed, then `beforeSave` runs,
// so a rename, replace or truncation always happens after opening and before the first write;
// `holder` keeps the archive alive for the rest of the case's lambda.
template <typename Archive>
Archive& opened(std::unique_ptr<Archive>& holder, const std::string& path) {
    holder = std::make_unique<Archive>(path);
    if (armFile) armFile(holder->file());
    if (beforeSave) beforeSave();
    return *holder;
}

// The declared write counts are 4, 3, 2 and kMonsterCount; TheSaveChangesTheArchive checks them
// against the hook, and TheNthWriteFailing test fails each write in turn up to that count.
const InPlaceCase kInPlace[] = {
    {"MapNames", buildMaps,
     [](const std::string& path) {
         std::unique_ptr<MapsArchive> a;
         auto& archive = opened(a, path);
         saveOrThrow(archive, planMapNamesSave(archive, 1, 3, kEdited, kOff));
     },
     [](const std::string&) { return 4; }},
    {"LocationRecords", buildMaps,
     [](const std::string& path) {
         std::unique_ptr<MapsArchive> a;
         auto& archive = opened(a, path);
         saveOrThrow(archive, planLocationSave(archive, 1, 3, kEdited, kOff));
     },
     [](const std::string&) { return 3; }},
    {"DungeonRecords", buildMaps,
     [](const std::string& path) {
         std::unique_ptr<MapsArchive> a;
         auto& archive = opened(a, path);
         // The middle name is left empty and this case declares two writes, one fewer than the
         // three entries given.
         saveOrThrow(archive, planDungeonSave(archive, 1, {"Ayde", "", "Cald"}, kOff));
     },
     [](const std::string&) { return 2; }},
    {"MonsterNames", buildMonster,
     [](const std::string& path) {
         std::unique_ptr<MonsterArchive> a;
         // All kMonsterCount names become "Renamed", and the case declares one write per name.
         opened(a, path).saveNames(std::vector<std::string>(kMonsterCount, "Renamed"), kOff);
     },
     [](const std::string&) { return kMonsterCount; }},
};

class InPlaceFaults : public ::testing::TestWithParam<InPlaceCase> {
protected:
    // The hooks are globals shared by every case, so they are cleared after each test; otherwise a
    // hook armed for one test would fire in the next test's save.
    void TearDown() override {
        beforeSave = {};
        armFile = {};
    }
    // Runs the save and returns its error.
    std::string failedSave(const std::string& path) {
        // Only a SaveError is caught; any other exception escapes and fails the test. When nothing
        // is thrown, a failure is recorded and an empty text is returned, so the caller's
        // `contains` checks fail as well.
        try {
            GetParam().save(path);
        } catch (const SaveError& error) {
            return error.what();
        }
        ADD_FAILURE() << "the save went through";
        return {};
    }
    TempDir dir;
};

TEST_P(InPlaceFaults, TheSaveChangesTheArchive) {
    // Without a fault every case writes, so an unchanged archive below means the fault stopped it.
    const std::string path = GetParam().build(dir.path());
    const std::string before = fileBytes(path);
    int writes = 0;
    // This hook only counts and never throws, so the save runs to its end and `writes` ends up as
    // the number of write calls one save makes.
    armFile = [&](ArchiveFile& file) { file.setWriteHook([&](std::int64_t, std::size_t) { ++writes; }); };
    GetParam().save(path);
    EXPECT_FALSE(fileBytes(path) == before) << "the save changed nothing";
    EXPECT_EQ(writes, GetParam().writes(path));
}

// For MapNames, which makes 4 writes, n runs from 1 to 4: with n = 1 nothing reached the disk, and
// with n = 4 three writes must be undone. Each of these runs must give the archive back byte for
// byte.
TEST_P(InPlaceFaults, TheNthWriteFailingLeavesTheArchiveAsItWas) {
    for (int n = 1; n <= GetParam().writes(""); ++n) {
        SCOPED_TRACE("write " + std::to_string(n));
        // The archive is rebuilt at the same path on every pass, so each n starts from a fresh
        // file whatever the previous pass left.
        const std::string path = GetParam().build(dir.path());
        const std::string before = fileBytes(path);
        int writes = 0;
        armFile = [&](ArchiveFile& file) {
            // `path` is captured by copy for the error text, while `writes` and `n` are captured
            // by reference, so the counter goes up across all of this save's writes.
            file.setWriteHook([&, path](std::int64_t, std::size_t) {
                // Only the nth call throws; the error is ENOSPC, whose system text is the "No
                // space left on device" the assertion below looks for.
                if (++writes == n) throw wright::FileError(path, FileStep::Write, wright::systemReason(ENOSPC));
            });
        };
        const std::string error = failedSave(path);
        EXPECT_TRUE(contains(error, "No space left on device; the previous bytes were put back")) << error;
        EXPECT_TRUE(fileBytes(path) == before) << "the archive changed";
    }
}

TEST_P(InPlaceFaults, AnArchiveRemovedAfterOpeningIsNotWritten) {
    const std::string path = GetParam().build(dir.path());
    // A rename within the same folder keeps the open file's identity, so the save's handle still
    // reaches the bytes and only the name check can stop it. `before` is read ahead of this,
    // because the hook runs only during the save.
    beforeSave = [&] { fs::rename(path, dir.file("moved.bsa")); };
    const std::string before = fileBytes(path);
    const std::string error = failedSave(path);
    EXPECT_TRUE(contains(error, "nothing was written") && contains(error, "removed since it was opened")) << error;
    EXPECT_TRUE(fileBytes(dir.file("moved.bsa")) == before) << "the archive changed";
}

TEST_P(InPlaceFaults, AnArchiveReplacedAfterOpeningIsNotWritten) {
    // When the macro lets the test go on, the FAIL below is reached, and its message ties that
    // case to a POSIX system.
    if (!wright::testing::replacesOpenFiles(dir.path())) {
        WRIGHT_POSIX_ONLY(wright::testing::kNeedsReplaceOfOpenFile);
        FAIL() << "a POSIX system refused to replace an open file";
    }
    const std::string path = GetParam().build(dir.path());
    const std::string before = fileBytes(path);
    beforeSave = [&] {
        // The replacement has the very same bytes, so the save can notice it only by the file's
        // identity and not by its content. The bytes check afterwards shows that nothing was
        // written into the new file.
        writeBytes(dir.file("other.bsa"), before);
        fs::rename(dir.file("other.bsa"), path);
    };
    const std::string error = failedSave(path);
    EXPECT_TRUE(contains(error, "replaced since it was opened")) << error;
    EXPECT_TRUE(fileBytes(path) == before) << "the archive changed";
}

TEST_P(InPlaceFaults, AnArchiveCutShortAfterOpeningIsNotWritten) {
    const std::string path = GetParam().build(dir.path());
    // The first 64 bytes are kept aside before the cut, and the file must still equal them
    // afterwards: no write may extend the truncated file.
    const std::string kept = fileBytes(path).substr(0, 64);
    beforeSave = [&] { fs::resize_file(path, 64); };
    const std::string error = failedSave(path);
    EXPECT_TRUE(contains(error, "unexpected end of file")) << error;
    EXPECT_TRUE(fileBytes(path) == kept);
}

INSTANTIATE_TEST_SUITE_P(Saves, InPlaceFaults, ::testing::ValuesIn(kInPlace),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the region export: whole files replaced through a temporary file ----
// (The names list's Region<n>.map is written by the window's handler; its
// faults are tested through the window.)

const std::vector<std::string> kRecordFiles{"MAPPITEM.001", "MAPDITEM.001", "MAPTABLE.001", "MAPNAMES.001"};

class RegionExportFaults : public ::testing::Test {
protected:
    // The same two-region archive as in the in-place cases is used, and region 1's records are cut
    // out of the raw file at the offsets and sizes the builder reported. This gives the exact
    // bytes an export must produce, independent of the reader under test.
    void SetUp() override {
        built = fixtures::writeMapsArchive(dir.file("MAPS.BSA"), {fixtures::regionOf({"Before"}),
                                                                  fixtures::regionOf({"Sentinel", "Oakford", "Wayrest"}, {0, 2})});
        archive = std::make_unique<MapsArchive>(dir.file("MAPS.BSA"));
        fs::create_directory(out());
        const std::string file = fileBytes(dir.file("MAPS.BSA"));
        for (const fixtures::BuiltEntry& entry : built[1])
            records[entry.name] = file.substr(static_cast<std::size_t>(entry.offset), static_cast<std::size_t>(entry.size));
    }
    void TearDown() override {
        // WriteFaults is process-wide and stays armed until disarmed, and the read-only test
        // leaves `out` without write permission; both are undone here so the next test and the
        // TempDir cleanup start clean.
        wright::WriteFaults::disarm();
        fs::permissions(out(), fs::perms::owner_all);
    }
    std::string out() const { return dir.file("out"); }
    std::vector<std::string> run() {
        std::vector<std::string> lines;
        // Region 1 is exported into `out`, with every progress line collected; the last callback
        // returns each name unchanged.
        exportRegionRecords(
            *archive, 1, out(), [&](const std::string& line) { lines.push_back(line); },
            [](std::string_view name) { return std::string(name); });
        return lines;
    }
    void writeOldTargets() {
        // Every target gets its own content, "old bytes of " followed by its name, so a kept file
        // can be told apart both from the exported record and from any other target.
        for (const std::string& t : kRecordFiles) writeBytes(out() + "/" + t, "old bytes of " + t);
    }
    // The record's bytes as the archive file holds them at its place.
    std::string recordBytes(const std::string& file) const {
        const auto found = records.find(file);
        if (found != records.end()) return found->second;
        ADD_FAILURE() << "no record " << file;
        return {};
    }
    // A target whose line says it is complete holds the record's bytes;
    // every other target holds its old bytes; no temporary file is left.
    void expectTargetsKeptOrCompleted(const std::vector<std::string>& lines) {
        for (const std::string& t : kRecordFiles) {
            const bool completed = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
                return contains(l, "Export Region Data File " + t + " completed.");
            });
            // If no line reports a target as completed, that target must still hold exactly its
            // old bytes; a half-written or empty file fails this check either way.
            EXPECT_EQ(fileBytes(out() + "/" + t), completed ? recordBytes(t) : "old bytes of " + t) << t;
        }
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out())) names.push_back(e.path().filename().string());
        // The folder must hold the four targets and nothing else, so a temporary file left by a
        // failed replacement shows up as a fifth name.
        EXPECT_EQ(names.size(), kRecordFiles.size()) << "a temporary file stayed behind";
    }
    static bool anyFailure(const std::vector<std::string>& lines) {
        return std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return contains(l, "failed: "); });
    }
    TempDir dir;
    fixtures::BuiltArchive built;
    std::map<std::string, std::string> records;  // region 1's, by name
    std::unique_ptr<MapsArchive> archive;
};

TEST_F(RegionExportFaults, TheNthWriteFailingKeepsTheTargetsOldBytes) {
    wright::WriteFaults::disarm();
    writeOldTargets();
    const std::vector<std::string> unarmed = run();
    // The calls counted during this unfaulted export give the range of n for the faulted runs
    // below. At least one call is needed, or the loops would test nothing.
    const int calls = wright::WriteFaults::calls();
    ASSERT_GT(calls, 0);
    // Unarmed, every record is written whole.
    EXPECT_FALSE(anyFailure(unarmed));
    expectTargetsKeptOrCompleted(unarmed);
    for (const std::string& t : kRecordFiles) EXPECT_EQ(fileBytes(out() + "/" + t), recordBytes(t)) << t;
    // `failAt` fails only the nth call, while `failFrom` fails the nth call and every call after
    // it. With 8 calls, for example, this makes 16 faulted exports, and each one must report a
    // failure.
    for (bool stays : {false, true}) {
        for (int n = 1; n <= calls; ++n) {
            SCOPED_TRACE((stays ? "from write " : "write ") + std::to_string(n));
            // The old bytes are written again on every pass, because the previous run may have
            // completed some targets.
            writeOldTargets();
            if (stays) wright::WriteFaults::failFrom(n, ENOSPC);
            else wright::WriteFaults::failAt(n, ENOSPC);
            const std::vector<std::string> lines = run();
            // Disarmed right after the run, so the checks and the next pass's writeOldTargets run
            // without a fault.
            wright::WriteFaults::disarm();
            EXPECT_TRUE(anyFailure(lines));
            expectTargetsKeptOrCompleted(lines);
        }
    }
}

TEST_F(RegionExportFaults, AFolderThatRefusesTheTemporaryFileKeepsTheTargets) {
    WRIGHT_POSIX_ONLY(wright::testing::kNeedsReadOnlyFolder);
    writeOldTargets();
    // Read and execute only, so the folder can be listed and its files read, but no temporary file
    // can be created in it. Every target must therefore fail and keep its old bytes.
    fs::permissions(out(), fs::perms::owner_read | fs::perms::owner_exec);
    const std::vector<std::string> lines = run();
    EXPECT_TRUE(anyFailure(lines));
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return contains(l, " completed."); }));
    expectTargetsKeptOrCompleted(lines);
}

#ifndef _WIN32
TEST_F(RegionExportFaults, AFullDiskKeepsTheTargets) {
    // A 64 KiB tmpfs is mounted over the empty `out` folder, so the old targets and the filler
    // live on a small file system; the test is skipped where mounting is not allowed.
    if (::mount("tmpfs", out().c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    // The destructor unmounts even when an ASSERT ends the test early, and it runs before TearDown
    // touches `out`'s permissions.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{out()};
    writeOldTargets();
    // Fill what is left, then free less than any record needs.
    {
        std::FILE* filler = std::fopen((out() + "/filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::string block(4096, 'F');
        // Each 4096-byte block is flushed right away, so the loop stops at the first block the
        // file system refuses and not at fclose; by then the tmpfs has no room left.
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    }
    const std::vector<std::string> lines = run();
    // The filler is removed before the checks, because expectTargetsKeptOrCompleted counts every
    // name in the folder.
    fs::remove(out() + "/filler");
    EXPECT_TRUE(anyFailure(lines));
    expectTargetsKeptOrCompleted(lines);
}
#else
// On Windows the test is still registered, but marked as skipped.
WRIGHT_SKIPPED_ON_WINDOWS_F(RegionExportFaults, AFullDiskKeepsTheTargets, "mounts a small tmpfs; Windows has no mounts")
#endif

}  // namespace
}  // namespace wright::arcwright
