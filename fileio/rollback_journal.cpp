/*
 * Keeps the rollback journal that guards a save's in-place writes into an archive. writeJournal
 * records each field's position with its old and new bytes behind a header holding the archive's
 * size, a fingerprint of its ends, a random nonce and the record count; the count is written only
 * after the records are synced, so a journal with a count of 0 means no field was touched.
 * rollBackUnfinishedSave reads the journal through readJournal and decode, checks it against the
 * save's field spans and the archive, writes the old bytes back, flushes and removes the journal.
 * Every checksum is 64-bit FNV-1a, and each write-side step first passes through countCall.
 */
#include "fileio/rollback_journal.h"

#include "fileio/little_endian.h"
#include "fileio/os.h"
#include "fileio/write_faults.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <string_view>
#include <utility>

namespace wright {
namespace {

// The full magic, compared against a journal's first 8 bytes; only a match is decoded as this
// format.
constexpr std::string_view kMagic{"WRJRNL02", 8};
// What every journal of this program begins with, whatever its format.
constexpr std::string_view kMagicStem{"WRJRNL", 6};
// 64-bit FNV-1a offset basis and prime.
constexpr std::uint64_t kFnvBasis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;
// Magic, size, fingerprint, nonce, count, zero, then the header's checksum.
constexpr std::size_t kCountAt = 32;
// The header checksum covers bytes 0 to 39 and is stored at 40, so the header is 48 bytes.
constexpr std::size_t kHeaderChecked = 40;
constexpr std::size_t kHeaderSize = kHeaderChecked + 8;
// A record is its position (8 bytes), one length (4), the old bytes, the new bytes of that same
// length, and an 8-byte checksum: a 4-byte field takes 12 + 8 + 8 = 28 bytes.
constexpr std::size_t kRecordHeadSize = 8 + 4;
constexpr std::size_t kChecksumSize = 8;

// Passing an earlier hash continues it, which lets fingerprint chain two spans and records start
// from the nonce's hash.
std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = kFnvBasis) {
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= kFnvPrime;
    }
    return hash;
}

// Low half first, so the 8 bytes are little-endian.
void appendU64LE(std::string& out, std::uint64_t v) {
    appendU32LE(out, static_cast<std::uint32_t>(v));
    appendU32LE(out, static_cast<std::uint32_t>(v >> 32));
}

std::uint64_t loadU64LE(std::string_view bytes, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return loadU32LE(p) | (static_cast<std::uint64_t>(loadU32LE(p + 4)) << 32);
}

std::string u64Bytes(std::uint64_t v) {
    std::string out;
    appendU64LE(out, v);
    return out;
}

// Every write-side call on the journal counts for the WriteFaults seam, as
// the archive's own writes and syncs do.
void countCall(const std::string& path, FileStep step) {
    // The fault is raised before the real call, so an injected failure means the step was never
    // attempted.
    if (const int error = WriteFaults::next()) throw FileError(path, step, error);
}

// The archive's first and last kFingerprintSpan bytes, those of the fields
// counted as zeros: the fields hold old, new or torn bytes by the time a
// journal is read, the rest of the archive what it held when it was written.
std::uint64_t fingerprint(ArchiveFile& archive, std::int64_t size, const std::vector<JournalField>& fields) {
    // Two spans that never overlap: were the span 10, a 15-byte archive gives [0,10) and [10,15),
    // and a 6-byte one gives [0,6) and an empty [6,6).
    const std::int64_t firstEnd = std::min(size, kFingerprintSpan);
    const std::int64_t lastStart = std::max(firstEnd, size - kFingerprintSpan);
    std::uint64_t hash = kFnvBasis;
    for (const auto& [start, end] : {std::pair{std::int64_t{0}, firstEnd}, std::pair{lastStart, size}}) {
        std::string bytes = archive.readAt(start, static_cast<std::size_t>(end - start));
        for (const JournalField& f : fields) {
            const std::int64_t from = std::max(start, f.position);
            // A field's length is that of its old bytes; only its part inside the current span is
            // zeroed, at offsets relative to the span's start.
            const std::int64_t to = std::min(end, f.position + static_cast<std::int64_t>(f.oldBytes.size()));
            if (from < to) std::fill(bytes.begin() + (from - start), bytes.begin() + (to - start), '\0');
        }
        hash = fnv1a(bytes, hash);
    }
    return hash;
}

// count stays 0 in the first write of a journal and is set once the records are synced.
struct Header {
    std::int64_t archiveSize = 0;
    std::uint64_t fingerprint = 0;
    std::uint64_t nonce = 0;
    std::uint32_t count = 0;
};

