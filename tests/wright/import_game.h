#pragma once
// The game's files of an import test, built in code, and catalogues as a
// translator's tool writes them: a map archive with names in region 2, a
// monster archive and a folder of one quest, each with the text the test
// gives it.

#include "tests/support/temp_dir.h"
#include "tests/wright/run_wright.h"

#include "arcwright/fixtures/archive_fixtures.h"
#include "arcwright/monster_names.h"
#include "po/po_file.h"
#include "questwright/fixtures/quest_fixtures.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace wright::testing {

struct CatalogueEntry {
    std::string context, source, translation;
    bool fuzzy = false;
};

// A PO string, quoted and escaped.
inline std::string poQuoted(const std::string& raw) {
    std::string out = "\"";
    for (const char c : raw) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A catalogue in UTF-8 whose header says `language` (no Language field when
// it is empty), then the entries.
inline std::string catalogueText(const std::vector<CatalogueEntry>& entries, const std::string& language = "fr") {
    std::string text = "msgid \"\"\nmsgstr \"\"\n";
    if (!language.empty()) text += "\"Language: " + language + "\\n\"\n";
    text += "\"MIME-Version: 1.0\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    for (const CatalogueEntry& e : entries) {
        if (e.fuzzy) text += "#, fuzzy\n";
        text += "msgctxt " + poQuoted(e.context) + "\nmsgid " + poQuoted(e.source) + "\nmsgstr " +
                poQuoted(e.translation) + "\n\n";
    }
    return text;
}

// The contexts of the first entries of each kind.
inline std::string locationContext(int index) {
    return "region 2 (Glenpoint Foothills), location " + std::to_string(index);
}
inline std::string monsterContext(int index) {
    return "monster " + std::to_string(index);
}
inline std::string recordContext(int index) {
    return "QUEST001.QRC record " + std::to_string(index);
}

class ImportGame {
public:
    ImportGame(const std::vector<std::string>& locations, const std::vector<std::string>& monsters,
               const std::vector<std::string>& records) {
        std::vector<arcwright::fixtures::RegionContent> regions(3);
        regions[2] = arcwright::fixtures::regionOf(locations);
        arcwright::fixtures::writeMapsArchive(maps(), regions);
        arcwright::fixtures::writeMonsterArchive(this->monsters(), monsters, arcwright::kMonsterMinimumSize + 100);
        std::filesystem::create_directory(quests());
        std::vector<questwright::fixtures::RecordBytes> bytes;
        for (std::size_t k = 0; k < records.size(); ++k)
            bytes.push_back({static_cast<std::uint16_t>(1000 + k), records[k]});
        questwright::fixtures::writeFile(quests() + "/QUEST001.QRC", questwright::fixtures::questImage(bytes));
    }

    std::string maps() const { return dir.file("MAPS.BSA"); }
    std::string monsters() const { return dir.file("MONSTER.BSA"); }
    std::string quests() const { return dir.file("QUESTS"); }
    std::string catalogue() const { return dir.file("fr.po"); }

    // The target an import of `command` writes into.
    std::string target(const std::string& command) const {
        return command == "maps" ? maps() : command == "monsters" ? monsters() : quests();
    }

    // Every game file's bytes, to show that a refusal wrote nothing.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
            if (e.is_regular_file() && e.path().extension() != ".po" && e.path().extension() != ".pot")
                files[e.path().string()] = readBytes(e.path().string());
        return files;
    }

    // Writes the catalogue and imports it with `options`.
    WrightRun import(const std::string& command, const std::vector<CatalogueEntry>& entries,
                     const std::vector<std::string>& options = {}, const std::string& language = "fr") const {
        writeBytes(catalogue(), catalogueText(entries, language));
        std::vector<std::string> args{command, "import", target(command), catalogue()};
        args.insert(args.end(), options.begin(), options.end());
        return runWright(args);
    }

    // The text of a context as an export shows it now, in `letters`.
    std::string shown(const std::string& command, const std::string& context,
                      const std::string& letters = "french") const {
        const std::string pot = dir.file("now.pot");
        const WrightRun run = runWright({command, "export", target(command), "-o", pot, "--source-letters", letters});
        if (run.status != 0) return "(export failed: " + run.err + ")";
        for (const po::Entry& e : po::readCatalogue(pot))
            if (e.context == context) return e.source;
        return "(no entry " + context + ")";
    }

    TempDir dir;
};

}  // namespace wright::testing
