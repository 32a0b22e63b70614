// The system's files on Windows. Paths come in as UTF-8 and go to the wide
// (UTF-16) calls; errors go back as errno values, so the writers above branch
// and word them as on every other system.
//
// What Windows does not have, and what stands in for it:
// - no folder sync: MoveFileExW with MOVEFILE_WRITE_THROUGH returns once the
//   rename is on the disk, so syncFolder says "unsupported" (EINVAL), which the
//   writers take as "as durable as it gets";
// - no syncfs: every file is flushed on its own (kSyncsFileSystems is false);
// - locks are LockFileEx byte-range locks over the whole file; they are
//   mandatory (another handle cannot read or write a range it does not hold)
//   and cannot be changed from shared to exclusive in one step;
// - owner settings are the file's attributes (hidden, system, archive, not
//   indexed) and its own access list; the owner stays the account writing,
//   as a copy made in Explorer does.

#include "fileio/os.h"

#include "fileio/file_system.h"
#include "fileio/write_faults.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <aclapi.h>
#include <io.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <utility>

namespace wright::os {
namespace {

HANDLE handleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t valueOf(HANDLE handle) {
    return reinterpret_cast<std::intptr_t>(handle);
}

int errnoOf(DWORD error) {
    switch (error) {
        case ERROR_SUCCESS: return 0;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD: return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_IO_PENDING: return EAGAIN;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_NOT_SAME_DEVICE: return EXDEV;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
        case ERROR_INVALID_HANDLE: return EBADF;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_CANT_RESOLVE_FILENAME: return ELOOP;
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER:
        case ERROR_INVALID_FUNCTION:
        case ERROR_NOT_SUPPORTED: return EINVAL;
        default: return EIO;
    }
}

int lastErrno() {
    return errnoOf(::GetLastError());
}

// UTF-8 to UTF-16; a path that is not UTF-8 cannot name a file here.
int wide(const std::string& path, std::wstring& out) {
    out.clear();
    if (path.empty()) return ENOENT;
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                                        nullptr, 0);
    if (n <= 0) return EILSEQ;
    out.resize(static_cast<std::size_t>(n));
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), out.data(), n);
    return 0;
}

std::string narrow(const wchar_t* text, std::size_t length) {
    if (length == 0) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), n, nullptr, nullptr);
    return out;
}

// FILETIME counts 100 ns from 1601; the writers compare nanoseconds since 1970.
std::int64_t nanoseconds(const FILETIME& time) {
    const std::int64_t ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return (ticks - 116444736000000000LL) * 100;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

void fill(const BY_HANDLE_FILE_INFORMATION& info, Status& out) {
    const DWORD attributes = info.dwFileAttributes;
    out.kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? Kind::Link
               : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? Kind::Directory
                                                           : Kind::Regular;
    out.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    out.modified = nanoseconds(info.ftLastWriteTime);
    out.links = info.nNumberOfLinks;
    out.device = info.dwVolumeSerialNumber;
    out.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    out.anyWriteBit = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

int statusOfHandle(HANDLE handle, Status& out) {
    out = Status{};
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        out.kind = Kind::Other;
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return lastErrno();
    fill(info, out);
    // A handle opened through a link is the file it leads to.
    if (out.kind == Kind::Link) {
        out.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Directory : Kind::Regular;
    }
    return 0;
}

// Opens whatever `path` names, files and folders alike, to ask about it.
HANDLE openToAsk(const std::wstring& path, Links links) {
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
    if (links == Links::Keep) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    return ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
}

// The full path a handle's file has now, "\\?\" taken off and '/' between
// components, as the rest of the project writes paths.
int finalPath(HANDLE handle, std::string& out) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return lastErrno();
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(n + 1);
    }
    std::wstring_view view = buffer;
    if (view.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        buffer = L"\\\\" + std::wstring(view.substr(8));
    } else if (view.rfind(L"\\\\?\\", 0) == 0) {
        buffer = std::wstring(view.substr(4));
    }
    out = narrow(buffer.data(), buffer.size());
    for (char& c : out)
        if (c == '\\') c = '/';
    return 0;
}

}  // namespace

