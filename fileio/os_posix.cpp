// The system's files on Linux and the other POSIX systems.

#include "fileio/os.h"

#include "fileio/file_system.h"
#include "fileio/write_faults.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace wright::os {
namespace {

// Handles hold POSIX descriptors, so the narrowing cast gives the descriptor back unchanged;
// kNone, -1, stays -1.
int fdOf(std::intptr_t handle) {
    return static_cast<int>(handle);
}

// Whole seconds are scaled to nanoseconds and the nanosecond part added: 3 s and 500 ns give
// 3000000500.
std::int64_t modifiedNs(const struct stat& s) {
    return static_cast<std::int64_t>(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
}

// Kind::Link can only come from lstat, because stat follows links and reports the target's kind.
Kind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return Kind::Regular;
    if (S_ISDIR(mode)) return Kind::Directory;
    if (S_ISLNK(mode)) return Kind::Link;
    return Kind::Other;
}

// anyWriteBit is false only when none of the owner, group or other write bits is set: mode 0444
// gives false, 0644 gives true.
void fill(const struct stat& s, Status& out) {
    out.kind = kindOf(s.st_mode);
    out.size = s.st_size;
    out.modified = modifiedNs(s);
    out.links = s.st_nlink;
    out.device = s.st_dev;
    out.index = s.st_ino;
    out.anyWriteBit = (s.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

// out is reset before the result is checked, so a failure never leaves an earlier status behind. A
// missing path returns 0 with Kind::Missing; every other error returns its errno.
int statusOf(const std::string& path, Links links, Status& out) {
    struct stat s {};
    const int result = links == Links::Follow ? ::stat(path.c_str(), &s) : ::lstat(path.c_str(), &s);
    out = Status{};
    if (result != 0) return errno == ENOENT ? 0 : errno;
    fill(s, out);
    return 0;
}

// The destructor cannot report a close failure; a caller that needs it calls close(), which leaves
// handle_ at kNone so nothing is closed twice.
File::~File() {
    if (handle_ != kNone) ::close(fdOf(handle_));
}

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}

// The self-move guard matters: without it the descriptor would be closed and then taken back from
// itself.
File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (handle_ != kNone) ::close(fdOf(handle_));
        handle_ = std::exchange(other.handle_, kNone);
    }
    return *this;
}

// O_CLOEXEC keeps the descriptor from child programs, and O_NOCTTY stops a terminal opened here
// from becoming the controlling terminal. out changes only once the open has succeeded.
int File::open(const std::string& path, Mode mode, File& out, OpenOptions options) {
    int flags = O_CLOEXEC | O_NOCTTY;
    flags |= mode == Mode::Read ? O_RDONLY : mode == Mode::ReadWrite ? O_RDWR : O_WRONLY;
    if (options.noFollow) flags |= O_NOFOLLOW;
    if (options.noWait) flags |= O_NONBLOCK;
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) return errno;
    out = File();
    out.handle_ = fd;
    // With O_NONBLOCK, a write-only open of a FIFO that has no reader fails at once with ENXIO
    // instead of waiting. If clearing the flag fails, the errno is returned while out already
    // holds the open file.
    if (options.noWait) {
        // Not waiting was for the opening; once open, writes wait for the reader as usual.
        const int current = ::fcntl(fd, F_GETFL);
        if (current < 0 || ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK) < 0) return errno;
    }
    return 0;
}

// With O_CREAT|O_EXCL, anything at path makes the call fail with EEXIST, a dangling link included.
// The 0666 mode is narrowed by the process umask.
int File::createNew(const std::string& path, File& out) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    out = File();
    out.handle_ = fd;
    return 0;
}

// F_DUPFD_CLOEXEC opens a new descriptor on the same open file with close-on-exec set; closing the
// copy leaves the original stream open.
int File::duplicateOwnStream(int descriptor, File& out) {
    const int fd = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return errno;
    out = File();
    out.handle_ = fd;
    return 0;
}

bool File::isOpen() const {
    return handle_ != kNone;
}

int File::status(Status& out) const {
    struct stat s {};
    if (::fstat(fdOf(handle_), &s) != 0) return errno;
    fill(s, out);
    return 0;
}

