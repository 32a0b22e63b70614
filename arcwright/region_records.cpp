/*
 * Reads a region's three name-carrying records into NamesLoad values, places each dungeon beside
 * its location, and plans the field writes of a save. A load reads the whole record, asks the
 * layout where its names lie, and readNames decodes only those fields, keeping the record's bytes
 * and archive offset. LoadedRecords gathers those bytes so that expectLoaded can make each patch
 * of a later save expect them, and update brings them up to date once a save is written. Each plan
 * reads its record again and computes the layout anew, refusing the whole save when the record
 * cannot be read, a name lies outside it, or the lines do not fit its counts.
 */
#include "arcwright/region_records.h"

#include "fileio/little_endian.h"

#include <algorithm>

namespace wright::arcwright {
namespace {

// A missing position still adds an entry, empty and marked unreadable, so names and readable stay
// index for index with the layout's positions. The record is moved into the result only after the
// loop, because every name is cut from it with substr.
NamesLoad readNames(std::string record, std::int64_t offset, const NameLayout& layout, FrenchLetters french) {
    NamesLoad load;
    load.count = layout.count;
    load.problems = layout.problems;
    for (const auto& position : layout.positions) {
        load.readable.push_back(position.has_value());
        load.names.push_back(position ? readNameField(record.substr(static_cast<std::size_t>(*position)), french)
                                      : std::string());
    }
    load.recordOffset = offset;
    load.record = std::move(record);
    return load;
}

// The loaded record that holds [position, position + size), if one does.
const std::pair<std::int64_t, std::string>* holding(const LoadedRecords& loaded, std::int64_t position, std::size_t size) {
    // Returns the first loaded record holding the whole span; a span starting before a record, or
    // ending even one byte past it, is not held.
    for (const auto& r : loaded.records)
        if (position >= r.first && position + static_cast<std::int64_t>(size) <= r.first + static_cast<std::int64_t>(r.second.size()))
            return &r;
    return nullptr;
}

// The record as it is now, or the refusal when it cannot be read whole (the
// archive shrank since it was opened).
std::optional<std::string> recordForSave(MapsArchive& archive, int region, int slot, SavePlan& plan) {
    // A FileError becomes the plan's refusal instead of escaping, so the caller reports it like
    // any other refusal and no patch is made.
    try {
        return archive.readRecord(region, slot);
    } catch (const wright::FileError& error) {
        plan.refusal = std::string("the record cannot be read: ") + error.what();
        return std::nullopt;
    }
}

// Quotes only the first of the layout's problems; the plans call this only after the layout was
// found not sound.
std::string notSaved(const std::string& label, const NameLayout& layout) {
    return label + " has names outside its record (" + layout.problems.front() + ")";
}

}  // namespace

NamesLoad loadMapNames(MapsArchive& archive, int region, FrenchLetters french) {
    // The offset kept with the record is its place in the archive, which turns a field's position
    // inside the record into a file position for a later save.
    std::string record = archive.readRecord(region, kNamesSlot);
    const NameLayout layout = mapNamesLayout(record);
    return readNames(std::move(record), archive.entry(region, kNamesSlot).offset, layout, french);
}

// The location layout depends on the MAPNAMES count, so this load needs the count that
// loadMapNames returned.
NamesLoad loadLocationNames(MapsArchive& archive, int region, std::int32_t mapNamesCount, FrenchLetters french) {
    std::string record = archive.readRecord(region, kLocationSlot);
    const NameLayout layout = locationLayout(record, mapNamesCount);
    return readNames(std::move(record), archive.entry(region, kLocationSlot).offset, layout, french);
}

NamesLoad loadDungeonNames(MapsArchive& archive, int region, FrenchLetters french) {
    std::string record = archive.readRecord(region, kDungeonSlot);
    const NameLayout layout = dungeonLayout(record);
    return readNames(std::move(record), archive.entry(region, kDungeonSlot).offset, layout, french);
}

// Each patch goes into every loaded record that wholly holds it; replace swaps exactly
// bytes.size() bytes, so a record keeps its length, and a patch held by no record changes nothing.
// Run after a save is written, it makes the next save expect the bytes now on disk.
void LoadedRecords::update(const std::vector<FieldPatch>& patches) {
    for (const FieldPatch& p : patches)
        for (auto& r : records)
            if (p.position >= r.first && p.position + static_cast<std::int64_t>(p.bytes.size()) <=
                                             r.first + static_cast<std::int64_t>(r.second.size()))
                r.second.replace(static_cast<std::size_t>(p.position - r.first), p.bytes.size(), p.bytes);
}

void expectLoaded(std::vector<FieldPatch>& patches, const LoadedRecords& loaded) {
    for (FieldPatch& p : patches) {
        const auto* r = holding(loaded, p.position, p.bytes.size());
        // Bytes one longer than the field can never be found there.
        p.expected = r ? r->second.substr(static_cast<std::size_t>(p.position - r->first), p.bytes.size())
                       : std::string(p.bytes.size() + 1, '\0');
    }
}

DungeonPlacement placeDungeons(const std::vector<std::string>& locationNames, const NamesLoad& dungeons,
                               const LetterView& view) {
    // Example: locations A, B, C and dungeons C then A. C matches j=2, then A matches j=0, below
    // 2, so problem names dungeon 1, while lines become A, empty, C; the save would then give A to
    // dungeon 0 and swap the two names.
    DungeonPlacement placement;
    placement.lines.assign(locationNames.size(), std::string());
    std::optional<std::size_t> previousLine;
    for (std::size_t d = 0; d < dungeons.names.size(); ++d) {
        if (!dungeons.readable[d]) continue;  // reported with the load's problems
        // Linear search for the first equal location; a later location of the same name is never
        // chosen.
        std::size_t j = 0;
        while (j < locationNames.size() && locationNames[j] != dungeons.names[d]) ++j;
        // Placing stops here: dungeons after this one are not looked at, and lines keeps only what
        // was placed before.
        if (j == locationNames.size()) {
            placement.unmatched = d;
            return placement;
        }
        // The save gives the e-th dungeon the e-th non-empty line: that holds
        // only while each dungeon's location comes after the one before it.
        // (Two on one line, or one without a name, leave fewer lines than
        // dungeons, which the save refuses by itself.)
        if (!placement.problem && previousLine && j < *previousLine)
            placement.problem = "MAPDITEM: dungeon record " + std::to_string(d) + " (" + view(dungeons.names[d]) +
                                ") belongs to location " + std::to_string(j) + ", before the location of the dungeon before it";
        previousLine = j;
        placement.lines[j] = dungeons.names[d];
    }
    return placement;
}

SavePlan planMapNamesSave(MapsArchive& archive, int region, std::int32_t mapNamesCount,
                          const std::vector<std::string>& lines, FrenchLetters french) {
    SavePlan plan;
    const auto record = recordForSave(archive, region, kNamesSlot, plan);
    if (!record) return plan;
    const NameLayout layout = mapNamesLayout(*record);
    if (!layout.sound()) {
        plan.refusal = notSaved("MAPNAMES", layout);
        return plan;
    }
    // More lines would run into the next record; fewer would shorten the
    // location table that the next load reads with this count.
    if (static_cast<std::int64_t>(lines.size()) != mapNamesCount || layout.count != mapNamesCount) {
        plan.refusal = "the list has " + std::to_string(lines.size()) + " lines and the record holds " +
                       std::to_string(layout.count) + " names";
        return plan;
    }
    // The count is written back at the record's start as the same 4-byte little-endian value the
    // check above has just matched; the name fields follow at the layout's positions.
    const std::int64_t at = archive.entry(region, kNamesSlot).offset;
    std::string count(4, '\0');
    wright::storeI32LE(reinterpret_cast<unsigned char*>(count.data()), mapNamesCount);
    plan.patches.push_back({at, count});
    for (std::size_t i = 0; i < lines.size(); ++i)
        plan.patches.push_back({at + *layout.positions[i], makeNameField(lines[i], french)});
    return plan;
}

SavePlan planLocationSave(MapsArchive& archive, int region, std::int32_t mapNamesCount,
                          const std::vector<std::string>& lines, FrenchLetters french) {
    SavePlan plan;
    const auto record = recordForSave(archive, region, kLocationSlot, plan);
    if (!record) return plan;
    const NameLayout layout = locationLayout(*record, mapNamesCount);
    if (!layout.sound()) {
        plan.refusal = notSaved("MAPPITEM", layout);
        return plan;
    }
    // Fewer lines than location records would leave records unnamed; extra lines are allowed and
    // ignored, since patches are made only for the layout's positions.
    if (static_cast<std::int64_t>(lines.size()) < mapNamesCount) {
        plan.refusal = "the location list has " + std::to_string(lines.size()) + " lines for " +
                       std::to_string(mapNamesCount) + " location records";
        return plan;
    }
    const std::int64_t at = archive.entry(region, kLocationSlot).offset;
    for (std::size_t k = 0; k < layout.positions.size(); ++k)
        plan.patches.push_back({at + *layout.positions[k], makeNameField(lines[k], french)});
    return plan;
}

SavePlan planDungeonSave(MapsArchive& archive, int region, const std::vector<std::string>& lines,
                         FrenchLetters french) {
    SavePlan plan;
    const auto record = recordForSave(archive, region, kDungeonSlot, plan);
    if (!record) return plan;
    const NameLayout layout = dungeonLayout(*record);
    if (!layout.sound()) {
        plan.refusal = notSaved("MAPDITEM", layout);
        return plan;
    }
    // The table lists the dungeons in the order of the locations they belong
    // to, so the e-th dungeon takes the e-th non-empty line.
    std::vector<const std::string*> dungeonLines;
    // The pointers point into the caller's lines, which this function never changes. Example:
    // lines "", Keep, "", Crypt give Keep to dungeon 0 and Crypt to dungeon 1.
    for (const std::string& line : lines)
        if (!line.empty()) dungeonLines.push_back(&line);
    // More non-empty lines than dungeon records are allowed; the extra ones are never written.
    if (static_cast<std::int64_t>(dungeonLines.size()) < layout.count) {
        plan.refusal = "the dungeon list has " + std::to_string(dungeonLines.size()) + " names for " +
                       std::to_string(layout.count) + " dungeon records";
        return plan;
    }
    const std::int64_t at = archive.entry(region, kDungeonSlot).offset;
    for (std::size_t e = 0; e < layout.positions.size(); ++e)
        plan.patches.push_back({at + *layout.positions[e], makeNameField(*dungeonLines[e], french)});
    return plan;
}

}  // namespace wright::arcwright