int statusOf(const std::string& path, Links links, Status& out) {
    out = Status{};
    std::wstring name;
    if (const int error = wide(path, name)) return error == ENOENT ? 0 : error;
    const HANDLE handle = openToAsk(name, links);
    if (handle == INVALID_HANDLE_VALUE) {
        const int error = lastErrno();
        return error == ENOENT ? 0 : error;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const int error = ::GetFileInformationByHandle(handle, &info) ? 0 : lastErrno();
    if (error == 0) {
        fill(info, out);
        if (out.kind == Kind::Link && links == Links::Follow)
            out.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Directory : Kind::Regular;
    }
    ::CloseHandle(handle);
    return error;
}

File::~File() {
    if (handle_ != kNone) ::CloseHandle(handleOf(handle_));
}

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, kNone)), held_(std::exchange(other.held_, Held::None)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (handle_ != kNone) ::CloseHandle(handleOf(handle_));
        handle_ = std::exchange(other.handle_, kNone);
        held_ = std::exchange(other.held_, Held::None);
    }
    return *this;
}

int File::open(const std::string& path, Mode mode, File& out, OpenOptions options) {
    std::wstring name;
    if (const int error = wide(path, name)) return error;
    const DWORD access = mode == Mode::Read        ? GENERIC_READ
                         : mode == Mode::ReadWrite ? GENERIC_READ | GENERIC_WRITE
                                                   : GENERIC_WRITE;
    // Other programs may read, write, rename and remove the file while it is
    // open here, as on other systems; the locks are what keeps writers apart.
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (options.noFollow) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    const HANDLE handle = ::CreateFileW(name.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        // A folder opened as a file is refused as access denied; POSIX says EISDIR.
        if (code == ERROR_ACCESS_DENIED) {
            const DWORD attributes = ::GetFileAttributesW(name.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return EISDIR;
        }
        return errnoOf(code);
    }
    out = File();
    out.handle_ = valueOf(handle);
    if (options.noFollow) {
        BY_HANDLE_FILE_INFORMATION info{};
        if (::GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            out.close();
            return ELOOP;
        }
    }
    return 0;
}

int File::createNew(const std::string& path, File& out) {
    std::wstring name;
    if (const int error = wide(path, name)) return error;
    // WRITE_DAC and READ_CONTROL: the new file of a replace is given the
    // access list of the file it replaces through this handle.
    const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | WRITE_DAC | READ_CONTROL,
                                        kShareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return lastErrno();
    out = File();
    out.handle_ = valueOf(handle);
    return 0;
}

int File::duplicateOwnStream(int descriptor, File& out) {
    const intptr_t own = ::_get_osfhandle(descriptor);
    if (own == -1 || own == -2) return EBADF;
    HANDLE copy = nullptr;
    const HANDLE process = ::GetCurrentProcess();
    if (!::DuplicateHandle(process, reinterpret_cast<HANDLE>(own), process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return lastErrno();
    out = File();
    out.handle_ = valueOf(copy);
    return 0;
}

bool File::isOpen() const {
    return handle_ != kNone;
}

int File::status(Status& out) const {
    return statusOfHandle(handleOf(handle_), out);
}

int File::readAt(std::int64_t position, char* buffer, std::size_t n, std::size_t& got) const {
    got = 0;
    while (got < n) {
        const std::uint64_t at = static_cast<std::uint64_t>(position) + got;
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(n - got, 1u << 30));
        DWORD read = 0;
        if (!::ReadFile(handleOf(handle_), buffer + got, ask, &read, &where)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF) break;
            return errnoOf(error);
        }
        if (read == 0) break;
        got += read;
    }
    return 0;
}

int File::writeAt(std::int64_t position, std::string_view bytes) {
    std::size_t put = 0;
    while (put < bytes.size()) {
        const std::uint64_t at = static_cast<std::uint64_t>(position) + put;
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - put, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handleOf(handle_), bytes.data() + put, ask, &written, &where)) return lastErrno();
        if (written == 0) return EIO;
        put += written;
    }
    return 0;
}

