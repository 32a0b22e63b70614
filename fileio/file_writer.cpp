#include "fileio/file_writer.h"

#include "common/counted.h"
#include "fileio/little_endian.h"
#include "fileio/write_faults.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <thread>
#include <utility>

namespace wright {
namespace {

// Bytes gathered before they go to the system in one write.
constexpr std::size_t kWriteChunk = 256 * 1024;
// Links followed from the named target to the file it leads to, as the system does.
constexpr int kMaxLinkHops = 40;

constexpr const char* kTemporaryMark = ".wright-tmp";
constexpr std::string_view kSetMagic{"WRSET001", 8};
// A set record names paths of files of one quest folder; anything far larger
// was not written by us.
constexpr std::size_t kSetRecordLimit = 16 * 1024 * 1024;

std::string temporaryName(const std::string& final) {
    return folderOf(final) + "/." + baseOf(final) + kTemporaryMark;
}

// Whether a folder entry is a temporary file of ours: ".NAME.wright-tmp",
// or ".NAME.wright-tmp.N" as earlier versions named a second writer's.
bool isTemporaryName(const std::string& name) {
    if (name.size() < 2 || name[0] != '.') return false;
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string::npos || mark < 2) return false;
    const std::string rest = name.substr(mark + std::char_traits<char>::length(kTemporaryMark));
    return rest.empty() || (rest.size() > 1 && rest[0] == '.' && rest.find_first_not_of("0123456789", 1) == std::string::npos);
}

int injected() {
    return WriteFaults::next();
}

// Whether `name` still names the file `file` has open.
bool stillNames(const os::File& file, const std::string& name) {
    os::Status held, named;
    return file.status(held) == 0 && os::statusOf(name, os::Links::Keep, named) == 0 &&
           named.kind != os::Kind::Missing && held.sameFileAs(named);
}

// A target that is a stream some process already holds (/dev/stdout and
// /dev/fd lead to /proc/PID/fd) is written directly. One of ours is written
// through that very descriptor, so that the bytes land where the program's
// own writes go (a shell's "> file" or ">> file" included); opening the link
// again would start at the file's beginning.
struct Resolved {
    std::string path;
    bool stream = false;             // a descriptor of some process, written directly
    std::optional<int> descriptor{};  // when it is one of ours: its number
};

// Follows symbolic links from `target` to the file they lead to, which may
// not exist yet (a dangling link is written through and creates it).
Resolved followLinks(const std::string& target) {
    Resolved r{target};
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        int own = -1;
        if (os::namesAStream(r.path, own)) {
            r.stream = true;
            if (own >= 0) r.descriptor = own;
            return r;
        }
        os::Status link;
        if (os::statusOf(r.path, os::Links::Keep, link) != 0 || link.kind != os::Kind::Link) return r;
        std::string value;
        if (const int error = os::readLink(r.path, value)) throw FileError(target, FileStep::Open, error);
        r.path = os::isAbsolute(value) ? value : folderOf(r.path) + "/" + value;
    }
    throw FileError(target, FileStep::Open, ELOOP);
}

// What is at a temporary file's name.
enum class Leftover { None, Removed, Live };

// Looks at a temporary name: a file of ours that no writer holds any more
// (its lock went with the process that made it) is removed. The test opens
// it for writing, so that the record lock it takes works where locks are
// record locks (NFS). Throws FileError(`owner`, Create, ...) when what is
// there cannot be told apart.
Leftover clearLeftover(const std::string& name, const std::string& owner) {
    os::Status named;
    if (const int error = os::statusOf(name, os::Links::Keep, named)) throw FileError(owner, FileStep::Create, error);
    if (named.kind == os::Kind::Missing) return Leftover::None;
    const auto unknown = [&](const std::string& why) {
        throw FileError(owner, FileStep::Create,
                        name + " is there, and whether another program still writes it cannot be told (" + why + ")");
    };
    if (named.kind != os::Kind::Regular) unknown("it is not a plain file");
    os::File file;
    if (const int error = os::File::open(name, os::File::Mode::Write, file, {true, true})) {
        if (error == ENOENT) return Leftover::None;
        unknown(systemReason(error));
    }
    switch (tryLock(file, LockKind::Exclusive, name)) {
        case LockAnswer::Busy: return Leftover::Live;
        case LockAnswer::Unsupported: unknown(noLocksReason()); break;
        default: break;
    }
    // Still the file looked at (a writer may have renamed it into place meanwhile).
    if (stillNames(file, name)) {
        const int error = os::remove(name);
        if (error != 0 && error != ENOENT) throw FileError(name, FileStep::Remove, error);
    }
    return Leftover::Removed;
}

