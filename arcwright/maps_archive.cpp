/*
 * Reads and checks the map archive's directory at its fixed place, and tells a save which bytes
 * are name fields. parseDirectory turns the raw directory into entries with computed offsets,
 * directoryProblem rejects entries that do not fit between the header and the directory, and
 * readDirectory joins the two behind a size check. mapsArchiveKind gives readDirectory and
 * nameFields to the durability layer, and MapsArchive reads the directory once when it is built.
 */
#include "arcwright/maps_archive.h"

#include "arcwright/name_layout.h"
#include "fileio/little_endian.h"

namespace wright::arcwright {

RegionDirectory parseDirectory(std::string_view bytes) {
    RegionDirectory directory;  // every entry starts from its member initialisers
    // Offsets are a running 64-bit sum of sizes: with sizes 100 and 50, the first three records
    // start at 4, 104 and 154. A negative size moves every later offset backwards, which
    // directoryProblem then rejects.
    std::int64_t offset = kFirstRecordOffset;
    for (int i = 0; i < kDirectoryEntryCount; ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + i * kDirectoryEntrySize;
        DirectoryEntry& entry = directory[i / kSlotsPerRegion][i % kSlotsPerRegion];
        const std::string_view name(reinterpret_cast<const char*>(p), kDirectoryNameSize);
        // find gives npos when the 12 bytes hold no zero, so the name keeps all 12.
        entry.name = std::string(name.substr(0, name.find('\0')));
        entry.field = wright::loadU16LE(p + kDirectoryNameSize);
        entry.size = wright::loadI32LE(p + kDirectoryNameSize + 2);
        entry.offset = offset;
        offset += entry.size;
    }
    return directory;
}

std::optional<std::string> directoryProblem(const RegionDirectory& directory) {
    for (int r = 0; r < kRegionCount; ++r) {
        for (int s = 0; s < kSlotsPerRegion; ++s) {
            const DirectoryEntry& e = directory[r][s];
            const std::string which = "the record " + e.name + " (region " + std::to_string(r) + ", slot " +
                                      std::to_string(s) + ")";
            if (e.size < 0) return which + " has the size " + std::to_string(e.size);
            // The first faulty entry in region-major order is reported. The end check keeps every
            // record before the directory that its size was read from.
            if (e.offset < kFirstRecordOffset || e.offset + e.size > kMapsDirectoryOffset)
                return which + " runs from " + std::to_string(e.offset) + " to " + std::to_string(e.offset + e.size) +
                       ", past the directory at " + std::to_string(kMapsDirectoryOffset);
        }
    }
    return std::nullopt;
}

namespace {

// The directory of a file that is a map archive, or ArchiveRejected.
RegionDirectory readDirectory(ArchiveFile& file) {
    const std::int64_t size = file.size();
    // The size is checked first so that the whole directory read at kMapsDirectoryOffset lies
    // inside the file.
    if (size < kMapsMinimumSize)
        throw ArchiveRejected("the file holds " + std::to_string(size) + " bytes, fewer than the " +
                              std::to_string(kMapsMinimumSize) + " that reach the end of the directory");
    RegionDirectory directory = parseDirectory(file.readAt(kMapsDirectoryOffset, kDirectorySize));
    if (const auto problem = directoryProblem(directory)) throw ArchiveRejected(*problem);
    return directory;
}

std::vector<FieldSpan> nameFields(ArchiveFile& file) {
    const RegionDirectory directory = readDirectory(file);
    std::vector<FieldSpan> fields;
    // Layout positions count from the record's start, so adding the record's offset makes them
    // archive positions. Entries marked nullopt are left out.
    const auto add = [&](const DirectoryEntry& e, const NameLayout& layout) {
        for (const auto& position : layout.positions)
            if (position) fields.push_back({e.offset + *position, kNameFieldSize});
    };
    for (const auto& region : directory) {
        const DirectoryEntry& names = region[kNamesSlot];
        const std::string namesRecord = file.readAt(names.offset, static_cast<std::size_t>(names.size));
        const NameLayout namesLayout = mapNamesLayout(namesRecord);
        // The MAPNAMES count is a field a save writes, but only when the record is long enough to
        // hold it.
        if (namesRecord.size() >= static_cast<std::size_t>(kCountFieldSize))
            fields.push_back({names.offset, static_cast<std::size_t>(kCountFieldSize)});
        add(names, namesLayout);
        const DirectoryEntry& locations = region[kLocationSlot];
        // MAPPITEM has no count of its own, so its table length is this region's MAPNAMES count.
        add(locations, locationLayout(file.readAt(locations.offset, static_cast<std::size_t>(locations.size)),
                                      namesLayout.count));
        const DirectoryEntry& dungeons = region[kDungeonSlot];
        add(dungeons, dungeonLayout(file.readAt(dungeons.offset, static_cast<std::size_t>(dungeons.size))));
    }
    return fields;
}

}  // namespace

bool holdsMapsDirectory(ArchiveFile& file) {
    try {
        readDirectory(file);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

const ArchiveKind& mapsArchiveKind() {
    // This is built once, on the first call. Identification only needs readDirectory to throw or
    // not, so its result is dropped.
    static const ArchiveKind kind{[](ArchiveFile& file) { readDirectory(file); }, nameFields};
    return kind;
}

MapsArchive::MapsArchive(const std::string& path, Access access)
    : file_(openArchive(path, access, mapsArchiveKind())), directory_(readDirectory(file_)) {}

std::string MapsArchive::readRecord(int region, int slot) {
    // entry goes through std::array::at, so a region or slot out of range throws before anything
    // is read.
    const DirectoryEntry& e = entry(region, slot);
    return file_.readAt(e.offset, static_cast<std::size_t>(e.size));
}

}  // namespace wright::arcwright
