#pragma once
// A region loaded whole, as the editor loads it: its three name-carrying
// records read in order (MAPNAMES, MAPPITEM with the names record's count,
// MAPDITEM), each dungeon placed beside its location, and what is damaged
// gathered in the order it is found. The window shows each record as it
// comes and logs its damage; wright takes the whole region at once. Neither
// takes a lock here: a caller reads under the lock it holds.

#include "arcwright/maps_archive.h"
#include "arcwright/region_records.h"
#include "common/letter_views.h"
#include "common/progress.h"

#include <string>
#include <vector>

namespace wright::arcwright {

enum class RegionRecord { MapNames, Locations, Dungeons };

// Whether a MAPNAMES name holding a line break is damage. A list that shows
// one name per line would show it as two lines, and the save, which matches
// lines to fields by position, would move every later name: the window
// refuses such a region. A catalogue carries the name as it is.
enum class LineBreakNames { Taken, Damage };

struct RegionLoad {
    NamesLoad names;      // MAPNAMES
    NamesLoad locations;  // MAPPITEM
    NamesLoad dungeons;   // MAPDITEM
    DungeonPlacement placement;
    // What is damaged, UTF-8, a name shown through the caller's view: each
    // record's problems in load order, then the placing's, and last the
    // dungeon with no location of its name, where placing stopped.
    std::vector<std::string> damage;

    // Whether every name was read from inside its record and placed: only
    // then may the region's names be saved.
    bool sound() const { return damage.empty(); }
};

// What a load reports as it goes: `reading` before each record is read;
// `read` once it is, with the region so far and the damage that record
// added (for MAPDITEM, the placing's too, but not the dungeon with no
// location, which only `placement.unmatched` and the end of `damage` tell).
struct RegionLoadProgress {
    Progress<RegionRecord> reading;
    Progress<RegionRecord, const RegionLoad&, const std::vector<std::string>&> read;
};

// Throws FileError when a record cannot be read; what was reported of the
// records before stands.
RegionLoad loadRegion(MapsArchive& archive, int region, FrenchLetters french, const LetterView& view,
                      LineBreakNames lineBreaks, const RegionLoadProgress& progress = {});

}  // namespace wright::arcwright