// ---- the commit record of a set ----

void appendU64LE(std::string& out, std::uint64_t v) {
    appendU32LE(out, static_cast<std::uint32_t>(v));
    appendU32LE(out, static_cast<std::uint32_t>(v >> 32));
}

std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

struct SetEntry {
    std::string temporary;
    std::string target;  // the file replaced, links followed
};

// magic, count, per entry the two paths (each a 32-bit length and its
// bytes), and FNV-1a 64 of everything before it.
std::string encodeSet(const std::vector<SetEntry>& entries) {
    std::string out(kSetMagic);
    appendU32LE(out, static_cast<std::uint32_t>(entries.size()));
    for (const SetEntry& e : entries) {
        for (const std::string* path : {&e.temporary, &e.target}) {
            appendU32LE(out, static_cast<std::uint32_t>(path->size()));
            out += *path;
        }
    }
    appendU64LE(out, fnv1a(out));
    return out;
}

// The entries, or nothing when the record is torn (written, but not yet
// whole on the disk, when the writer stopped: the set never committed).
std::optional<std::vector<SetEntry>> decodeSet(std::string_view bytes) {
    if (bytes.size() < kSetMagic.size() + 4 + 8 || bytes.substr(0, kSetMagic.size()) != kSetMagic) return std::nullopt;
    const std::size_t body = bytes.size() - 8;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::uint64_t sum = loadU32LE(p + body) | (static_cast<std::uint64_t>(loadU32LE(p + body + 4)) << 32);
    if (sum != fnv1a(bytes.substr(0, body))) return std::nullopt;
    std::vector<SetEntry> entries;
    const std::uint32_t count = loadU32LE(p + kSetMagic.size());
    std::size_t at = kSetMagic.size() + 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        SetEntry e;
        for (std::string* path : {&e.temporary, &e.target}) {
            if (body - at < 4) return std::nullopt;
            const std::uint32_t length = loadU32LE(p + at);
            at += 4;
            if (body - at < length) return std::nullopt;
            *path = std::string(bytes.substr(at, length));
            at += length;
        }
        entries.push_back(std::move(e));
    }
    if (at != body) return std::nullopt;
    return entries;
}

std::string readSmallFile(const os::File& file, const std::string& path) {
    os::Status info;
    if (const int error = file.status(info)) throw FileError(path, FileStep::Read, error);
    if (info.kind != os::Kind::Regular || static_cast<std::uint64_t>(info.size) > kSetRecordLimit)
        throw FileError(path, FileStep::Read, "it was not written by this program");
    std::string bytes(static_cast<std::size_t>(info.size), '\0');
    std::size_t got = 0;
    if (const int error = file.readAt(0, bytes.data(), bytes.size(), got)) throw FileError(path, FileStep::Read, error);
    bytes.resize(got);
    return bytes;
}

// Finishes the set a record names: each entry's temporary file still there
// is renamed over its target. The entries are checked to be what a writer of
// ours records (a temporary file of ours beside its target), so a record
// that is not ours renames nothing.
std::vector<std::string> finishSet(const std::vector<SetEntry>& entries, const std::string& record) {
    std::vector<std::string> renamed;
    std::set<std::string> folders;
    for (const SetEntry& e : entries) {
        if (e.temporary != temporaryName(e.target))
            throw FileError(record, FileStep::Read, "it names " + e.temporary + ", which is not a temporary file of " + e.target);
        os::Status info;
        if (os::statusOf(e.temporary, os::Links::Keep, info) != 0 || info.kind != os::Kind::Regular)
            continue;  // renamed before the writer stopped
        if (const int error = injected()) throw FileError(e.target, FileStep::Rename, error);
        if (const int error = os::rename(e.temporary, e.target)) throw FileError(e.target, FileStep::Rename, error);
        renamed.push_back(baseOf(e.target));
        folders.insert(folderOf(e.target));
    }
    for (const std::string& folder : folders) syncFolderUnlessUnsupported(folder);
    return renamed;
}