std::string encodeHeader(const Header& h) {
    std::string out(kMagic);
    appendU64LE(out, static_cast<std::uint64_t>(h.archiveSize));
    appendU64LE(out, h.fingerprint);
    appendU64LE(out, h.nonce);
    appendU32LE(out, h.count);
    // A reserved zero word, still inside the header checksum.
    appendU32LE(out, 0);
    appendU64LE(out, fnv1a(out));
    return out;
}

// The record keeps one length for both old and new bytes; decode reads both with it.
std::string encodeRecord(const JournalField& f, std::uint64_t nonce) {
    std::string out;
    appendU64LE(out, static_cast<std::uint64_t>(f.position));
    appendU32LE(out, static_cast<std::uint32_t>(f.oldBytes.size()));
    out += f.oldBytes;
    out += f.newBytes;
    // Seeding with the nonce's hash makes a record copied from a journal with another nonce fail
    // its checksum.
    appendU64LE(out, fnv1a(out, fnv1a(u64Bytes(nonce))));
    return out;
}

// What was found at the journal's name.
struct Decoded {
    enum class Kind {
        Whole,
        NeverCounted,  // torn before its count was written: no field was touched
        Unreadable,
    } kind = Kind::Unreadable;
    Header header;
    std::vector<JournalField> records;  // those that pass their checksums, in order
    std::string why;                    // why it is not whole
};

// Classifies the bytes and keeps every record that passes its checksum, even when the journal as a
// whole is not whole, so showsNoWrite can use them.
Decoded decode(std::string_view bytes) {
    Decoded d;
    if (bytes.size() < kHeaderSize) {
        // A journal is created empty and then written by one call: shorter
        // than its header, it never got as far as its count.
        const std::size_t n = std::min(bytes.size(), kMagic.size());
        // An empty file compares empty prefixes and so counts as never counted, as does any prefix
        // of the magic; other short files are unreadable.
        d.kind = bytes.substr(0, n) == kMagic.substr(0, n) ? Decoded::Kind::NeverCounted : Decoded::Kind::Unreadable;
        d.why = "it is not a journal of this program";
        return d;
    }
    if (bytes.substr(0, kMagic.size()) != kMagic) {
        // Kind stays Unreadable either way; the stem only changes the wording.
        d.why = bytes.substr(0, kMagicStem.size()) == kMagicStem ? "it is a journal of another version of this program"
                                                                 : "it is not a journal of this program";
        return d;
    }
    // The fields are loaded even when the checksum fails; the count is then not trusted.
    const bool headerWhole = loadU64LE(bytes, kHeaderChecked) == fnv1a(bytes.substr(0, kHeaderChecked));
    d.header.archiveSize = static_cast<std::int64_t>(loadU64LE(bytes, 8));
    d.header.fingerprint = loadU64LE(bytes, 16);
    d.header.nonce = loadU64LE(bytes, 24);
    d.header.count = loadU32LE(reinterpret_cast<const unsigned char*>(bytes.data()) + kCountAt);
    // The first write holds the records with a count of 0, and the archive is written only after
    // the second write, so nothing needs putting back.
    if (headerWhole && d.header.count == 0) {
        d.kind = Decoded::Kind::NeverCounted;
        return d;
    }
    const std::uint64_t seed = fnv1a(u64Bytes(d.header.nonce));
    std::size_t at = kHeaderSize;
    std::string why;
    // With a whole header, reading stops at the count; with a torn one, it goes on until the bytes
    // run out or a record fails.
    while (at < bytes.size() && (!headerWhole || d.records.size() < d.header.count)) {
        const std::size_t left = bytes.size() - at;
        if (left < kRecordHeadSize) {
            why = "record " + std::to_string(d.records.size()) + " is cut short";
            break;
        }
        JournalField f;
        f.position = static_cast<std::int64_t>(loadU64LE(bytes, at));
        const std::uint32_t length = loadU32LE(reinterpret_cast<const unsigned char*>(bytes.data()) + at + 8);
        // Halving instead of doubling keeps a huge length from overflowing: with 30 bytes left and
        // a length of 5, (18)/2 = 9 is at least 5 and 18 - 10 = 8 leaves exactly the checksum.
        if ((left - kRecordHeadSize) / 2 < length || left - kRecordHeadSize - 2 * std::size_t{length} < kChecksumSize) {
            why = "record " + std::to_string(d.records.size()) + " is cut short";
            break;
        }
        const std::size_t body = kRecordHeadSize + 2 * std::size_t{length};
        if (loadU64LE(bytes, at + body) != fnv1a(bytes.substr(at, body), seed)) {
            why = "record " + std::to_string(d.records.size()) + " fails its checksum";
            break;
        }
        f.oldBytes = std::string(bytes.substr(at + kRecordHeadSize, length));
        f.newBytes = std::string(bytes.substr(at + kRecordHeadSize + length, length));
        d.records.push_back(std::move(f));
        at += body + kChecksumSize;
    }
    // Whole only with a whole header, all counted records and no bytes after them; a torn header
    // stays Unreadable however many records read.
    if (!headerWhole) {
        d.why = "its header fails its checksum";
    } else if (d.records.size() < d.header.count) {
        d.why = why.empty() ? "it ends after " + std::to_string(d.records.size()) + " of its " +
                                  std::to_string(d.header.count) + " records"
                            : why;
    } else if (at != bytes.size()) {
        d.why = std::to_string(bytes.size() - at) + " bytes follow its last record";
    } else {
        d.kind = Decoded::Kind::Whole;
    }
    return d;
}

