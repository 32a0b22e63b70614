/*
 * Reads and writes quest files along one validation path. The header gives the record count, the
 * whole index is checked against the file's length, and only then are record bytes copied into a
 * RecordTable. ReadQuestFile loads the file in one read and runs the same checks as parseQuestFile
 * on that in-memory image, optionally keeping the image as a stamp. Writing goes through a
 * ByteSink: WriteQuestFile emits the header and index, then the records in table order, at the
 * offsets writtenOffsets computes. saveQuestFile checks the table first, streams through a
 * FileWriter, and copies the new offsets into the table only after the commit succeeds.
 */
#include "questwright/quest_file.h"

#include "fileio/binary_file.h"
#include "fileio/file_writer.h"
#include "fileio/little_endian.h"

#include <cerrno>
#include <string>

namespace wright::questwright {
namespace {

// One record's place as the index gives it; the size is derived from the next offset, since the
// file stores none.
struct Extent {
    std::uint16_t id;
    std::uint32_t offset;
    std::uint32_t size;
};

const unsigned char* bytesOf(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

std::string number(std::uint64_t n) {
    return std::to_string(n);
}

// The record count the header gives. A header below one entry gives no
// record: such a file has no last record to end at the file's end, and
// writing it back would leave the header alone, so it is refused, not taken
// as an empty quest.
std::size_t countFromHeader(std::string_view header) {
    // The first two bytes, little-endian; callers check the file size first, so both bytes exist.
    const std::uint16_t indexLength = loadU16LE(bytesOf(header));
    if (indexLength < kIndexEntrySize)
        throw QuestFileError("its header gives an index of " + number(indexLength) + " bytes, less than one " +
                             number(kIndexEntrySize) + "-byte entry: the file holds no record");
    // A remainder is dropped: a header of 13 gives 2 records, whose index ends at byte 14.
    return indexLength / kIndexEntrySize;
}

// Checked before the file is read, so an oversized file is never allocated; the lower bound keeps
// countFromHeader inside the image.
void checkFileSize(std::uint64_t fileSize) {
    if (fileSize > kMaxQuestFileSize)
        throw QuestFileError("the file is " + number(fileSize) + " bytes long, more than a quest file can be (" +
                             number(kMaxQuestFileSize) + " bytes)");
    if (fileSize < kHeaderSize)
        throw QuestFileError("the file is " + number(fileSize) + " bytes long and ends inside its " +
                             number(kHeaderSize) + "-byte header");
}

void checkIndexFits(std::size_t count, std::uint64_t fileSize) {
    // Must run before extentsFromIndex, which reads count six-byte entries from the image with no
    // bounds check of its own; for example, 3 records need 20 bytes.
    const std::uint64_t indexEnd = firstRecordOffset(count);
    if (indexEnd > fileSize)
        throw QuestFileError("its index of " + number(count) + " records ends at byte " + number(indexEnd) +
                             ", beyond the end of the file (" + number(fileSize) + " bytes)");
}

// Reads the index entries and checks every record's place before any record
// byte is taken.
std::vector<Extent> extentsFromIndex(std::string_view index, std::size_t count, std::uint64_t fileSize) {
    std::vector<Extent> extents(count);
    const std::uint32_t indexEnd = firstRecordOffset(count);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* entry = bytesOf(index) + i * kIndexEntrySize;
        extents[i].id = loadU16LE(entry);
        extents[i].offset = loadU32LE(entry + 2);
        const std::uint32_t offset = extents[i].offset;
        if (offset < indexEnd)
            throw QuestFileError("record " + number(i) + " starts at byte " + number(offset) +
                                 ", before the end of the index (byte " + number(indexEnd) + ")");
        if (offset > fileSize)
            throw QuestFileError("record " + number(i) + " starts at byte " + number(offset) +
                                 ", beyond the end of the file (" + number(fileSize) + " bytes)");
        // Equal offsets pass, giving a zero-length record.
        if (i > 0 && offset < extents[i - 1].offset)
            throw QuestFileError("the offsets are not ascending: record " + number(i) + " starts at byte " +
                                 number(offset) + ", before record " + number(i - 1) + " (byte " +
                                 number(extents[i - 1].offset) + ")");
    }
    for (std::size_t i = 0; i < count; ++i) {
        // Sizes come from the neighbouring offset: in a 30-byte file with offsets 14 and 20, the
        // records are 6 and 10 bytes. Ascending offsets keep the subtraction from going negative.
        const std::uint64_t end = i + 1 < count ? extents[i + 1].offset : fileSize;
        const std::uint64_t size = end - extents[i].offset;
        if (size > kMaxRecordSize)
            throw QuestFileError("record " + number(i) + " is " + number(size) + " bytes long, more than " +
                                 number(kMaxRecordSize));
        extents[i].size = static_cast<std::uint32_t>(size);
    }
    return extents;
}

// The records from the bytes that start at byte `base` of the file.
RecordTable recordsFrom(const std::vector<Extent>& extents, std::string_view body, std::uint32_t base) {
    RecordTable table(extents.size());
    for (std::size_t i = 0; i < extents.size(); ++i) {
        table[i].id = extents[i].id;
        table[i].offset = extents[i].offset;
        // With base 0, offsets index the body directly, and extentsFromIndex has kept every range
        // inside it.
        table[i].data.assign(body.substr(extents[i].offset - base, extents[i].size));
    }
    return table;
}

}  // namespace

RecordTable parseQuestFile(std::string_view image) {
    checkFileSize(image.size());
    const std::size_t count = countFromHeader(image);
    checkIndexFits(count, image.size());
    const auto extents = extentsFromIndex(image.substr(kHeaderSize), count, image.size());
    // The image holds both the index and the body, so the base is 0.
    return recordsFrom(extents, image, 0);
}

RecordTable ReadQuestFile(const std::string& path, const Progress<ReadStep>& progress, FileStamp* stamp) {
    // The system opens a folder too, and gives it a length that is no file's.
    const PathKind kind = pathKind(path);
    if (kind == PathKind::Folder) throw QuestFileError("it is a folder");
    if (kind == PathKind::Other) throw QuestFileError("it is not a regular file");
    try {
        BinaryFile file(path, "rb");
        if (progress) progress(ReadStep::Header);
        const std::int64_t fileSize = file.size();
        // The length is checked before the buffer is allocated, so a huge file is refused without
        // being read.
        checkFileSize(static_cast<std::uint64_t>(fileSize));
        // The whole file in one read, bounded above: the index, the records,
        // and what a save checks is still there.
        std::string image(static_cast<std::size_t>(fileSize), '\0');
        file.seek(0);
        file.readExact(image.data(), image.size());
        const std::int64_t modified = file.modified();
        // Closed before validation, so a rejected file is not held open while the error
        // propagates.
        file.close();
        const std::size_t count = countFromHeader(image);
        checkIndexFits(count, static_cast<std::uint64_t>(fileSize));
        const auto extents =
            extentsFromIndex(std::string_view(image).substr(kHeaderSize), count, static_cast<std::uint64_t>(fileSize));

        if (progress) progress(ReadStep::Records);
        RecordTable table = recordsFrom(extents, image, 0);
        // The image is moved into the stamp only after recordsFrom has copied every record out of
        // it; moving it earlier would leave recordsFrom an empty string.
        if (stamp) *stamp = FileStamp{fileSize, modified, std::move(image)};
        return table;
    } catch (const FileError& error) {
        // Only file errors are rewrapped here; a QuestFileError from the checks passes through
        // unchanged.
        throw QuestFileError(std::string("cannot ") + stepName(error.step()) + " the file: " + error.reason());
    }
}

void checkWritable(const RecordTable& table) {
    // The header stores count * 6 in 16 bits, which caps the count at 10922. With record sizes
    // also capped, every offset stays within kMaxQuestFileSize, and that fits in 32 bits.
    if (table.size() > kMaxRecordCount)
        throw QuestFileError("the quest has " + number(table.size()) + " records, more than its index can hold (" +
                             number(kMaxRecordCount) + ")");
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].data.size() > kMaxRecordSize)
            throw QuestFileError("record " + number(i) + " is " + number(table[i].data.size()) +
                                 " bytes long, more than " + number(kMaxRecordSize));
}