std::string listed(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
}

// The set record of `folder`, if one is there: finished when its writer is
// gone and it is whole, removed when torn. Lines that say what was done.
std::vector<std::string> settleSetRecord(const std::string& folder) {
    const std::string record = folder + "/" + kSetRecordName;
    os::Status named;
    if (const int error = os::statusOf(record, os::Links::Keep, named)) throw FileError(record, FileStep::Open, error);
    if (named.kind == os::Kind::Missing) return {};
    if (named.kind != os::Kind::Regular) throw FileError(record, FileStep::Open, "it is not a plain file: move it away");
    os::File file;
    if (const int error = os::File::open(record, os::File::Mode::ReadWrite, file, {true, true})) {
        if (error == ENOENT) return {};
        throw FileError(record, FileStep::Open, error);
    }
    switch (tryLock(file, LockKind::Exclusive, record)) {
        case LockAnswer::Busy: return {};  // its writer is at work
        case LockAnswer::Unsupported: throw FileError(record, FileStep::Lock, noLocksReason());
        default: break;
    }
    if (!stillNames(file, record)) return {};  // finished and removed meanwhile
    const std::optional<std::vector<SetEntry>> entries = decodeSet(readSmallFile(file, record));
    std::vector<std::string> notes;
    if (entries) {
        const std::vector<std::string> renamed = finishSet(*entries, record);
        notes.push_back(folder + ": the interrupted write of a set of " + counted(entries->size(), "file", "files") +
                        " was finished" + (renamed.empty() ? "" : " (" + listed(renamed) + " put in place)") + ".");
    }
    if (const int error = injected()) throw FileError(record, FileStep::Remove, error);
    const int error = os::remove(record);
    if (error != 0 && error != ENOENT) throw FileError(record, FileStep::Remove, error);
    syncFolderUnlessUnsupported(folder);
    return notes;
}

// Removes the temporary files of `folder` that no writer holds; their names.
// One that cannot be told apart (another account's, on a file system without
// locks) is left as it is, and said in `unjudged`.
std::vector<std::string> removeStaleTemporaries(const std::string& folder, std::vector<std::string>& unjudged) {
    std::vector<std::string> names;
    if (const int error = os::listFolder(folder, names)) throw FileError(folder, FileStep::Read, error);
    names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return !isTemporaryName(n); }),
                names.end());
    std::sort(names.begin(), names.end());
    std::vector<std::string> removed;
    for (const std::string& name : names) {
        try {
            if (clearLeftover(folder + "/" + name, folder + "/" + name) == Leftover::Removed) removed.push_back(name);
        } catch (const FileError& error) {
            unjudged.push_back(error.reason());
        }
    }
    return removed;
}

}  // namespace

void refuseReadOnly(const std::string& path, const os::Status& status, FileStep step) {
    if (status.kind != os::Kind::Regular) return;
    if (!status.anyWriteBit || !os::mayWrite(path)) throw ReadOnlyFileError(path, step, "the file is read-only");
}