// pread may return fewer bytes than asked, so the loop continues at the advanced position. EINTR
// is retried, and 0 means end of file: asking 10 bytes at 95 of a 100-byte file gives got = 5 and
// returns 0.
int File::readAt(std::int64_t position, char* buffer, std::size_t n, std::size_t& got) const {
    got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fdOf(handle_), buffer + got, n - got,
                                  static_cast<off_t>(position + static_cast<std::int64_t>(got)));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return errno;
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return 0;
}

// A zero-byte pwrite would loop for ever, so it is reported as EIO.
int File::writeAt(std::int64_t position, std::string_view bytes) {
    std::size_t put = 0;
    while (put < bytes.size()) {
        const ssize_t w = ::pwrite(fdOf(handle_), bytes.data() + put, bytes.size() - put,
                                   static_cast<off_t>(position + static_cast<std::int64_t>(put)));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return w < 0 ? errno : EIO;
        put += static_cast<std::size_t>(w);
    }
    return 0;
}

// Same loop as writeAt, but write() goes at the descriptor's own position, which is what a pipe or
// terminal needs.
int File::append(std::string_view bytes) {
    std::size_t put = 0;
    while (put < bytes.size()) {
        const ssize_t w = ::write(fdOf(handle_), bytes.data() + put, bytes.size() - put);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return w < 0 ? errno : EIO;
        put += static_cast<std::size_t>(w);
    }
    return 0;
}

int File::sync() {
    return ::fsync(fdOf(handle_)) == 0 ? 0 : errno;
}

int File::syncData() {
    return ::fdatasync(fdOf(handle_)) == 0 ? 0 : errno;
}

// The value-initialised request has l_start, l_len and l_pid at zero. F_OFD_SETLK requires l_pid
// to be zero, and it never waits: a conflicting lock gives EAGAIN or EACCES at once.
LockAnswer File::tryLock(LockKind kind) {
    struct flock request {};
    request.l_type = kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK;
    request.l_whence = SEEK_SET;  // from 0 to the end, however the file grows
    for (;;) {
        // A nonzero value from WriteFaults::nextLock is used as the error without calling fcntl;
        // zero lets the real request run.
        int error = WriteFaults::nextLock();
        if (error == 0 && ::fcntl(fdOf(handle_), F_OFD_SETLK, &request) == 0) return LockAnswer::Held;
        if (error == 0) error = errno;
        switch (error) {
            case EINTR: continue;
            case EAGAIN:
            case EACCES: return LockAnswer::Busy;
            // ENOLCK: NFS without its lock daemon; EOPNOTSUPP and EINVAL: file
            // systems (and kernels) that take no such locks.
            case ENOLCK:
            case EOPNOTSUPP:
            case EINVAL: return LockAnswer::Unsupported;
            // errno is set again so a caller that reads it after Failed sees this error, including
            // one that came from nextLock.
            default: errno = error; return LockAnswer::Failed;
        }
    }
}

// An OFD unlock over the whole range drops whichever lock this opening holds; its result is not
// checked.
void File::unlock() {
    struct flock request {};
    request.l_type = F_UNLCK;
    request.l_whence = SEEK_SET;
    (void)::fcntl(fdOf(handle_), F_OFD_SETLK, &request);
}

// handle_ is cleared before ::close, so a second close() or the destructor does nothing. EINTR
// counts as success because Linux has already released the descriptor, and a retry could close one
// opened since.
int File::close() {
    if (handle_ == kNone) return 0;
    const int fd = fdOf(std::exchange(handle_, kNone));
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

// realpath needs every component to exist, so a missing file returns ENOENT.
int realPath(const std::string& path, std::string& out) {
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return errno;
    out = resolved;
    return 0;
}

// readlink writes no terminating NUL and returns the length, so the string is cut to n.
int readLink(const std::string& path, std::string& out) {
    std::string value(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), value.data(), value.size());
    if (n < 0) return errno;
    value.resize(static_cast<std::size_t>(n));
    out = value;
    return 0;
}

// Within one file system the replacement is one step; across file systems rename fails with EXDEV.
int rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

// errno is zeroed first because readdir returns null both at the end and on an error, setting
// errno only for the error; a return of 0 means the listing is complete.
int listFolder(const std::string& folder, std::vector<std::string>& names) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return errno;
    names.clear();
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    return errno;
}

// A path with nothing at it counts as writable here, as well as one access() allows.
bool mayWrite(const std::string& path) {
    return ::access(path.c_str(), W_OK) == 0 || errno == ENOENT;
}