int File::append(std::string_view bytes) {
    std::size_t put = 0;
    while (put < bytes.size()) {
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - put, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handleOf(handle_), bytes.data() + put, ask, &written, nullptr)) return lastErrno();
        if (written == 0) return EIO;
        put += written;
    }
    return 0;
}

int File::sync() {
    return ::FlushFileBuffers(handleOf(handle_)) ? 0 : lastErrno();
}

int File::syncData() {
    return sync();
}

// LockFileEx stacks locks where POSIX replaces them: the one lock this opening
// holds is kept in held_, and a change of kind takes the new lock before the
// old one goes where Windows allows it (exclusive to shared), and after it
// where it does not (shared to exclusive).
LockAnswer File::tryLock(LockKind kind) {
    const Held wanted = kind == LockKind::Exclusive ? Held::Exclusive : Held::Shared;
    if (held_ == wanted) return LockAnswer::Held;
    const auto take = [&](Held what) -> LockAnswer {
        int error = WriteFaults::nextLock();
        if (error == 0) {
            OVERLAPPED whole{};
            const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (what == Held::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
            if (::LockFileEx(handleOf(handle_), flags, 0, MAXDWORD, MAXDWORD, &whole)) return LockAnswer::Held;
            const DWORD code = ::GetLastError();
            if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING || code == ERROR_SHARING_VIOLATION)
                return LockAnswer::Busy;
            if (code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION) return LockAnswer::Unsupported;
            error = errnoOf(code);
        }
        switch (error) {
            case EAGAIN:
            case EACCES: return LockAnswer::Busy;
            case ENOLCK:
            case EOPNOTSUPP:
            case EINVAL: return LockAnswer::Unsupported;
            default: errno = error; return LockAnswer::Failed;
        }
    };
    const auto release = [&] {
        OVERLAPPED whole{};
        (void)::UnlockFileEx(handleOf(handle_), 0, MAXDWORD, MAXDWORD, &whole);
    };
    if (held_ == Held::Exclusive) {
        // The holder of the exclusive lock is granted the shared one beside it;
        // the first unlock then lets the exclusive one go.
        const LockAnswer answer = take(Held::Shared);
        if (answer == LockAnswer::Held) {
            release();
            held_ = Held::Shared;
        }
        return answer;
    }
    if (held_ == Held::Shared) {
        release();
        held_ = Held::None;
        const LockAnswer answer = take(Held::Exclusive);
        if (answer == LockAnswer::Held) {
            held_ = Held::Exclusive;
        } else if (take(Held::Shared) == LockAnswer::Held) {
            held_ = Held::Shared;
        }
        return answer;
    }
    const LockAnswer answer = take(wanted);
    if (answer == LockAnswer::Held) held_ = wanted;
    return answer;
}

void File::unlock() {
    if (held_ == Held::None) return;
    OVERLAPPED whole{};
    (void)::UnlockFileEx(handleOf(handle_), 0, MAXDWORD, MAXDWORD, &whole);
    held_ = Held::None;
}

int File::close() {
    if (handle_ == kNone) return 0;
    held_ = Held::None;  // closing the handle lets its locks go
    return ::CloseHandle(handleOf(std::exchange(handle_, kNone))) ? 0 : lastErrno();
}

int realPath(const std::string& path, std::string& out) {
    std::wstring name;
    if (const int error = wide(path, name)) return error;
    const HANDLE handle = openToAsk(name, Links::Follow);
    if (handle == INVALID_HANDLE_VALUE) return lastErrno();
    const int error = finalPath(handle, out);
    ::CloseHandle(handle);
    return error;
}