std::vector<std::uint32_t> writtenOffsets(const RecordTable& table) {
    std::vector<std::uint32_t> offsets(table.size());
    // Records follow the index with no gap: two records of 5 and 3 bytes get offsets 14 and 19.
    std::uint32_t running = firstRecordOffset(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        offsets[i] = running;
        running += table[i].size();
    }
    return offsets;
}

std::vector<std::uint32_t> WriteQuestFile(const RecordTable& table, ByteSink& sink, const Progress<WriteStep>& progress) {
    checkWritable(table);
    const std::vector<std::uint32_t> offsets = writtenOffsets(table);

    // Phase one: the header and the index.
    std::string index;
    index.reserve(firstRecordOffset(table.size()));
    // Header and index share one buffer, so phase one is a single sink write; the header value is
    // the index length, 12 for two records.
    appendU16LE(index, static_cast<std::uint16_t>(table.size() * kIndexEntrySize));
    for (std::size_t i = 0; i < table.size(); ++i) {
        appendU16LE(index, table[i].id);
        appendU32LE(index, offsets[i]);
    }
    sink.write(index);
    if (progress) progress(WriteStep::IndexWritten);

    // Phase two: the records, back to back in table order.
    for (const QRCRecord& record : table) sink.write(record.data);
    return offsets;
}

