/*
 * Loads a region's three name records in the order their dependencies need, and gathers their
 * damage.
 */
#include "arcwright/region_load.h"

namespace wright::arcwright {

RegionLoad loadRegion(MapsArchive& archive, int region, FrenchLetters french, const LetterView& view,
                      LineBreakNames lineBreaks, const RegionLoadProgress& progress) {
    RegionLoad load;
    // Each record's damage is reported with it, and gathered.
    const auto read = [&](RegionRecord record, std::vector<std::string> damage) {
        // The damage is appended before the callback runs, so progress.read sees all damage so far
        // along with this record's own list.
        load.damage.insert(load.damage.end(), damage.begin(), damage.end());
        if (progress.read) progress.read(record, load, damage);
    };
    const auto reading = [&](RegionRecord record) {
        if (progress.reading) progress.reading(record);
    };

    reading(RegionRecord::MapNames);
    load.names = loadMapNames(archive, region, french);
    std::vector<std::string> damage = load.names.problems;
    // Only the first name that holds a line break is reported.
    if (lineBreaks == LineBreakNames::Damage) {
        if (const std::optional<std::size_t> broken = nameWithLineBreak(load.names.names))
            damage.push_back("MAPNAMES: name " + std::to_string(*broken) +
                             " holds a line break, which the names list cannot show");
    }
    read(RegionRecord::MapNames, std::move(damage));

    reading(RegionRecord::Locations);
    // Locations come second because their table length is the MAPNAMES count.
    load.locations = loadLocationNames(archive, region, load.names.count, french);
    read(RegionRecord::Locations, load.locations.problems);

    reading(RegionRecord::Dungeons);
    load.dungeons = loadDungeonNames(archive, region, french);
    // placeDungeons needs the location names, so dungeons load last.
    load.placement = placeDungeons(load.locations.names, load.dungeons, view);
    damage = load.dungeons.problems;
    if (load.placement.problem) damage.push_back(*load.placement.problem);
    read(RegionRecord::Dungeons, std::move(damage));
    // This is added after the dungeons' read callback, so it reaches load.damage but not the
    // per-record list given to progress.read.
    if (load.placement.unmatched)
        load.damage.push_back("the dungeon \"" + view(load.dungeons.names[*load.placement.unmatched]) +
                              "\" has no location of its name");
    return load;
}

}  // namespace wright::arcwright
