/*
 * Finds where the names of the three name-carrying map records lie, and reports what does not fit.
 * Each public function runs one fill routine through layoutOf, which ties a Problems collector to
 * the layout's problem list and closes it afterwards. The fill routines read counts with countAt
 * only after inside has checked the bytes. The table-driven ones turn table entries into record
 * starts, locate each name through recordName, and end with reportOverlaps.
 */
#include "arcwright/name_layout.h"

#include "fileio/little_endian.h"

#include <algorithm>

namespace wright::arcwright {
namespace {

// Reads with no bounds check; every caller first uses inside to make sure four bytes lie at `at`.
std::int32_t countAt(std::string_view record, std::int64_t at) {
    return wright::loadI32LE(reinterpret_cast<const unsigned char*>(record.data()) + at);
}

bool inside(std::string_view record, std::int64_t at, std::int64_t length) {
    // A negative start also counts as outside, which catches positions pushed below zero by
    // negative counts or table values.
    return at >= 0 && at + length <= static_cast<std::int64_t>(record.size());
}

// Collects the problems of one record, listing the first few.
class Problems {
public:
    Problems(std::string label, std::vector<std::string>& out) : label_(std::move(label)), out_(out) {}
    void add(const std::string& what) {
        // Every problem is counted, but only the first kProblemsListed are listed. finish must run
        // after the last add: 13 problems give 10 lines and "3 more problems".
        if (++count_ <= kProblemsListed) out_.push_back(label_ + ": " + what);
    }
    void finish() {
        if (count_ > kProblemsListed)
            out_.push_back(label_ + ": " + std::to_string(count_ - kProblemsListed) + " more problems");
    }

private:
    std::string label_;
    // This refers to the layout's problem list, so the layout must outlive the collector, as it
    // does in layoutOf.
    std::vector<std::string>& out_;
    std::size_t count_ = 0;
};

std::string range(std::int64_t from, std::int64_t length, std::string_view record) {
    return std::to_string(from) + " to " + std::to_string(from + length) + ", outside the record of " +
           std::to_string(record.size()) + " bytes";
}

// The name of the record that starts at `start` (relative to the record).
std::optional<std::int64_t> recordName(std::string_view record, std::int64_t start, const std::string& which,
                                       Problems& problems) {
    if (!inside(record, start, kCountFieldSize)) {
        problems.add(which + " starts at " + std::to_string(start) + ", outside the record of " +
                     std::to_string(record.size()) + " bytes");
        return std::nullopt;
    }
    // The record's first four bytes are its item count n. With n = 2, the name lies 4 + 12 + 71 =
    // 87 bytes after the record's start.
    const std::int64_t name = start + recordNameOffset(countAt(record, start));
    if (!inside(record, name, static_cast<std::int64_t>(kNameFieldSize))) {
        problems.add("the name of " + which + " lies at " + range(name, kNameFieldSize, record));
        return std::nullopt;
    }
    return name;
}

// Two records whose name fields share some bytes but not their start: a save
// writes each field whole, zero padding included, so one name would wipe out
// part of the other. Records that share one name field are fine.
void reportOverlaps(const NameLayout& layout, Problems& problems, const std::string& which) {
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < layout.positions.size(); ++k)
        if (layout.positions[k]) order.push_back(k);
    // The sort is stable, so fields at one position keep their index order. Only neighbours in
    // position order are compared, and equal positions (a shared field) pass. Positions 100 and
    // 120 are 20 apart, under 32, so they are reported.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return *layout.positions[a] < *layout.positions[b]; });
    for (std::size_t i = 1; i < order.size(); ++i) {
        const std::int64_t before = *layout.positions[order[i - 1]];
        const std::int64_t at = *layout.positions[order[i]];
        if (at != before && at - before < static_cast<std::int64_t>(kNameFieldSize))
            problems.add("the name fields of " + which + "s " + std::to_string(std::min(order[i - 1], order[i])) +
                         " and " + std::to_string(std::max(order[i - 1], order[i])) + " overlap");
    }
}

// The count that opens MAPNAMES and MAPDITEM, into layout.count; false (and
// a problem) when the record is too short to hold one or it is negative.
bool readCount(NameLayout& layout, Problems& problems, std::string_view record) {
    if (!inside(record, 0, kCountFieldSize)) {
        problems.add("the record of " + std::to_string(record.size()) + " bytes holds no count");
        return false;
    }
    layout.count = countAt(record, 0);
    if (layout.count < 0) {
        problems.add("the count " + std::to_string(layout.count) + " is negative");
        return false;
    }
    return true;
}

void mapNamesLayoutInto(NameLayout& layout, Problems& problems, std::string_view record) {
    if (!readCount(layout, problems, record)) return;
    // readCount has already ensured at least four bytes, so fit is never negative: a 100-byte
    // record fits (100 − 4) / 32 = 3 names.
    const std::int64_t fit = (static_cast<std::int64_t>(record.size()) - kCountFieldSize) / kNameFieldSize;
    if (layout.count > fit)
        problems.add(std::to_string(layout.count) + " names do not fit the record of " + std::to_string(record.size()) +
                     " bytes; " + std::to_string(fit) + " do");
    // With a count above fit, only the names that fit are listed, at 4, 36, 68 and so on.
    const std::int64_t listed = std::min<std::int64_t>(layout.count, fit);
    for (std::int64_t i = 0; i < listed; ++i)
        layout.positions.push_back(kCountFieldSize + i * static_cast<std::int64_t>(kNameFieldSize));
}

void locationLayoutInto(NameLayout& layout, Problems& problems, std::string_view record, std::int32_t mapNamesCount) {
    layout.count = mapNamesCount;
    if (mapNamesCount < 0) {
        problems.add("the names count " + std::to_string(mapNamesCount) + " gives no location table");
        return;
    }
    // Table entries count from the table's end. With three locations the table ends at 12, so an
    // entry of 0 is a record starting at byte 12.
    const std::int64_t tableEnd = kLocationTableEntrySize * mapNamesCount;
    if (!inside(record, 0, tableEnd))
        problems.add("the table of " + std::to_string(mapNamesCount) + " locations does not fit the record of " +
                     std::to_string(record.size()) + " bytes");
    // The walk stops at the first table entry outside the record, so positions may be shorter than
    // the count. Each entry walked pushes exactly one value, nullopt included, so index k stays
    // location k.
    for (std::int64_t k = 0; k < mapNamesCount && inside(record, k * kLocationTableEntrySize, kLocationTableEntrySize);
         ++k) {
        const std::int64_t start = tableEnd + countAt(record, k * kLocationTableEntrySize);
        layout.positions.push_back(recordName(record, start, "location record " + std::to_string(k), problems));
    }
    reportOverlaps(layout, problems, "location record");
}

void dungeonLayoutInto(NameLayout& layout, Problems& problems, std::string_view record) {
    if (!readCount(layout, problems, record)) return;
    // Only the first four bytes of each eight-byte entry are read. With two dungeons the table
    // ends at 4 + 16 = 20.
    const std::int64_t tableEnd = kCountFieldSize + kDungeonTableEntrySize * layout.count;
    if (!inside(record, 0, tableEnd))
        problems.add("the table of " + std::to_string(layout.count) + " dungeons does not fit the record of " +
                     std::to_string(record.size()) + " bytes");
    for (std::int64_t k = 0;
         k < layout.count && inside(record, kCountFieldSize + k * kDungeonTableEntrySize, kDungeonTableEntrySize); ++k) {
        const std::int64_t start = tableEnd + countAt(record, kCountFieldSize + k * kDungeonTableEntrySize);
        layout.positions.push_back(recordName(record, start, "dungeon record " + std::to_string(k), problems));
    }
    reportOverlaps(layout, problems, "dungeon record");
}

template <typename Fill>
NameLayout layoutOf(const char* label, Fill fill) {
    NameLayout layout;
    Problems problems(label, layout.problems);
    // finish runs after fill, so the summary line comes last.
    fill(layout, problems);
    problems.finish();
    return layout;
}

}  // namespace

NameLayout mapNamesLayout(std::string_view record) {
    return layoutOf("MAPNAMES", [&](NameLayout& l, Problems& p) { mapNamesLayoutInto(l, p, record); });
}

NameLayout locationLayout(std::string_view record, std::int32_t mapNamesCount) {
    return layoutOf("MAPPITEM", [&](NameLayout& l, Problems& p) { locationLayoutInto(l, p, record, mapNamesCount); });
}

NameLayout dungeonLayout(std::string_view record) {
    return layoutOf("MAPDITEM", [&](NameLayout& l, Problems& p) { dungeonLayoutInto(l, p, record); });
}

}  // namespace wright::arcwright