// Windows keeps a link's target in a reparse buffer; what the writers need of
// it is where it leads, so the link's file is opened and its full path read.
// A link leading nowhere has no such path (ENOENT), so it is not written through.
int readLink(const std::string& path, std::string& out) {
    std::wstring name;
    if (const int error = wide(path, name)) return error;
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return lastErrno();
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return EINVAL;
    return realPath(path, out);
}

namespace {

// FileRenameInfoEx and its flags, from Windows 10 1709 on (the MinGW headers
// declare them only for builds that need that version).
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kRenameReplaceIfExists = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;

// Renames with POSIX semantics: the target's name goes to the new file at
// once, even while other handles (opened with FILE_SHARE_DELETE) read the
// old one, as a rename does on other systems. Without them, a target that
// any handle has open refuses the replace. false where the system or the
// file system does not know the flag (older Windows, FAT, Wine 8), or the
// rename failed for any other reason, which MoveFileExW then words.
bool renamePosix(const std::wstring& source, const std::wstring& target) {
    const HANDLE handle = ::CreateFileW(source.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const std::size_t nameBytes = target.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t), 0);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    const DWORD flags = kRenameReplaceIfExists | kRenamePosixSemantics;
    std::memcpy(buffer.data(), &flags, sizeof flags);  // the Flags that share ReplaceIfExists's place
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(info->FileName, target.data(), nameBytes);
    const bool renamed =
        ::SetFileInformationByHandle(handle, kFileRenameInfoEx, info, static_cast<DWORD>(buffer.size())) != 0;
    if (renamed) ::FlushFileBuffers(handle);
    ::CloseHandle(handle);
    return renamed;
}

}  // namespace

int rename(const std::string& from, const std::string& to) {
    std::wstring source, target;
    if (const int error = wide(from, source)) return error;
    if (const int error = wide(to, target)) return error;
    if (renamePosix(source, target)) return 0;
    return ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : lastErrno();
}

int remove(const std::string& path) {
    std::wstring name;
    if (const int error = wide(path, name)) return error;
    return ::DeleteFileW(name.c_str()) ? 0 : lastErrno();
}