int mayCreateIn(const std::string& folder) {
    // With the effective ids and capabilities, those a creation is made with
    // (access() would raise root's to its permitted ones).
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// fsync on a folder opened read-only puts its entries (new names, renames) on the disk.
int syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = ::fsync(fd) != 0 ? errno : 0;
    ::close(fd);
    return error;
}

FileSystem::~FileSystem() {
    if (handle_ >= 0) ::close(fdOf(handle_));
}

FileSystem::FileSystem(FileSystem&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

// O_DIRECTORY makes the open fail with ENOTDIR unless folder is a folder.
int FileSystem::open(const std::string& folder, FileSystem& out) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    out.handle_ = fd;
    return 0;
}

// syncfs flushes the whole file system that holds the folder, not only this process's files.
int FileSystem::sync() {
    return ::syncfs(fdOf(handle_)) == 0 ? 0 : errno;
}

namespace {

// Closes every descriptor of this process, other than `ours`, that writes
// into the same pipe as `ours` (the reading end has the same inode).
void closeOtherEnds(int ours) {
    // Both ends of a pipe report the same device and inode, so fstat of `ours` identifies every
    // descriptor on that pipe. fd > 2 spares the standard streams, and ::dirfd spares the
    // listing's own descriptor. O_WRONLY keeps only writing ends, so the reading end the drain
    // uses stays open. Names such as "." give atoi 0 and fall out at fd > 2.
    struct stat end {};
    if (::fstat(ours, &end) != 0) return;
    std::vector<int> others;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(fds)) {
            const int fd = std::atoi(entry->d_name);
            struct stat other {};
            if (fd > 2 && fd != ours && fd != ::dirfd(fds) && ::fstat(fd, &other) == 0 && other.st_dev == end.st_dev &&
                other.st_ino == end.st_ino && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY)
                others.push_back(fd);
        }
        ::closedir(fds);
    }
    // The descriptors are closed only after the listing is closed, so closing them cannot disturb
    // the folder being read.
    for (const int fd : others) ::close(fd);
}

}  // namespace

// The library opens the pipe through /proc/self/fd/N and gets a descriptor of its own. The drain's
// read returns 0 only once every writing end is closed, so finishDrain closes ends[1] before join,
// and ends[0] only after the thread stops reading it.
int captureWrites(const std::function<void(const std::string& name)>& write, std::string& out) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return errno;
    std::string bytes;
    int readError = 0;
    // bytes and readError are written only by the thread and read only after join, so no lock is
    // needed.
    std::thread drain([&bytes, &readError, in = ends[0]] {
        char chunk[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(in, chunk, sizeof chunk);
            if (n > 0) {
                bytes.append(chunk, static_cast<std::size_t>(n));
            } else if (n == 0) {
                return;
            } else if (errno != EINTR) {
                readError = errno;
                return;
            }
        }
    });
    const auto finishDrain = [&] {
        ::close(ends[1]);
        drain.join();
        ::close(ends[0]);
    };
    try {
        write("/proc/self/fd/" + std::to_string(ends[1]));
    } catch (...) {
        // Without closing the library's own descriptor too, the thread would
        // wait for the end of the pipe for ever.
        closeOtherEnds(ends[1]);
        finishDrain();
        throw;
    }
    finishDrain();
    // On a read error out is left untouched and the partial bytes are dropped.
    if (readError) return readError;
    out = std::move(bytes);
    return 0;
}

// A path counts as a stream when its folder resolves to some /proc/<x>/fd. own is set only for
// this process's folder and an all-digit name of at most 9 digits, which stoi cannot overflow:
// /proc/self/fd/1 resolves to /proc/<pid>/fd and gives own = 1.
bool namesAStream(const std::string& path, int& own) {
    own = -1;
    char resolved[PATH_MAX];
    if (!::realpath(folderOf(path).c_str(), resolved)) return false;
    const std::string folder = resolved;
    if (folder.rfind("/proc/", 0) != 0 || folder.size() < 3 || folder.compare(folder.size() - 3, 3, "/fd") != 0)
        return false;
    const std::string name = baseOf(path);
    if (folder == "/proc/" + std::to_string(::getpid()) + "/fd" && !name.empty() && name.size() <= 9 &&
        name.find_first_not_of("0123456789") == std::string::npos)
        own = std::stoi(name);
    return true;
}

// On POSIX only a leading '/' makes a path absolute; an empty path is relative.
bool isAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