namespace {

struct Examined {
    Resolved resolved;
    os::Status status;
    bool exists() const { return status.kind != os::Kind::Missing; }
    bool direct() const { return resolved.stream || (exists() && status.kind != os::Kind::Regular); }
};

Examined examine(const std::string& target) {
    if (target.empty()) throw FileError(target, FileStep::Open, ENOENT);
    Examined e{followLinks(target), {}};
    if (const int error = os::statusOf(e.resolved.path, os::Links::Follow, e.status))
        throw FileError(target, FileStep::Open, error);
    if (e.status.kind == os::Kind::Directory) throw FileError(target, FileStep::Open, EISDIR);
    if (e.direct()) return e;
    if (e.exists()) {
        refuseReadOnly(e.resolved.path, e.status, FileStep::Write);
        refuseHardLinks(target, e.status.links, FileStep::Write, Writing::ByReplacing);
    }
    const std::string folder = folderOf(e.resolved.path);
    os::Status folderStatus;
    if (const int error = os::statusOf(folder, os::Links::Follow, folderStatus))
        throw FileError(target, FileStep::Create, error);
    if (folderStatus.kind == os::Kind::Missing) throw FileError(target, FileStep::Create, ENOENT);
    if (!folderStatus.anyWriteBit) throw ReadOnlyFileError(target, FileStep::Create, "its folder is read-only");
    if (const int error = os::mayCreateIn(folder)) throw FileError(target, FileStep::Create, error);
    return e;
}

}  // namespace

void checkReplaceable(const std::string& target) {
    examine(target);
}

FileStamp stampFile(const std::string& path) {
    os::File file;
    if (const int error = os::File::open(path, os::File::Mode::Read, file, {false, true}))
        throw FileError(path, FileStep::Open, error);
    os::Status info;
    if (const int error = file.status(info)) throw FileError(path, FileStep::Read, error);
    if (info.kind != os::Kind::Regular) throw FileError(path, FileStep::Read, "it is not a regular file");
    FileStamp stamp{info.size, info.modified, std::string(static_cast<std::size_t>(info.size), '\0')};
    std::size_t got = 0;
    if (const int error = file.readAt(0, stamp.bytes.data(), stamp.bytes.size(), got))
        throw FileError(path, FileStep::Read, error);
    stamp.bytes.resize(got);
    return stamp;
}

FileWriter::FileWriter(const std::string& target, std::optional<FileStamp> expected)
    : target_(target), expected_(std::move(expected)) {
    const Examined examined = examine(target);
    final_ = examined.resolved.path;
    folder_ = folderOf(final_);
    existed_ = examined.exists();

    if (examined.resolved.descriptor) {
        if (const int error = injected()) throw FileError(target, FileStep::Open, error);
        if (const int error = os::File::duplicateOwnStream(*examined.resolved.descriptor, file_))
            throw FileError(target, FileStep::Open, error);
        return;
    }
    if (examined.direct()) {
        if (const int error = injected()) throw FileError(target, FileStep::Open, error);
        // Not waiting for a FIFO that nobody reads (the system then says so).
        if (const int error = os::File::open(target, os::File::Mode::Write, file_, {false, true}))
            throw FileError(target, FileStep::Open, error);
        return;
    }

    replaces_ = true;
    if (existed_) {
        if (const int error = os::ownerSettingsOf(final_, old_)) throw FileError(target, FileStep::Open, error);
    }
    createTemporary();
}

