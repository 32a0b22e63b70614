#pragma once
// Where the names of a region's three name-carrying records lie:
//   MAPNAMES (slot 3): a count N, then N name fields;
//   MAPPITEM (slot 0): a table of N positions and the location records; it
//     carries no count of its own, its length is the names record's count;
//   MAPDITEM (slot 1): a count D, a table of D pairs (position, unread) and
//     the dungeon records.
// Table positions count from the end of the table. A location or dungeon
// record starts with a count n of 6-byte items; its name field follows 71
// bytes after the items (FindRecordName).
//
// Every position is checked against the record it belongs to; what lies
// outside is reported. So are two name fields that partly overlap: a save
// writes every field whole, zero padding included, and one would wipe out
// part of the other.

#include "arcwright/name_field.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wright::arcwright {

inline constexpr std::int64_t kCountFieldSize = 4;
inline constexpr std::int64_t kLocationTableEntrySize = 4;
inline constexpr std::int64_t kDungeonTableEntrySize = 8;  // position, then 4 bytes never read
inline constexpr std::int64_t kRecordItemSize = 6;
inline constexpr std::int64_t kRecordNameAfterItems = 71;
// Problems listed one by one for a record; the rest are counted in one line.
inline constexpr std::size_t kProblemsListed = 10;

// Where the name of a location or dungeon record lies, relative to the
// record's start, given its item count n: 4 + 6·n + 71.
constexpr std::int64_t recordNameOffset(std::int32_t itemCount) {
    return kCountFieldSize + kRecordItemSize * itemCount + kRecordNameAfterItems;
}

// Where the names of one record lie. A position is relative to the record's
// start; nullopt marks an entry whose name lies (partly) outside the record.
struct NameLayout {
    std::int32_t count = 0;  // N or D as the record (or the names record) says
    std::vector<std::optional<std::int64_t>> positions;
    std::vector<std::string> problems;

    bool sound() const { return problems.empty(); }
};

NameLayout mapNamesLayout(std::string_view record);
NameLayout locationLayout(std::string_view record, std::int32_t mapNamesCount);
NameLayout dungeonLayout(std::string_view record);

}  // namespace wright::arcwright