std::FILE* openStream(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

// fseeko and ftello take an off_t rather than a long, which carries positions past 2 GiB where
// off_t is 64 bits.
int seekStream(std::FILE* stream, std::int64_t position, bool fromEnd) {
    errno = 0;
    return ::fseeko(stream, static_cast<off_t>(position), fromEnd ? SEEK_END : SEEK_SET) == 0 ? 0 : errno;
}

int tellStream(std::FILE* stream, std::int64_t& out) {
    errno = 0;
    const off_t at = ::ftello(stream);
    if (at < 0) return errno;
    out = at;
    return 0;
}

// Only bytes already handed to the descriptor are synced; the stream's own buffer is not flushed
// here.
int syncStream(std::FILE* stream) {
    return ::fsync(::fileno(stream)) == 0 ? 0 : errno;
}

int modifiedOfStream(std::FILE* stream, std::int64_t& out) {
    struct stat s {};
    if (::fstat(::fileno(stream), &s) != 0) return errno;
    out = modifiedNs(s);
    return 0;
}

// stat follows links, so a link's target gives the settings. 07777 keeps the permission bits with
// set-uid, set-gid and sticky, and drops the type bits.
int ownerSettingsOf(const std::string& path, OwnerSettings& out) {
    struct stat s {};
    if (::stat(path.c_str(), &s) != 0) return errno;
    out = {static_cast<std::uint32_t>(s.st_mode & 07777), s.st_uid, s.st_gid};
    return 0;
}

namespace {

// The extended attributes (ACLs among them) of `from` on `to`. A security
// label is the system's to give, not the owner's: one that cannot be set is
// left to the system.
int copyAttributes(const std::string& from, int to, std::string& failedName) {
    // A null buffer makes listxattr return the size needed. ENOTSUP means the file system has no
    // attributes, so there is nothing to copy.
    ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP || errno == ENODATA ? 0 : errno;
    std::string names(static_cast<std::size_t>(size), '\0');
    size = ::listxattr(from.c_str(), names.data(), names.size());
    if (size < 0) return errno;
    names.resize(static_cast<std::size_t>(size));
    // The list is NUL-separated: "user.a\0user.b\0" yields user.a, then user.b, each read up to
    // its NUL.
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        if (name.empty()) continue;
        const ssize_t length = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
        if (length < 0) {
            // ENODATA here means the attribute was removed after the listing; it is skipped.
            if (errno == ENODATA) continue;
            return errno;
        }
        std::string value(static_cast<std::size_t>(length), '\0');
        const ssize_t got = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
        if (got < 0) return errno;
        value.resize(static_cast<std::size_t>(got));
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) {
            if (name.rfind("security.", 0) == 0) continue;
            failedName = name;
            return errno;
        }
    }
    return 0;
}

}  // namespace

// failedStep stays Chmod through the owner step and the final keepMode. For settings.mode 04755, a
// successful fchown can leave 0755, and the last keepMode sets 04755 again. keepMode skips fchmod
// when the bits already match.
int keepOwnerSettings(const std::string& from, const OwnerSettings& settings, File& to, FileStep& failedStep,
                      std::string& failedName) {
    const int fd = fdOf(to.native());
    // The attributes and the mode while the file is still this account's to change.
    failedStep = FileStep::Attributes;
    if (const int error = copyAttributes(from, fd, failedName)) return error;
    const auto keepMode = [&]() -> int {
        struct stat now {};
        if (::fstat(fd, &now) != 0) return errno;
        if ((now.st_mode & 07777) == settings.mode) return 0;
        return ::fchmod(fd, settings.mode) == 0 ? 0 : errno;
    };
    failedStep = FileStep::Chmod;
    if (const int error = keepMode()) return error;
    struct stat now {};
    if (::fstat(fd, &now) != 0) return errno;
    if (now.st_uid == settings.owner && now.st_gid == settings.group) return 0;
    // fchown with uid -1 leaves the owner as it is and changes the group alone; both failures are
    // dropped.
    if (::fchown(fd, settings.owner, settings.group) != 0 && now.st_gid != settings.group &&
        ::fchown(fd, static_cast<uid_t>(-1), settings.group) != 0) {
        // Neither is this account's to give: the new file is its own.
    }
    // A change of owner clears the set-id bits.
    return keepMode();
}

}  // namespace wright::os