std::string questFileImage(const RecordTable& table) {
    // Collects the image in memory; no progress is reported.
    struct StringSink final : ByteSink {
        std::string out;
        void write(std::string_view bytes) override { out.append(bytes); }
    } sink;
    WriteQuestFile(table, sink);
    return sink.out;
}

namespace {

}  // namespace

QuestFileError saveFailure(const FileError& error) {
    // Read-only and hard-link refusals keep the writer's own reason; only a changed-file refusal
    // gets a fixed message.
    if (dynamic_cast<const ReadOnlyFileError*>(&error)) return QuestFileError(error.reason());
    if (dynamic_cast<const ChangedFileError*>(&error))
        return QuestFileError("it was changed by another program since it was loaded");
    if (dynamic_cast<const HardLinkedFileError*>(&error)) return QuestFileError(error.reason());
    const char* what = "cannot write the file: ";
    switch (error.step()) {
        case FileStep::Create:
        // A failure to open the target is reported as a failure to create it.
        case FileStep::Open: what = "cannot create the file: "; break;
        case FileStep::Sync: what = "cannot write the file to disk: "; break;
        case FileStep::Rename: what = "cannot save the file: "; break;
        default: break;
    }
    return QuestFileError(what + error.reason());
}

QuestSaved saveQuestFile(const std::string& path, RecordTable& table, const Progress<WriteStep>& progress,
                         const FileStamp* expected) {
    // Checked before the file writer exists, so nothing is created for a table that cannot be
    // written.
    checkWritable(table);
    const PathKind kind = pathKind(path);
    if (kind == PathKind::Folder || kind == PathKind::Other) throw QuestFileError("it is not a regular file");
    std::vector<std::uint32_t> offsets;
    QuestSaved saved;
    try {
        FileWriter out(path, expected ? std::optional<FileStamp>(*expected) : std::nullopt);
        if (progress) progress(WriteStep::Created);
        // Each write goes both to the file writer and to memory, so the returned stamp holds
        // exactly the bytes written.
        struct Image final : ByteSink {
            FileWriter& out;
            std::string bytes;
            explicit Image(FileWriter& o) : out(o) {}
            void write(std::string_view b) override {
                out.write(b);
                bytes.append(b);
            }
        } sink(out);
        // WriteStep::Created has already been reported; WriteQuestFile adds IndexWritten.
        offsets = WriteQuestFile(table, sink, progress);
        out.commit();
        saved.written = out.writtenStamp(std::move(sink.bytes));
        // A failed folder sync is returned, not thrown, because the file is already in place.
        saved.folderSyncFailure = out.folderSyncFailure();
    } catch (const FileError& error) {
        throw saveFailure(error);
    }
    // Reached only when the commit succeeded; on any throw the table keeps its previous offsets.
    for (std::size_t i = 0; i < table.size(); ++i) table[i].offset = offsets[i];
    return saved;
}

}  // namespace wright::questwright
