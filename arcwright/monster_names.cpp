/*
 * Handles the monster names as fixed fields at the positions in MonsterNameOffsets, without
 * parsing the archive. identify and nameFields make up the archive kind given to openArchive.
 * readFields takes the raw 24-byte fields under a reading lock, and readNames turns them into
 * text. savePatches turns edited lines back into fields, which saveNames writes in place.
 */
#include "arcwright/monster_names.h"

#include "arcwright/maps_archive.h"

namespace wright::arcwright {

namespace {

void identify(ArchiveFile& file) {
    const std::int64_t size = file.size();
    if (size < kMonsterMinimumSize)
        throw ArchiveRejected("the file holds " + std::to_string(size) + " bytes, fewer than the " +
                              std::to_string(kMonsterMinimumSize) + " that reach the end of the last monster name");
    // A map archive is long enough to pass the size check, so its directory is looked for by name.
    if (holdsMapsDirectory(file))
        throw ArchiveRejected("it is a map archive (MAPS.BSA), with the directory of " + std::to_string(kRegionCount) +
                              " regions' records; the monster names are in MONSTER.BSA");
}

// The positions are fixed, so the file is never consulted.
std::vector<FieldSpan> nameFields(ArchiveFile&) {
    std::vector<FieldSpan> fields;
    for (const std::int64_t offset : MonsterNameOffsets) fields.push_back({offset, kMonsterNameSize});
    return fields;
}

}  // namespace

const ArchiveKind& monsterArchiveKind() {
    static const ArchiveKind kind{identify, nameFields};
    return kind;
}

MonsterArchive::MonsterArchive(const std::string& path, Access access)
    : file_(openArchive(path, access, monsterArchiveKind())) {}

std::vector<std::string> MonsterArchive::readFields() {
    std::vector<std::string> fields;
    fields.reserve(kMonsterCount);
    ReadingLock reading(file_);
    for (const std::int64_t offset : MonsterNameOffsets) fields.push_back(file_.readAt(offset, kMonsterNameSize));
    return fields;
}

std::vector<std::string> MonsterArchive::readNames(FrenchLetters french) {
    std::vector<std::string> names;
    names.reserve(kMonsterCount);
    for (const std::string& field : readFields()) names.push_back(readFixedName(field, french));
    return names;
}

std::vector<FieldPatch> MonsterArchive::savePatches(const std::vector<std::string>& lines, FrenchLetters french,
                                                    const std::vector<std::string>* loaded) {
    std::vector<FieldPatch> patches;
    for (int i = 0; i < kMonsterCount; ++i) {
        // A missing line becomes an empty name, so all 43 fields are always written. With 40
        // lines, fields 40 to 42 become 24 zero bytes each.
        const std::string_view line = i < static_cast<int>(lines.size()) ? std::string_view(lines[i]) : std::string_view();
        patches.push_back({MonsterNameOffsets[i], makeFixedField(line, kMonsterNameSize, french), std::nullopt});
        // A patch gets an expected value only when loaded holds an entry at its index.
        if (loaded && static_cast<std::size_t>(i) < loaded->size()) patches.back().expected = (*loaded)[i];
    }
    return patches;
}

void MonsterArchive::saveNames(const std::vector<std::string>& lines, FrenchLetters french,
                               const std::vector<std::string>* loaded) {
    writePatches(file_, savePatches(lines, french, loaded));
}

}  // namespace wright::arcwright