void FileWriter::createTemporary() {
    const std::string name = temporaryName(final_);
    const auto until = std::chrono::steady_clock::now() + WriteFaults::lockWait().value_or(kLockWait);
    for (;;) {
        // A set of files committed but not all renamed is finished before
        // one of its temporary files could be taken for a stale one.
        os::Status record;
        if (os::statusOf(folder_ + "/" + kSetRecordName, os::Links::Keep, record) == 0 &&
            record.kind != os::Kind::Missing) {
            const std::vector<std::string> done = finishInterruptedWrites(folder_);
            notes_.insert(notes_.end(), done.begin(), done.end());
        }
        if (clearLeftover(name, target_) == Leftover::Live) {
            if (std::chrono::steady_clock::now() >= until)
                throw FileError(target_, FileStep::Create, "another program is writing it just now (" + name + ")");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (const int error = injected()) throw FileError(target_, FileStep::Create, error);
        os::File file;
        if (const int error = os::File::createNew(name, file)) {
            if (error == EEXIST) continue;  // another writer's, made just now
            throw FileError(target_, FileStep::Create, error);
        }
        const LockAnswer answer = tryLock(file, LockKind::Exclusive, name);
        // Held, and still at its name: from now on every other writer sees
        // it as live. (In the moment before the lock, another writer's stale
        // test may have taken it for a leftover and removed it.)
        if (answer == LockAnswer::Held && stillNames(file, name)) {
            file_ = std::move(file);
            temporary_ = name;
            return;
        }
        file.close();
        if (answer == LockAnswer::Unsupported) {
            os::remove(name);
            throw FileError(target_, FileStep::Lock, noLocksReason());
        }
    }
}

FileWriter::~FileWriter() {
    abandon();
}

FileWriter::FileWriter(FileWriter&& other) noexcept
    : target_(std::move(other.target_)),
      final_(std::move(other.final_)),
      folder_(std::move(other.folder_)),
      temporary_(std::move(other.temporary_)),
      buffer_(std::move(other.buffer_)),
      expected_(std::move(other.expected_)),
      file_(std::move(other.file_)),
      replaces_(other.replaces_),
      existed_(other.existed_),
      old_(other.old_),
      finished_(other.finished_),
      published_(std::exchange(other.published_, true)),
      left_(other.left_),
      folderSyncFailure_(std::move(other.folderSyncFailure_)),
      notes_(std::move(other.notes_)) {
    other.temporary_.clear();
}

void FileWriter::leaveForTheNextRun(bool leave) noexcept {
    left_ = leave;
}

void FileWriter::abandon() noexcept {
    // Removed while still locked and still ours, so no other writer's file
    // that has taken the name since is touched.
    if (!temporary_.empty() && !published_ && !left_ && file_.isOpen() && stillNames(file_, temporary_))
        os::remove(temporary_);
    file_.close();
    temporary_.clear();
}

void FileWriter::fail(FileStep step, int error) {
    abandon();
    throw FileError(target_, step, error);
}

void FileWriter::write(std::string_view bytes) {
    if (!file_.isOpen() || finished_) throw FileError(target_, FileStep::Write, EBADF);
    buffer_.append(bytes);
    if (buffer_.size() >= kWriteChunk) flushBuffer();
}

void FileWriter::flushBuffer() {
    if (buffer_.empty()) return;
    if (const int error = injected()) fail(FileStep::Write, error);
    if (const int error = file_.append(buffer_)) fail(FileStep::Write, error);
    buffer_.clear();
}

// The new file gets what the target's owner set: its extended attributes,
// ACLs included, and its permission bits, while the file is still this
// account's to change; then its owner and group, where this account can give
// them (a file of another account keeps its group alone, when that is all the
// system allows). Permission bits are set only where they differ: a file
// system that takes none (FAT) keeps the ones it has.
void FileWriter::keepOwnersSettings() {
    FileStep step = FileStep::Attributes;
    std::string attribute;
    if (const int error = os::keepOwnerSettings(final_, old_, file_, step, attribute)) {
        abandon();
        if (!attribute.empty())
            throw FileError(target_, step,
                            "its extended attribute " + attribute + " cannot be kept: " + systemReason(error));
        throw FileError(target_, step, error);
    }
}

void FileWriter::finish(Sync sync) {
    if (!file_.isOpen() || finished_) throw FileError(target_, FileStep::Write, EBADF);
    flushBuffer();
    if (!replaces_) {
        // A stream is not synced (a pipe or a terminal cannot be), only handed over whole.
        if (const int error = injected()) fail(FileStep::Close, error);
        if (const int error = file_.close()) fail(FileStep::Close, error);
        finished_ = true;
        return;
    }
    if (existed_) keepOwnersSettings();
    if (sync == Sync::File) {
        if (const int error = injected()) fail(FileStep::Sync, error);
        if (const int error = file_.sync()) fail(FileStep::Sync, error);
    }
    finished_ = true;
}

void FileWriter::checkExpected() const {
    if (!expected_ || !replaces_) return;
    WriteFaults::reach(WriteMoment::StampCheck);
    const auto changed = [&] {
        return ChangedFileError(target_, FileStep::Write, "it was changed by another program since it was read");
    };
    os::Status now;
    if (const int error = os::statusOf(final_, os::Links::Follow, now)) throw FileError(target_, FileStep::Write, error);
    if (now.kind == os::Kind::Missing) throw changed();
    if (now.size != expected_->size || now.modified != expected_->modified) throw changed();
    if (stampFile(final_).bytes != expected_->bytes) throw changed();
}

void FileWriter::publish(FolderSync folder, Release release) {
    if (!finished_ || published_) throw FileError(target_, FileStep::Rename, EBADF);
    if (!replaces_) {
        published_ = true;
        return;
    }
    // A set's stamps were checked before its commit record was written.
    if (!left_) {
        try {
            checkExpected();
        } catch (...) {
            abandon();
            throw;
        }
    }
    // A temporary file a set's record names stays for the next run.
    const auto failRename = [&](int error) {
        if (!left_) abandon();
        throw FileError(target_, FileStep::Rename, error);
    };
    WriteFaults::reach(WriteMoment::Rename);
    if (const int error = injected()) failRename(error);
    if (!stillNames(file_, temporary_)) failRename(ENOENT);  // removed by another program, though it was locked
    if (const int error = os::rename(temporary_, final_)) failRename(error);
    published_ = true;
    temporary_.clear();
    if (folder == FolderSync::Now) {
        try {
            syncFolderUnlessUnsupported(folder_);
        } catch (const FileError& error) {
            folderSyncFailure_ = error;
        }
    }
    if (release == Release::Now) file_.close();
}

FileStamp FileWriter::writtenStamp(std::string bytes) const {
    os::Status info;
    if (const int error = os::statusOf(final_, os::Links::Follow, info)) throw FileError(target_, FileStep::Stat, error);
    return {info.size, info.modified, std::move(bytes)};
}

std::optional<std::string> notDurableLine(const std::string& what, const std::optional<FileError>& folderSyncFailure) {
    if (!folderSyncFailure) return std::nullopt;
    return what + " written, but whether it lasts is not known: " + folderSyncFailure->what() + ".";
}

WriteOutcome writeWholeFile(const std::string& path, std::string_view bytes, std::optional<FileStamp> expected) {
    FileWriter out(path, std::move(expected));
    out.write(bytes);
    out.commit();
    return {out.folderSyncFailure(), out.notes()};
}

WriteOutcome writeWholeFiles(const std::vector<FileContents>& files) {
    WriteOutcome outcome;
    std::vector<FileWriter> writers;
    writers.reserve(files.size());
    // Every target is checked and its temporary file made before any is written.
    for (const FileContents& file : files) {
        writers.emplace_back(file.path, file.expected);
        outcome.notes.insert(outcome.notes.end(), writers.back().notes().begin(), writers.back().notes().end());
    }

    // One sync of each file system holding them, rather than one per file.
    // The folder is opened before the files are written: the system then
    // reports to its sync every write-back error that happens meanwhile.
    std::map<std::uint64_t, std::pair<std::string, os::FileSystem>> fileSystems;
    for (const FileWriter& w : writers) {
        os::Status status;
        if (!os::kSyncsFileSystems || !w.replaces() || os::statusOf(w.folder(), os::Links::Follow, status) != 0 ||
            fileSystems.count(status.device))
            continue;
        os::FileSystem fs;
        if (const int error = os::FileSystem::open(w.folder(), fs)) throw FileError(w.folder(), FileStep::Sync, error);
        fileSystems.emplace(status.device, std::pair{w.folder(), std::move(fs)});
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        writers[i].write(files[i].bytes);
        writers[i].finish(os::kSyncsFileSystems ? FileWriter::Sync::Deferred : FileWriter::Sync::File);
    }
    for (auto& [device, fs] : fileSystems) {
        if (const int error = injected()) throw FileError(fs.first, FileStep::Sync, error);
        if (const int error = fs.second.sync()) throw FileError(fs.first, FileStep::Sync, error);
    }
    fileSystems.clear();
    for (const FileWriter& w : writers) w.checkExpected();

    // The commit record: once it is on the disk, the set is as good as
    // written, and a run that finds it finishes the renames.
    std::vector<SetEntry> entries;
    for (const FileWriter& w : writers) {
        if (!w.replaces()) continue;
        // Absolute: the run that finishes the set may start in another folder.
        const std::string target = realFile(folderOf(w.replacedFile())) + "/" + baseOf(w.replacedFile());
        entries.push_back({temporaryName(target), target});
    }
    os::File record;
    std::string recordPath;
    if (entries.size() > 1) {
        recordPath = folderOf(entries.front().target) + "/" + kSetRecordName;
        const auto until = std::chrono::steady_clock::now() + WriteFaults::lockWait().value_or(kLockWait);
        for (;;) {
            const std::vector<std::string> done = settleSetRecord(folderOf(recordPath));
            outcome.notes.insert(outcome.notes.end(), done.begin(), done.end());
            if (const int error = injected()) throw FileError(recordPath, FileStep::Create, error);
            if (const int error = os::File::createNew(recordPath, record)) {
                if (error != EEXIST) throw FileError(recordPath, FileStep::Create, error);
                if (std::chrono::steady_clock::now() >= until)
                    throw FileError(recordPath, FileStep::Create,
                                    "another program is writing a set of files there just now");
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            const LockAnswer answer = tryLock(record, LockKind::Exclusive, recordPath);
            if (answer == LockAnswer::Held && stillNames(record, recordPath)) break;
            record.close();
            if (answer == LockAnswer::Unsupported) {
                os::remove(recordPath);
                throw FileError(recordPath, FileStep::Lock, noLocksReason());
            }
        }
        try {
            if (const int error = injected()) throw FileError(recordPath, FileStep::Write, error);
            if (const int error = record.writeAt(0, encodeSet(entries))) throw FileError(recordPath, FileStep::Write, error);
            if (const int error = injected()) throw FileError(recordPath, FileStep::Sync, error);
            if (const int error = record.sync()) throw FileError(recordPath, FileStep::Sync, error);
            syncFolderUnlessUnsupported(folderOf(recordPath));
        } catch (...) {
            os::remove(recordPath);
            throw;
        }
    }

    // From here on the temporary files belong to the committed set: a
    // rename failing part way leaves them, with the record, for the next run.
    if (record.isOpen())
        for (FileWriter& w : writers) w.leaveForTheNextRun(true);
    std::vector<std::string> replaced;
    std::set<std::string> folders;
    for (FileWriter& w : writers) {
        try {
            w.publish(FileWriter::FolderSync::Deferred, FileWriter::Release::Later);
        } catch (const FileError& error) {
            if (replaced.empty()) {
                // Nothing is in place yet: the set is dropped whole.
                if (record.isOpen()) os::remove(recordPath);
                for (FileWriter& rest : writers) rest.leaveForTheNextRun(false);
                throw;
            }
            throw PartialWriteError(error, replaced);
        }
        replaced.push_back(w.target());
        if (w.replaces()) folders.insert(w.folder());
    }
    for (const std::string& folder : folders) {
        try {
            syncFolderUnlessUnsupported(folder);
        } catch (const FileError& error) {
            if (!outcome.folderSyncFailure) outcome.folderSyncFailure = error;
        }
    }
    if (record.isOpen()) {
        // Once every rename is on the disk the record has done its work; a
        // removal that does not last leaves a record whose files are all in
        // place, which the next run removes.
        if (os::remove(recordPath) == 0) {
            try {
                syncFolderUnlessUnsupported(folderOf(recordPath));
            } catch (const FileError&) {
            }
        }
    }
    return outcome;
}

std::vector<std::string> finishInterruptedWrites(const std::string& folder) {
    std::vector<std::string> notes = settleSetRecord(folder);
    std::vector<std::string> unjudged;
    const std::vector<std::string> removed = removeStaleTemporaries(folder, unjudged);
    if (!removed.empty())
        notes.push_back(folder + ": " + counted(removed.size(), "temporary file", "temporary files") +
                        " left by an interrupted write removed (" + listed(removed) + ").");
    for (const std::string& why : unjudged) notes.push_back(why + "; it is left as it is.");
    return notes;
}

}  // namespace wright
