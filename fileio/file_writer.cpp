#include "fileio/file_writer.h"

#include "fileio/little_endian.h"
#include "fileio/write_faults.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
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

struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(Descriptor&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
    Descriptor& operator=(Descriptor&& o) noexcept {
        if (this != &o) {
            if (fd >= 0) ::close(fd);
            fd = std::exchange(o.fd, -1);
        }
        return *this;
    }
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

bool sameInode(int fd, const std::string& name) {
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::lstat(name.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
           held.st_dev == named.st_dev;
}

// The descriptors of a process are reached through /proc/PID/fd (/dev/stdout
// and /dev/fd lead there): such a target is a stream its process already
// holds, written directly. One of ours is written through that very
// descriptor, so that the bytes land where the program's own writes go (a
// shell's "> file" or ">> file" included); opening the link again would
// start at the file's beginning.
struct Resolved {
    std::string path;
    bool stream = false;             // a descriptor of some process, written directly
    std::optional<int> descriptor{};  // when it is one of ours: its number
};

// Whether `path` names a descriptor in a /proc/PID/fd folder, and which of ours.
bool descriptorLink(Resolved& r) {
    char resolved[PATH_MAX];
    if (!::realpath(folderOf(r.path).c_str(), resolved)) return false;
    const std::string folder = resolved;
    if (folder.rfind("/proc/", 0) != 0 || folder.size() < 3 || folder.compare(folder.size() - 3, 3, "/fd") != 0)
        return false;
    r.stream = true;
    const std::string name = baseOf(r.path);
    if (folder == "/proc/" + std::to_string(::getpid()) + "/fd" && !name.empty() && name.size() <= 9 &&
        name.find_first_not_of("0123456789") == std::string::npos)
        r.descriptor = std::stoi(name);
    return true;
}

// Follows symbolic links from `target` to the file they lead to, which may
// not exist yet (a dangling link is written through and creates it).
Resolved followLinks(const std::string& target) {
    Resolved r{target};
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        if (descriptorLink(r)) return r;
        struct stat link {};
        if (::lstat(r.path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return r;
        std::string value(PATH_MAX, '\0');
        const ssize_t n = ::readlink(r.path.c_str(), value.data(), value.size());
        if (n < 0) throw FileError(target, FileStep::Open, errno);
        value.resize(static_cast<std::size_t>(n));
        r.path = (!value.empty() && value.front() == '/') ? value : folderOf(r.path) + "/" + value;
    }
    throw FileError(target, FileStep::Open, ELOOP);
}

// What is at a temporary file's name.
enum class Leftover { None, Removed, Live };

// Looks at a temporary name: a file of ours that no writer holds any more
// (its lock went with the process that made it) is removed. The test opens
// it for writing, so that the record lock it takes works where locks are
// record locks (NFS). Throws FileError(`owner`, FileStep::Create, ...) when what is
// there cannot be told apart.
Leftover clearLeftover(const std::string& name, const std::string& owner) {
    struct stat named {};
    if (::lstat(name.c_str(), &named) != 0) {
        if (errno == ENOENT) return Leftover::None;
        throw FileError(owner, FileStep::Create, errno);
    }
    const auto unknown = [&](const std::string& why) {
        throw FileError(owner, FileStep::Create,
                        name + " is there, and whether another program still writes it cannot be told (" + why + ")");
    };
    if (!S_ISREG(named.st_mode)) unknown("it is not a plain file");
    Descriptor d(::open(name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (d.fd < 0) {
        if (errno == ENOENT) return Leftover::None;
        unknown(systemReason(errno));
    }
    switch (tryLock(d.fd, LockKind::Exclusive, name)) {
        case LockAnswer::Busy: return Leftover::Live;
        case LockAnswer::Unsupported: unknown(noLocksReason()); break;
        case LockAnswer::Held: break;
    }
    // Still the file looked at (a writer may have renamed it into place meanwhile).
    if (sameInode(d.fd, name) && ::unlink(name.c_str()) != 0 && errno != ENOENT) throw FileError(name, FileStep::Remove, errno);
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

std::string readSmallFile(int fd, const std::string& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw FileError(path, FileStep::Read, errno);
    if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > kSetRecordLimit)
        throw FileError(path, FileStep::Read, "it was not written by this program");
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t r = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw FileError(path, FileStep::Read, errno);
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    bytes.resize(got);
    return bytes;
}

void writeAllAt(int fd, std::string_view bytes, const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw FileError(path, FileStep::Write, n < 0 ? errno : EIO);
        done += static_cast<std::size_t>(n);
    }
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
        struct stat info {};
        if (::lstat(e.temporary.c_str(), &info) != 0) continue;  // renamed before the writer stopped
        if (!S_ISREG(info.st_mode)) continue;
        if (const int error = injected()) throw FileError(e.target, FileStep::Rename, error);
        if (::rename(e.temporary.c_str(), e.target.c_str()) != 0) throw FileError(e.target, FileStep::Rename, errno);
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

std::string plural(std::size_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The set record of `folder`, if one is there: finished when its writer is
// gone and it is whole, removed when torn. Lines that say what was done.
std::vector<std::string> settleSetRecord(const std::string& folder) {
    const std::string record = folder + "/" + kSetRecordName;
    struct stat named {};
    if (::lstat(record.c_str(), &named) != 0) {
        if (errno == ENOENT) return {};
        throw FileError(record, FileStep::Open, errno);
    }
    if (!S_ISREG(named.st_mode)) throw FileError(record, FileStep::Open, "it is not a plain file: move it away");
    Descriptor d(::open(record.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (d.fd < 0) {
        if (errno == ENOENT) return {};
        throw FileError(record, FileStep::Open, errno);
    }
    switch (tryLock(d.fd, LockKind::Exclusive, record)) {
        case LockAnswer::Busy: return {};  // its writer is at work
        case LockAnswer::Unsupported: throw FileError(record, FileStep::Lock, noLocksReason());
        case LockAnswer::Held: break;
    }
    if (!sameInode(d.fd, record)) return {};  // finished and removed meanwhile
    const std::optional<std::vector<SetEntry>> entries = decodeSet(readSmallFile(d.fd, record));
    std::vector<std::string> notes;
    if (entries) {
        const std::vector<std::string> renamed = finishSet(*entries, record);
        notes.push_back(folder + ": the interrupted write of a set of " + plural(entries->size(), "file", "files") +
                        " was finished" + (renamed.empty() ? "" : " (" + listed(renamed) + " put in place)") + ".");
    }
    if (const int error = injected()) throw FileError(record, FileStep::Remove, error);
    if (::unlink(record.c_str()) != 0 && errno != ENOENT) throw FileError(record, FileStep::Remove, errno);
    syncFolderUnlessUnsupported(folder);
    return notes;
}

// Removes the temporary files of `folder` that no writer holds; their names.
// One that cannot be told apart (another account's, on a file system without
// locks) is left as it is, and said in `unjudged`.
std::vector<std::string> removeStaleTemporaries(const std::string& folder, std::vector<std::string>& unjudged) {
    std::vector<std::string> names;
    {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
        if (!dir) throw FileError(folder, FileStep::Read, errno);
        errno = 0;
        while (const dirent* entry = ::readdir(dir.get()))
            if (isTemporaryName(entry->d_name)) names.emplace_back(entry->d_name);
    }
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

// Sets the temporary file's extended attributes (ACLs among them) to the
// target's. A security label is the system's to give, not the owner's: one
// that cannot be set is left to the system.
void copyAttributes(const std::string& from, int to, const std::string& target) {
    ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size < 0) {
        if (errno == ENOTSUP || errno == ENODATA) return;
        throw FileError(target, FileStep::Attributes, errno);
    }
    std::string names(static_cast<std::size_t>(size), '\0');
    size = ::listxattr(from.c_str(), names.data(), names.size());
    if (size < 0) throw FileError(target, FileStep::Attributes, errno);
    names.resize(static_cast<std::size_t>(size));
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        if (name.empty()) continue;
        const ssize_t length = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
        if (length < 0) {
            if (errno == ENODATA) continue;
            throw FileError(target, FileStep::Attributes, errno);
        }
        std::string value(static_cast<std::size_t>(length), '\0');
        const ssize_t got = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
        if (got < 0) throw FileError(target, FileStep::Attributes, errno);
        value.resize(static_cast<std::size_t>(got));
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) {
            if (name.rfind("security.", 0) == 0) continue;
            throw FileError(target, FileStep::Attributes, "its extended attribute " + name + " cannot be kept: " + systemReason(errno));
        }
    }
}

}  // namespace

void refuseReadOnly(const std::string& path, const struct stat& status, FileStep step) {
    if (!S_ISREG(status.st_mode)) return;
    const bool noWriteBit = (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    if (noWriteBit || (::access(path.c_str(), W_OK) != 0 && errno != ENOENT))
        throw ReadOnlyFileError(path, step, "the file is read-only");
}

namespace {

struct Examined {
    Resolved resolved;
    bool exists = false;
    struct stat status {};
    bool direct() const { return resolved.stream || (exists && !S_ISREG(status.st_mode)); }
};

Examined examine(const std::string& target) {
    if (target.empty()) throw FileError(target, FileStep::Open, ENOENT);
    Examined e{followLinks(target)};
    e.exists = ::stat(e.resolved.path.c_str(), &e.status) == 0;
    if (!e.exists && errno != ENOENT) throw FileError(target, FileStep::Open, errno);
    if (e.exists && S_ISDIR(e.status.st_mode)) throw FileError(target, FileStep::Open, EISDIR);
    if (e.direct()) return e;
    if (e.exists) {
        refuseReadOnly(e.resolved.path, e.status, FileStep::Write);
        refuseHardLinks(target, e.status.st_nlink, FileStep::Write, Writing::ByReplacing);
    }
    const std::string folder = folderOf(e.resolved.path);
    struct stat folderStatus {};
    if (::stat(folder.c_str(), &folderStatus) != 0) throw FileError(target, FileStep::Create, errno);
    if ((folderStatus.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        throw ReadOnlyFileError(target, FileStep::Create, "its folder is read-only");
    if (::access(folder.c_str(), W_OK | X_OK) != 0) throw FileError(target, FileStep::Create, errno);
    return e;
}

std::int64_t modifiedNs(const struct stat& s) {
    return static_cast<std::int64_t>(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
}

}  // namespace

void checkReplaceable(const std::string& target) {
    examine(target);
}

FileStamp stampFile(const std::string& path) {
    Descriptor d(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (d.fd < 0) throw FileError(path, FileStep::Open, errno);
    struct stat info {};
    if (::fstat(d.fd, &info) != 0) throw FileError(path, FileStep::Read, errno);
    if (!S_ISREG(info.st_mode)) throw FileError(path, FileStep::Read, "it is not a regular file");
    FileStamp stamp{info.st_size, modifiedNs(info), std::string(static_cast<std::size_t>(info.st_size), '\0')};
    std::size_t got = 0;
    while (got < stamp.bytes.size()) {
        const ssize_t r = ::read(d.fd, stamp.bytes.data() + got, stamp.bytes.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw FileError(path, FileStep::Read, errno);
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    stamp.bytes.resize(got);
    return stamp;
}

FileWriter::FileWriter(const std::string& target, std::optional<FileStamp> expected)
    : target_(target), expected_(std::move(expected)) {
    const Examined examined = examine(target);
    final_ = examined.resolved.path;
    folder_ = folderOf(final_);
    existed_ = examined.exists;

    if (examined.resolved.descriptor) {
        if (const int error = injected()) throw FileError(target, FileStep::Open, error);
        fd_ = ::fcntl(*examined.resolved.descriptor, F_DUPFD_CLOEXEC, 0);
        if (fd_ < 0) throw FileError(target, FileStep::Open, errno);
        return;
    }
    if (examined.direct()) {
        if (const int error = injected()) throw FileError(target, FileStep::Open, error);
        // Not blocking on a FIFO that nobody reads (the system then says so);
        // once open, writes wait for the reader as usual.
        fd_ = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0) throw FileError(target, FileStep::Open, errno);
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) < 0) fail(FileStep::Open, errno);
        return;
    }

    replaces_ = true;
    if (existed_) old_ = examined.status;
    createTemporary();
}

void FileWriter::createTemporary() {
    const std::string name = temporaryName(final_);
    const auto until = std::chrono::steady_clock::now() + WriteFaults::lockWait().value_or(kLockWait);
    for (;;) {
        // A set of files committed but not all renamed is finished before
        // one of its temporary files could be taken for a stale one.
        struct stat record {};
        if (::lstat((folder_ + "/" + kSetRecordName).c_str(), &record) == 0) {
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
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;  // another writer's, made just now
            throw FileError(target_, FileStep::Create, errno);
        }
        const LockAnswer answer = tryLock(fd, LockKind::Exclusive, name);
        // Held, and still at its name: from now on every other writer sees
        // it as live. (In the moment before the lock, another writer's stale
        // test may have taken it for a leftover and removed it.)
        if (answer == LockAnswer::Held && sameInode(fd, name)) {
            fd_ = fd;
            temporary_ = name;
            return;
        }
        ::close(fd);
        if (answer == LockAnswer::Unsupported) {
            ::unlink(name.c_str());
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
      fd_(std::exchange(other.fd_, -1)),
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
    if (!temporary_.empty() && !published_ && !left_ && fd_ >= 0 && sameInode(fd_, temporary_))
        ::unlink(temporary_.c_str());
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    temporary_.clear();
}

void FileWriter::fail(FileStep step, int error) {
    abandon();
    throw FileError(target_, step, error);
}

void FileWriter::write(std::string_view bytes) {
    if (fd_ < 0 || finished_) throw FileError(target_, FileStep::Write, EBADF);
    buffer_.append(bytes);
    if (buffer_.size() >= kWriteChunk) flushBuffer();
}

void FileWriter::flushBuffer() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        if (const int error = injected()) fail(FileStep::Write, error);
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(FileStep::Write, errno);
        }
        if (n == 0) fail(FileStep::Write, EIO);
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

// The new file gets what the target's owner set: its extended attributes,
// ACLs included, and its permission bits, while the file is still this
// account's to change; then its owner and group, where this account can give
// them (a file of another account keeps its group alone, when that is all the
// system allows). Permission bits are set only where they differ: a file
// system that takes none (FAT) keeps the ones it has.
void FileWriter::keepOwnersSettings() {
    try {
        copyAttributes(final_, fd_, target_);
    } catch (...) {
        abandon();
        throw;
    }
    const auto keepMode = [&] {
        struct stat now {};
        if (::fstat(fd_, &now) != 0) fail(FileStep::Chmod, errno);
        if ((now.st_mode & 07777) != (old_.st_mode & 07777) && ::fchmod(fd_, old_.st_mode & 07777) != 0)
            fail(FileStep::Chmod, errno);
    };
    keepMode();
    struct stat now {};
    if (::fstat(fd_, &now) != 0) fail(FileStep::Chown, errno);
    if (now.st_uid == old_.st_uid && now.st_gid == old_.st_gid) return;
    if (::fchown(fd_, old_.st_uid, old_.st_gid) != 0 && now.st_gid != old_.st_gid &&
        ::fchown(fd_, static_cast<uid_t>(-1), old_.st_gid) != 0) {
        // Neither is this account's to give: the new file is its own.
    }
    // A change of owner clears the set-id bits.
    keepMode();
}

void FileWriter::finish(Sync sync) {
    if (fd_ < 0 || finished_) throw FileError(target_, FileStep::Write, EBADF);
    flushBuffer();
    if (!replaces_) {
        // A stream is not synced (a pipe or a terminal cannot be), only handed over whole.
        if (const int error = injected()) fail(FileStep::Close, error);
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0 && errno != EINTR) fail(FileStep::Close, errno);
        finished_ = true;
        return;
    }
    if (existed_) keepOwnersSettings();
    if (sync == Sync::File) {
        if (const int error = injected()) fail(FileStep::Sync, error);
        if (::fsync(fd_) != 0) fail(FileStep::Sync, errno);
    }
    finished_ = true;
}

void FileWriter::checkExpected() const {
    if (!expected_ || !replaces_) return;
    WriteFaults::reach(WriteMoment::StampCheck);
    const auto changed = [&] {
        return ChangedFileError(target_, FileStep::Write, "it was changed by another program since it was read");
    };
    struct stat now {};
    if (::stat(final_.c_str(), &now) != 0) {
        if (errno == ENOENT) throw changed();
        throw FileError(target_, FileStep::Write, errno);
    }
    if (now.st_size != expected_->size || modifiedNs(now) != expected_->modified) throw changed();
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
    if (!sameInode(fd_, temporary_)) failRename(ENOENT);  // removed by another program, though it was locked
    if (::rename(temporary_.c_str(), final_.c_str()) != 0) failRename(errno);
    published_ = true;
    temporary_.clear();
    if (folder == FolderSync::Now) {
        try {
            syncFolderUnlessUnsupported(folder_);
        } catch (const FileError& error) {
            folderSyncFailure_ = error;
        }
    }
    if (release == Release::Now) ::close(std::exchange(fd_, -1));
}

FileStamp FileWriter::writtenStamp(std::string bytes) const {
    struct stat info {};
    if (::stat(final_.c_str(), &info) != 0) throw FileError(target_, FileStep::Stat, errno);
    return {info.st_size, modifiedNs(info), std::move(bytes)};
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
    std::map<dev_t, std::pair<std::string, Descriptor>> fileSystems;
    for (const FileWriter& w : writers) {
        struct stat status {};
        if (!w.replaces() || ::stat(w.folder().c_str(), &status) != 0 || fileSystems.count(status.st_dev)) continue;
        Descriptor fd(::open(w.folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.fd < 0) throw FileError(w.folder(), FileStep::Sync, errno);
        fileSystems.emplace(status.st_dev, std::pair{w.folder(), std::move(fd)});
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        writers[i].write(files[i].bytes);
        writers[i].finish(FileWriter::Sync::Deferred);
    }
    for (auto& [device, fs] : fileSystems) {
        if (const int error = injected()) throw FileError(fs.first, FileStep::Sync, error);
        if (::syncfs(fs.second.fd) != 0) throw FileError(fs.first, FileStep::Sync, errno);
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
    Descriptor record;
    std::string recordPath;
    if (entries.size() > 1) {
        recordPath = folderOf(entries.front().target) + "/" + kSetRecordName;
        const auto until = std::chrono::steady_clock::now() + WriteFaults::lockWait().value_or(kLockWait);
        for (;;) {
            const std::vector<std::string> done = settleSetRecord(folderOf(recordPath));
            outcome.notes.insert(outcome.notes.end(), done.begin(), done.end());
            if (const int error = injected()) throw FileError(recordPath, FileStep::Create, error);
            record = Descriptor(::open(recordPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
            if (record.fd < 0) {
                if (errno != EEXIST) throw FileError(recordPath, FileStep::Create, errno);
                if (std::chrono::steady_clock::now() >= until)
                    throw FileError(recordPath, FileStep::Create, "another program is writing a set of files there just now");
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            const LockAnswer answer = tryLock(record.fd, LockKind::Exclusive, recordPath);
            if (answer == LockAnswer::Held && sameInode(record.fd, recordPath)) break;
            record = Descriptor();
            if (answer == LockAnswer::Unsupported) {
                ::unlink(recordPath.c_str());
                throw FileError(recordPath, FileStep::Lock, noLocksReason());
            }
        }
        try {
            if (const int error = injected()) throw FileError(recordPath, FileStep::Write, error);
            writeAllAt(record.fd, encodeSet(entries), recordPath);
            if (const int error = injected()) throw FileError(recordPath, FileStep::Sync, error);
            if (::fsync(record.fd) != 0) throw FileError(recordPath, FileStep::Sync, errno);
            syncFolderUnlessUnsupported(folderOf(recordPath));
        } catch (...) {
            ::unlink(recordPath.c_str());
            throw;
        }
    }

    // From here on the temporary files belong to the committed set: a
    // rename failing part way leaves them, with the record, for the next run.
    if (record.fd >= 0)
        for (FileWriter& w : writers) w.leaveForTheNextRun(true);
    std::vector<std::string> replaced;
    std::set<std::string> folders;
    for (FileWriter& w : writers) {
        try {
            w.publish(FileWriter::FolderSync::Deferred, FileWriter::Release::Later);
        } catch (const FileError& error) {
            if (replaced.empty()) {
                // Nothing is in place yet: the set is dropped whole.
                if (record.fd >= 0) ::unlink(recordPath.c_str());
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
    if (record.fd >= 0) {
        // Once every rename is on the disk the record has done its work; a
        // removal that does not last leaves a record whose files are all in
        // place, which the next run removes.
        if (::unlink(recordPath.c_str()) == 0) {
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
        notes.push_back(folder + ": " + plural(removed.size(), "temporary file", "temporary files") +
                        " left by an interrupted write removed (" + listed(removed) + ").");
    for (const std::string& why : unjudged) notes.push_back(why + "; it is left as it is.");
    return notes;
}

}  // namespace wright