// Where a record lies outside every field a save writes, or nothing.
std::optional<std::int64_t> outsideFields(const std::vector<JournalField>& records, std::vector<FieldSpan> fields) {
    std::sort(fields.begin(), fields.end(),
              [](const FieldSpan& a, const FieldSpan& b) { return a.position < b.position; });
    std::size_t widest = 0;
    for (const FieldSpan& s : fields) widest = std::max(widest, s.size);
    for (const JournalField& r : records) {
        const std::int64_t end = r.position + static_cast<std::int64_t>(r.oldBytes.size());
        // Walks back from the first span that starts after the record; with spans at 0 (8 bytes)
        // and 100 (4 bytes), a 2-byte record at 102 lands in the second, and one at 50 stops at
        // the first, since 0 + 8 <= 50, and is reported as 50.
        auto s = std::upper_bound(fields.begin(), fields.end(), r.position,
                                  [](std::int64_t p, const FieldSpan& f) { return p < f.position; });
        bool inside = false;
        while (s != fields.begin() && !inside) {
            --s;
            // This span and all earlier ones end by the record's start, since none is wider than
            // widest.
            if (s->position + static_cast<std::int64_t>(widest) <= r.position) break;
            inside = s->position <= r.position && end <= s->position + static_cast<std::int64_t>(s->size);
        }
        if (!inside) return r.position;
    }
    return std::nullopt;
}

// Why a whole journal cannot be this archive's, or nothing when it is.
std::optional<std::string> identityProblem(ArchiveFile& archive, const Decoded& journal) {
    // Checks run in order: size, bounds, fingerprint, then each byte of each field.
    const std::int64_t size = archive.size();
    if (size != journal.header.archiveSize)
        return "it was written for a file of " + std::to_string(journal.header.archiveSize) +
               " bytes; this one holds " + std::to_string(size);
    for (const JournalField& f : journal.records)
        if (f.position < 0 || f.position > size - static_cast<std::int64_t>(f.oldBytes.size()))
            return "it names bytes at " + std::to_string(f.position) + ", beyond the end of the file";
    if (fingerprint(archive, size, journal.records) != journal.header.fingerprint)
        return "the file's first and last bytes are not those it was written for";
    // A field torn by a power cut holds some old and some new bytes; a field
    // written twice in one save may also hold the other write's new bytes.
    for (const JournalField& f : journal.records) {
        const std::string now = archive.readAt(f.position, f.oldBytes.size());
        for (std::size_t i = 0; i < now.size(); ++i) {
            // A byte passes if it is the field's old or new byte, or the new byte any record
            // writes at that position.
            if (now[i] == f.oldBytes[i] || now[i] == f.newBytes[i]) continue;
            const std::int64_t at = f.position + static_cast<std::int64_t>(i);
            const auto wroteIt = [&](const JournalField& g) {
                const std::int64_t k = at - g.position;
                return k >= 0 && k < static_cast<std::int64_t>(g.newBytes.size()) &&
                       g.newBytes[static_cast<std::size_t>(k)] == now[i];
            };
            if (std::none_of(journal.records.begin(), journal.records.end(), wroteIt))
                return "the byte at " + std::to_string(at) +
                       " is neither the one it held before the save nor the one the save wrote";
        }
    }
    return std::nullopt;
}

