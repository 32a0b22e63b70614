#pragma once
// The names of a region's three name-carrying records (MAPNAMES, MAPPITEM,
// MAPDITEM; where they lie: name_layout.h), read for the lists and written
// back. Only name fields are ever read from or written into the records;
// everything else is stepped over, and a position outside its record is
// reported, never touched.

#include "arcwright/maps_archive.h"
#include "arcwright/name_layout.h"
#include "fileio/in_place_save.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wright::arcwright {

// One load phase: the names in list order, and what was wrong.
struct NamesLoad {
    std::int32_t count = 0;
    std::vector<std::string> names;  // an entry outside its record lists as ""
    std::vector<std::string> problems;
    std::vector<bool> readable;      // per name: whether it came from the record
    // The record as it was read, and where it lies: a save of these names
    // expects its fields to hold these bytes still.
    std::int64_t recordOffset = 0;
    std::string record;
};

// The bytes a region's lists were loaded from, so that a save can tell
// whether another program changed them since (expectLoaded).
struct LoadedRecords {
    std::vector<std::pair<std::int64_t, std::string>> records;  // offset, bytes

    void keep(const NamesLoad& load) { records.emplace_back(load.recordOffset, load.record); }
    // Writes `patches` into what was loaded, once they are saved.
    void update(const std::vector<FieldPatch>& patches);
};

// Gives each patch the bytes `loaded` holds at its place as those it
// expects to replace; a patch outside what was loaded expects nothing it
// could find (so another program's record layout is never written over).
void expectLoaded(std::vector<FieldPatch>& patches, const LoadedRecords& loaded);

NamesLoad loadMapNames(MapsArchive& archive, int region, FrenchLetters french);
NamesLoad loadLocationNames(MapsArchive& archive, int region, std::int32_t mapNamesCount, FrenchLetters french);
NamesLoad loadDungeonNames(MapsArchive& archive, int region, FrenchLetters french);

// Each dungeon goes beside the first location of the same name, compared byte
// for byte. `lines` has one entry per location, "" where no dungeon is.
struct DungeonPlacement {
    std::vector<std::string> lines;
    std::optional<std::size_t> unmatched;  // the first dungeon with no location: placing stopped there
    // Set when a dungeon belongs to a location before that of the dungeon
    // listed before it: the save, which takes the lines in order, would give
    // it another dungeon's name. UTF-8, naming the dungeon through the view.
    std::optional<std::string> problem;
};
DungeonPlacement placeDungeons(const std::vector<std::string>& locationNames, const NamesLoad& dungeons,
                               const LetterView& view);

// The writes of one save, all checked before any is made; `refusal` says why
// nothing may be written (a damaged record, or one that cannot be read).
struct SavePlan {
    std::vector<FieldPatch> patches;
    std::optional<std::string> refusal;
};

// MAPNAMES: the count and one field per line; refused unless the lines are
// exactly the record's names.
SavePlan planMapNamesSave(MapsArchive& archive, int region, std::int32_t mapNamesCount,
                          const std::vector<std::string>& lines, FrenchLetters french);
// MAPPITEM: line k into location record k; lines beyond N are not written.
SavePlan planLocationSave(MapsArchive& archive, int region, std::int32_t mapNamesCount,
                          const std::vector<std::string>& lines, FrenchLetters french);
// MAPDITEM: the e-th non-empty line into the e-th dungeon of the table, D read
// again from the record.
SavePlan planDungeonSave(MapsArchive& archive, int region, const std::vector<std::string>& lines,
                         FrenchLetters french);

}  // namespace wright::arcwright