int listFolder(const std::string& folder, std::vector<std::string>& names) {
    std::wstring pattern;
    if (const int error = wide(folder + "/*", pattern)) return error;
    WIN32_FIND_DATAW entry{};
    const HANDLE find = ::FindFirstFileW(pattern.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return lastErrno();
    names.clear();
    int error = 0;
    do {
        const std::string name = narrow(entry.cFileName, std::wcslen(entry.cFileName));
        if (name != "." && name != "..") names.push_back(name);
    } while (::FindNextFileW(find, &entry));
    if (::GetLastError() != ERROR_NO_MORE_FILES) error = lastErrno();
    ::FindClose(find);
    return error;
}

bool mayWrite(const std::string& path) {
    std::wstring name;
    if (wide(path, name) != 0) return true;
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

// The folder's access list is the system's to judge when the file is made;
// here only that the folder is there and is a folder.
int mayCreateIn(const std::string& folder) {
    std::wstring name;
    if (const int error = wide(folder, name)) return error;
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return lastErrno();
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : ENOTDIR;
}

int syncFolder(const std::string&) {
    return EINVAL;
}

FileSystem::~FileSystem() = default;

FileSystem::FileSystem(FileSystem&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

int FileSystem::open(const std::string&, FileSystem&) {
    return ENOSYS;
}

int FileSystem::sync() {
    return ENOSYS;
}

// Only the command line captures a library's writes, and it is not built
// for Windows.
int captureWrites(const std::function<void(const std::string& name)>&, std::string&) {
    return ENOSYS;
}

bool namesAStream(const std::string&, int& own) {
    own = -1;
    return false;
}

bool isAbsolute(const std::string& path) {
    if (path.size() >= 3 && path[1] == ':' && (path[2] == '/' || path[2] == '\\')) return true;
    return path.rfind("//", 0) == 0 || path.rfind("\\\\", 0) == 0;
}

std::FILE* openStream(const std::string& path, const char* mode) {
    std::wstring name, wideMode;
    if (const int error = wide(path, name)) {
        errno = error;
        return nullptr;
    }
    for (const char* c = mode; *c; ++c) wideMode.push_back(static_cast<wchar_t>(*c));
    return ::_wfopen(name.c_str(), wideMode.c_str());
}

int seekStream(std::FILE* stream, std::int64_t position, bool fromEnd) {
    errno = 0;
    return ::_fseeki64(stream, position, fromEnd ? SEEK_END : SEEK_SET) == 0 ? 0 : errno;
}

int tellStream(std::FILE* stream, std::int64_t& out) {
    errno = 0;
    const std::int64_t at = ::_ftelli64(stream);
    if (at < 0) return errno;
    out = at;
    return 0;
}

int syncStream(std::FILE* stream) {
    const intptr_t handle = ::_get_osfhandle(::_fileno(stream));
    if (handle == -1) return EBADF;
    return ::FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) ? 0 : lastErrno();
}

int modifiedOfStream(std::FILE* stream, std::int64_t& out) {
    const intptr_t handle = ::_get_osfhandle(::_fileno(stream));
    if (handle == -1) return EBADF;
    FILETIME written{};
    if (!::GetFileTime(reinterpret_cast<HANDLE>(handle), nullptr, nullptr, &written)) return lastErrno();
    out = nanoseconds(written);
    return 0;
}

namespace {

// The attributes an owner sets on a file and a new file can be given.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The access list set on the file itself, given to the new file. One the file
// only inherits from its folder the new file inherits alike, and is left alone.
int keepAccessList(const std::wstring& from, HANDLE to) {
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD got = ::GetNamedSecurityInfoW(from.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                              nullptr, &list, nullptr, &descriptor);
    if (got != ERROR_SUCCESS) return got == ERROR_NOT_SUPPORTED || got == ERROR_INVALID_FUNCTION ? 0 : errnoOf(got);
    std::unique_ptr<void, HLOCAL (*)(HLOCAL)> owned(descriptor, ::LocalFree);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!::GetSecurityDescriptorControl(descriptor, &control, &revision)) return lastErrno();
    bool ownEntries = false;
    if (list != nullptr) {
        for (DWORD i = 0; i < list->AceCount && !ownEntries; ++i) {
            void* entry = nullptr;
            if (::GetAce(list, i, &entry) && !(static_cast<ACE_HEADER*>(entry)->AceFlags & INHERITED_ACE))
                ownEntries = true;
        }
    }
    const bool isProtected = (control & SE_DACL_PROTECTED) != 0;
    if (!ownEntries && !isProtected) return 0;
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION |
        (isProtected ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
    const DWORD set = ::SetSecurityInfo(to, SE_FILE_OBJECT, what, nullptr, nullptr, list, nullptr);
    return set == ERROR_SUCCESS ? 0 : errnoOf(set);
}

}  // namespace

int ownerSettingsOf(const std::string& path, OwnerSettings& out) {
    std::wstring name;
    if (const int error = wide(path, name)) return error;
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return lastErrno();
    out = {attributes & kKeptAttributes, 0, 0};
    return 0;
}

int keepOwnerSettings(const std::string& from, const OwnerSettings& settings, File& to, FileStep& failedStep,
                      std::string& failedName) {
    std::wstring name;
    if (const int error = wide(from, name)) return error;
    const HANDLE handle = handleOf(to.native());
    failedStep = FileStep::Attributes;
    if (const int error = keepAccessList(name, handle)) {
        failedName = "access list";
        return error;
    }
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) return lastErrno();
    const DWORD wanted = (basic.FileAttributes & ~kKeptAttributes) | settings.mode;
    if (wanted == basic.FileAttributes) return 0;
    basic.FileAttributes = wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted;
    failedStep = FileStep::Chmod;
    return ::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) ? 0 : lastErrno();
}

}  // namespace wright::os