// Whether the archive shows that the save of an unreadable journal never
// wrote: each readable record that would change its field still finds the
// old bytes there, and there is at least one such record to show it.
bool showsNoWrite(ArchiveFile& archive, const std::vector<JournalField>& records) {
    // Used only for unreadable journals, whose records are those that passed their checksums; no
    // records, or only records whose old and new bytes are equal, give no evidence and return
    // false.
    const std::int64_t size = archive.size();
    bool evidence = false;
    for (const JournalField& f : records) {
        if (f.position < 0 || f.position > size - static_cast<std::int64_t>(f.oldBytes.size())) return false;
        if (archive.readAt(f.position, f.oldBytes.size()) != f.oldBytes) return false;
        evidence = evidence || f.oldBytes != f.newBytes;
    }
    return evidence;
}

// The journal's bytes; `path` is a regular file (checked before it is
// opened, so a FIFO is never waited on).
std::string readJournal(const ArchiveFile& archive, const std::string& path) {
    const auto refuse = [&](const std::string& why) {
        throw FileError(archive.path(), FileStep::Open, path + " " + why + "; move it away to open this file");
    };
    os::Status named;
    // Links are kept, so a link at the journal's name is seen as a link and refused below.
    if (const int error = os::statusOf(path, os::Links::Keep, named)) throw FileError(path, FileStep::Open, error);
    if (named.kind == os::Kind::Missing) throw FileError(path, FileStep::Open, ENOENT);
    if (named.kind != os::Kind::Regular) refuse("is not a plain file: it was not left by this program");
    os::File file;
    if (const int error = os::File::open(path, os::File::Mode::Read, file, {true, true}))
        throw FileError(path, FileStep::Open, error);
    os::Status info;
    // Checked again on the open handle, since the name can be changed between the look and the
    // open.
    if (const int error = file.status(info)) throw FileError(path, FileStep::Stat, error);
    if (info.kind != os::Kind::Regular) refuse("is not a plain file: it was not left by this program");
    // The size limit is checked before the buffer is allocated.
    if (info.size > kJournalSizeLimit)
        refuse("holds " + std::to_string(info.size) +
               " bytes, more than any journal of a save: it was not left by this program");
    std::string bytes(static_cast<std::size_t>(info.size), '\0');
    std::size_t got = 0;
    if (const int error = file.readAt(0, bytes.data(), bytes.size(), got)) throw FileError(path, FileStep::Read, error);
    // Shrinks to what was read, should the file have grown shorter since its size was taken.
    bytes.resize(got);
    return bytes;
}

void writeAll(os::File& file, std::string_view bytes, std::int64_t position, const std::string& path) {
    countCall(path, FileStep::Write);
    if (const int error = file.writeAt(position, bytes)) throw FileError(path, FileStep::Write, error);
}

void syncJournal(os::File& file, const std::string& path) {
    countCall(path, FileStep::Sync);
    const int error = file.sync();
    // EINVAL is the answer where a sync is unsupported, and is taken as done.
    if (error != 0 && error != EINVAL) throw FileError(path, FileStep::Sync, error);
}

std::uint64_t newNonce() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace

std::string journalPath(const ArchiveFile& archive) {
    // Named after the archive's real path, so every path leading to one archive finds the same
    // journal.
    return archive.realPath() + kJournalSuffix;
}

bool journalExists(const ArchiveFile& archive) {
    os::Status info;
    // A journal that cannot even be looked at counts as there: reading it
    // then says why.
    const int error = os::statusOf(journalPath(archive), os::Links::Keep, info);
    // ENOTDIR means a part of the path is no folder, so no journal can be there; any other error
    // counts as a journal present.
    return error != 0 ? error != ENOTDIR : info.kind != os::Kind::Missing;
}

void checkJournalFolder(const ArchiveFile& archive) {
    if (const int error = os::mayCreateIn(folderOf(journalPath(archive))))
        throw FileError(journalPath(archive), FileStep::Create, error);
}

void removeJournal(const ArchiveFile& archive) {
    const std::string path = journalPath(archive);
    countCall(path, FileStep::Remove);
    const int error = os::remove(path);
    // A journal already gone is not an error, so removing twice succeeds.
    if (error != 0 && error != ENOENT) throw FileError(path, FileStep::Remove, error);
}

// Compares the device and index writeJournal recorded, so another file put at the journal's name
// is not taken for this save's journal.
bool journalIsStill(const ArchiveFile& archive, const JournalIdentity& identity) {
    os::Status info;
    return os::statusOf(journalPath(archive), os::Links::Keep, info) == 0 && info.kind != os::Kind::Missing &&
           info.device == identity.device && info.index == identity.inode;
}

