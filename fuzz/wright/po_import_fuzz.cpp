// Importing a translated catalogue of arbitrary bytes through the command line,
// as a translator runs it: the catalogue is read, its entries matched to the
// game's text and checked, and the game's files written or refused.
//
// The input is one flags byte, then the .po file:
//   bit 0     the game's files: a quest folder of two .QRC files, or an
//             archive (the context of each kind: "QUEST001.QRC record 0",
//             "monster 0", "region 0 (Alik'r Desert), location 0")
//   bits 1-2  --letters french, russian or none (3 is french)
//   bit 3     --typography ascii
//   bit 4     the archive: MONSTER.BSA, or MAPS.BSA when set
// The game's files are generated afresh for every input beside the catalogue,
// in a folder of this process under /dev/shm.
//
// Properties: wright never crashes and ends with 0 (done) or 1 (refused); a
// dry run writes nothing, whatever the catalogue holds; the import itself
// accepts and refuses as its dry run did, and a refused import leaves every
// file as it was; an import leaves no file beside the game's files. After an
// import, the files hold what the catalogue asked for: exported again in the
// same letter view, every translated entry's place shows its translation
// (composed to NFC; with --typography ascii, folded, which is not compared);
// and importing the same catalogue again writes nothing.

#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_folder.h"
#include "fuzz/wright/import_games.h"
#include "po/po_file.h"
#include "wright/catalogue.h"
#include "wright/cli.h"

#include <fcntl.h>
#include <uninorm.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using wright::fuzzing::Run;
using wright::fuzzing::runWright;

// A file's length and the bytes of its data, run by run: the map archive is
// 22 MB, nearly all of it a hole before its directory, and a write anywhere
// turns a hole into data.
std::string fileState(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    const off_t length = ::lseek(fd, 0, SEEK_END);
    std::string state = std::to_string(length) + ":";
    for (off_t at = 0; at < length;) {
        off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0) break;  // only a hole is left
        off_t hole = ::lseek(fd, data, SEEK_HOLE);
        FUZZ_CHECK(hole > data);
        std::string bytes(static_cast<std::size_t>(hole - data), '\0');
        FUZZ_CHECK(::pread(fd, bytes.data(), bytes.size(), data) == static_cast<ssize_t>(bytes.size()));
        state += std::to_string(data) + "+" + std::to_string(bytes.size()) + ":" + bytes;
        at = hole;
    }
    ::close(fd);
    return state;
}

// Every file under the folder with its state.
std::map<std::string, std::string> filesUnder(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[entry.path().string()] = entry.is_regular_file() ? fileState(entry.path()) : "(not a file)";
    return files;
}

// UTF-8 text composed to NFC by libunistring, as gettext's tools compose it.
std::string composedNfc(const std::string& utf8) {
    std::size_t length = 0;
    const std::unique_ptr<std::uint8_t, decltype(&std::free)> nfc(
        u8_normalize(UNINORM_NFC, reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size(), nullptr, &length),
        &std::free);
    FUZZ_CHECK(nfc != nullptr);
    return std::string(reinterpret_cast<const char*>(nfc.get()), length);
}

// The sources of the game's files exported in a letter view, by context.
std::map<std::string, std::string> exportedSources(const std::string& command, const std::string& target,
                                                   const std::string& letters, const fs::path& pot) {
    const Run run = runWright({command, "export", target, "-o", pot.string(), "--source-letters", letters});
    FUZZ_CHECK(run.status == 0);
    std::map<std::string, std::string> sources;
    for (const wright::po::Entry& entry : wright::po::readCatalogue(pot.string())) sources[entry.context] = entry.source;
    std::error_code ignored;
    fs::remove(pot, ignored);
    return sources;
}

}  // namespace

// libgettextpo 0.21 keeps a lexer buffer per read that nothing can free; the
// test suite's leak checks leave out the same two. They are known by a frame
// inside the library, which only the slow unwinder sees.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libgettextpo_lex_start\nleak:libgettextpo_po_gram_parse\n";
}
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t flags = size > 0 ? data[0] : 0;
    const std::string catalogue(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);
    const bool quests = (flags & 1) == 0;
    const bool maps = !quests && (flags & 16) != 0;
    const char* const views[] = {"french", "russian", "none", "french"};
    const std::string letters = views[(flags >> 1) & 3];
    const bool typography = (flags & 8) != 0;

    const fs::path root = wright::fuzzing::scratchPath("po_import");
    std::error_code ignored;
    fs::remove_all(root, ignored);
    const fs::path game = root / "game";
    fs::create_directories(game);
    const std::string command = quests ? "quests" : maps ? "maps" : "monsters";
    const std::string target = quests ? game.string() : (game / (maps ? "MAPS.BSA" : "MONSTER.BSA")).string();
    if (quests)
        wright::fuzzing::writeQuestFolder(game);
    else if (maps)
        wright::fuzzing::writeMapsFile(target);
    else
        wright::fuzzing::writeMonsterFile(target);
    const std::string po = (root / "game.po").string();
    wright::fuzzing::writeGameFile(po, catalogue);

    std::vector<std::string> args{command, "import", target, po, "--letters", letters};
    if (typography) args.insert(args.end(), {"--typography", "ascii"});
    const std::map<std::string, std::string> before = filesUnder(root);

    std::vector<std::string> dryArgs = args;
    dryArgs.push_back("--dry-run");
    const Run dry = runWright(dryArgs);
    FUZZ_CHECK(dry.status == 0 || dry.status == 1);
    FUZZ_CHECK(filesUnder(root) == before);

    const Run real = runWright(args);
    FUZZ_CHECK(real.status == dry.status);
    const std::map<std::string, std::string> after = filesUnder(root);
    if (real.status != 0) {
        FUZZ_CHECK(after == before);
        return 0;
    }
    // The same files, whatever their bytes now.
    FUZZ_CHECK(after.size() == before.size());
    for (auto a = after.begin(), b = before.begin(); a != after.end(); ++a, ++b) FUZZ_CHECK(a->first == b->first);

    // What the catalogue asked for is what the files hold.
    if (!typography) {
        const std::map<std::string, std::string> shown = exportedSources(command, target, letters, root / "again.pot");
        for (const wright::po::Entry& entry : wright::po::readCatalogue(po)) {
            if (!wright::cli::isTranslated(entry)) continue;
            const auto place = shown.find(entry.context);
            FUZZ_CHECK(place != shown.end());
            FUZZ_CHECK(place->second == composedNfc(entry.translation));
        }
    }

    // Imported again, the catalogue finds every translation in place.
    const Run again = runWright(args);
    FUZZ_CHECK(again.status == 0);
    FUZZ_CHECK(again.out.find(target + ": 0 " + (quests ? "records" : "names") + " written, ") != std::string::npos);
    FUZZ_CHECK(filesUnder(root) == after);
    return 0;
}