JournalIdentity writeJournal(ArchiveFile& archive, const std::vector<JournalField>& fields) {
    Header header;
    header.archiveSize = archive.size();
    // Taken before any field is written, with the fields zeroed as identityProblem later zeroes
    // them.
    header.fingerprint = fingerprint(archive, header.archiveSize, fields);
    header.nonce = newNonce();
    std::string bytes = encodeHeader(header);
    for (const JournalField& f : fields) bytes += encodeRecord(f, header.nonce);
    // Set only after bytes was encoded, so the first write carries a count of 0.
    header.count = static_cast<std::uint32_t>(fields.size());

    const std::string path = journalPath(archive);
    os::File file;
    // createNew refuses a name that exists, so an earlier journal is never overwritten.
    if (const int error = os::File::createNew(path, file)) {
        if (error == EEXIST)
            throw FileError(path, FileStep::Create,
                            "the journal of an unfinished save is there; close the file and open it again to put "
                            "back the bytes it keeps");
        throw FileError(path, FileStep::Create, error);
    }
    JournalIdentity identity;
    try {
        // The records first, with a count of 0; once they are on the disk,
        // the count that makes them count.
        writeAll(file, bytes, 0, path);
        syncJournal(file, path);
        // Rewrites only the 48 header bytes at offset 0, now carrying the count.
        writeAll(file, encodeHeader(header), 0, path);
        syncJournal(file, path);
        os::Status info;
        if (const int error = file.status(info)) throw FileError(path, FileStep::Stat, error);
        identity = {info.device, info.index};
        countCall(path, FileStep::Close);
        if (const int error = file.close()) throw FileError(path, FileStep::Close, error);
        // Makes the journal's name durable before the archive's fields are written.
        syncFolderUnlessUnsupported(folderOf(path));
    } catch (...) {
        // The archive is untouched: a journal begun is of no use to anyone.
        file.close();
        // Errors of this cleanup are ignored so the first failure is what is thrown.
        os::remove(path);
        throw;
    }
    return identity;
}

std::string rollBackUnfinishedSave(ArchiveFile& archive, const std::vector<FieldSpan>& fields) {
    const std::string path = journalPath(archive);
    const Decoded journal = decode(readJournal(archive, path));
    const auto refuse = [&](const std::string& why) { throw FileError(archive.path(), FileStep::Open, path + " " + why); };
    const auto remove = [&] {
        removeJournal(archive);
        syncFolderUnlessUnsupported(folderOf(path));
    };

    if (journal.kind == Decoded::Kind::NeverCounted) {
        remove();
        return archive.path() + ": the journal of a save that had not begun writing was removed (" + path + ").";
    }
    // Done before anything else, unreadable journals included, so no bytes outside the save's
    // fields are ever written back.
    if (const auto at = outsideFields(journal.records, fields))
        refuse("names bytes at " + std::to_string(*at) +
               ", outside the fields a save of this file writes: it was not left by a save of this file; move it "
               "away to open this file");
    if (journal.kind == Decoded::Kind::Unreadable) {
        if (!showsNoWrite(archive, journal.records))
            refuse("cannot be read (" + journal.why +
                   "), and the file does not show that the save it belongs to left it untouched: keep the journal "
                   "(move it elsewhere), and restore the file from a copy made before that save");
        remove();
        return archive.path() + ": " + path + " could not be read (" + journal.why +
               "), and the file shows that its save had not begun writing: it was removed.";
    }
    if (const std::optional<std::string> why = identityProblem(archive, journal))
        refuse("was left by a save into another file (" + *why + "); it is left as it is: move it away to open this file");
    try {
        // Reverse order undoes a field written twice: records x→y then y→z at one position write
        // y, then x, leaving the bytes from before the save.
        for (auto f = journal.records.rbegin(); f != journal.records.rend(); ++f) archive.writeAt(f->position, f->oldBytes);
        // Flushed before the journal goes, so a crash after removal cannot lose the bytes put
        // back.
        archive.flush();
    } catch (const FileError& error) {
        throw FileError(archive.path(), FileStep::Open,
                        "putting back the bytes that " + path + " keeps of an unfinished save failed: " + error.what());
    }
    try {
        remove();
    } catch (const FileError& error) {
        throw FileError(archive.path(), FileStep::Open,
                        "the bytes that " + path +
                            " keeps of an unfinished save were put back, but the journal cannot be removed: " +
                            error.what());
    }
    return archive.path() + ": an unfinished save was rolled back from " + path + ".";
}

}  // namespace wright
