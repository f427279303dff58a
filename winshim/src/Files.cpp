// Files through the path mapper: create and open, copy, existence, scans,
// attributes. No call follows a link.
#include "winshim/kernel.h"

#include "KernelObject.h"
#include "ModuleResolver.h"
#include "PathMapper.h"
#include "StateStore.h"
#include "WinText.h"
#include "winshim/control.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace winshim {
namespace {

// Ties a host descriptor to the life of a kernel object: the destructor closes it, so no other
// code may close `fd`, or the number could already belong to another file by then.
class FileObject : public KernelObject {
public:
    explicit FileObject(int fd) : fd(fd) {}
    ~FileObject() override { ::close(fd); }
    const int fd;
};

struct FoundEntry {
    std::u16string name;
    DWORD attributes;
    std::uint64_t size;
    FILETIME written;
};

// A finished listing rather than an open directory: FindFirstFileW gathers and sorts all matches
// before registering it, so files created or deleted later do not change what FindNextFileW hands
// out.
class FindScan : public KernelObject {
public:
    std::vector<FoundEntry> entries;
    // Index of the entry to hand out next. FindFirstFileW sets it to 1 because it has already
    // delivered entry 0; a value equal to the entry count means the scan is used up.
    std::size_t next = 0;
};

bool parentExists(const std::string& host)
{
    const auto slash = host.rfind('/');
    struct stat st {};
    return slash != std::string::npos && ::stat(host.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Turns an errno into a Windows error. Callers pass errno by value, which matters because the
// parent check makes a system call of its own and may overwrite it. ENOENT alone cannot tell a
// missing file from a missing folder: for "/a/b/x", an existing "/a/b" gives ERROR_FILE_NOT_FOUND,
// otherwise ERROR_PATH_NOT_FOUND.
DWORD errorOf(int err, const std::string& host)
{
    switch (err) {
    case ENOENT:
        return parentExists(host) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

// Only the owner's write bit decides read-only, so mode 0464 counts as read-only although the
// group may write. FILE_ATTRIBUTE_NORMAL is answered only when no other attribute applies, as it
// is meant to stand alone.
DWORD attributesOf(const struct stat& st)
{
    DWORD a = 0;
    if (S_ISDIR(st.st_mode))
        a |= FILE_ATTRIBUTE_DIRECTORY;
    if ((st.st_mode & S_IWUSR) == 0)
        a |= FILE_ATTRIBUTE_READONLY;
    return a ? a : FILE_ATTRIBUTE_NORMAL;
}

// A FILETIME counts 100 ns ticks from 1601, a timespec seconds from 1970, so the seconds are
// shifted before scaling. Nanoseconds below a full tick are dropped: 250 ns adds 2 ticks.
FILETIME fileTimeOf(const struct timespec& t)
{
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(t.tv_sec) + 11644473600ull) * 10000000ull + static_cast<std::uint64_t>(t.tv_nsec) / 100;
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

void fill(const FoundEntry& e, WIN32_FIND_DATAW* data)
{
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = e.attributes;
    data->ftCreationTime = data->ftLastAccessTime = data->ftLastWriteTime = e.written;
    data->nFileSizeHigh = static_cast<DWORD>(e.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(e.size);
    // Longer names are cut to leave room for the NUL, which the memset above has already put
    // there.
    const std::size_t n = std::min<std::size_t>(e.name.size(), MAX_PATH - 1);
    std::copy_n(e.name.begin(), n, data->cFileName);
}

// Drive roots always exist on Windows; make ours before the first use.
std::optional<std::string> mapForUse(std::u16string_view path)
{
    // "D:\x" prepares the folder of its own drive; a path with neither a drive nor two leading
    // separators prepares that of drive c. A path starting with two separators, such as
    // "\\server\share", gets no folder made.
    if (path.size() >= 2 && path[1] == u':')
        makeDirectories(stateDir() + "/fs/" + static_cast<char>(foldChar(path[0])));
    else if (!(path.size() >= 2 && (path[0] == u'\\' || path[0] == u'/') && (path[1] == u'\\' || path[1] == u'/')))
        makeDirectories(stateDir() + "/fs/c");
    return mapWindowsPath(path);
}

} // namespace
} // namespace winshim

using namespace winshim;

// Opens or creates a file by translating the disposition to open(2) flags. Share mode, security
// attributes, flags and template are ignored. On success the last error still carries news:
// ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS met an existing file, else ERROR_SUCCESS.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD, SECURITY_ATTRIBUTES*, DWORD disposition, DWORD, HANDLE)
{
    const auto host = mapForUse(wideView(path));
    if (!host) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    int flags = O_CLOEXEC | O_NOFOLLOW;
    switch (disposition) {
    case CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const bool read = (access & GENERIC_READ) != 0;
    // Creating or truncating implies write access even if the caller asked only to read, since
    // O_TRUNC with O_RDONLY has no defined result.
    const bool write = (access & GENERIC_WRITE) != 0 || (flags & (O_CREAT | O_TRUNC)) != 0;
    flags |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    struct stat before {};
    // Must be asked before the open, which may create the file and so hide whether it was there.
    const bool existed = ::lstat(host->c_str(), &before) == 0;
    // open(2) would accept a directory for reading, so directories are refused here.
    if (existed && S_ISDIR(before.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    const int fd = ::open(host->c_str(), flags, 0644);
    if (fd < 0) {
        SetLastError(errorOf(errno, *host));
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                        : ERROR_SUCCESS);
    return registerObject(std::make_unique<FileObject>(fd));
}

// End of file is a success with 0 bytes in `done`; a short read is passed on as it is, so callers
// must look at the count.
BOOL ReadFile(HANDLE file, void* buffer, DWORD size, LPDWORD done, void*)
{
    const auto f = objectAs<FileObject>(file);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    ssize_t n;
    do
        n = ::read(f->fd, buffer, size);
    while (n < 0 && errno == EINTR);
    if (done)
        *done = n < 0 ? 0 : static_cast<DWORD>(n);
    if (n < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, LPDWORD done, void*)
{
    const auto f = objectAs<FileObject>(file);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD total = 0;
    // write(2) may take only part of the data, so the rest is offered again. On failure `done`
    // still tells how many bytes went out.
    while (total < size) {
        const ssize_t n = ::write(f->fd, static_cast<const char*>(buffer) + total, size - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += static_cast<DWORD>(n);
    }
    if (done)
        *done = total;
    if (total != size) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

// Copies into a temporary file beside the target, then renames it into place, so the target name
// never shows a half-written copy. Only the contents are copied; the source's mode and times are
// not.
BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists)
{
    static std::atomic<unsigned> serial{0};
    const auto src = mapForUse(wideView(from));
    const auto dst = mapForUse(wideView(to));
    if (!src || !dst) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const int in = ::open(src->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        // errno is saved before close can change it. A source that opened but is no regular file,
        // such as a directory, ends as ERROR_ACCESS_DENIED.
        const int err = in < 0 ? errno : EACCES;
        if (in >= 0)
            ::close(in);
        SetLastError(errorOf(err, *src));
        return FALSE;
    }
    // The same folder keeps the rename within one file system; the process id and serial keep
    // concurrent copies apart.
    const std::string temp = *dst + ".copy." + std::to_string(::getpid()) + "." + std::to_string(serial++);
    const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (out < 0) {
        SetLastError(errorOf(errno, *dst));
        ::close(in);
        return FALSE;
    }
    bool ok = true;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(in, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // Continues after partial writes: if 4096 of 65536 bytes were taken, the next write starts
        // at 4096 with 61440 left.
        for (ssize_t w = 0; ok && w < n;) {
            const ssize_t k = ::write(out, chunk + w, static_cast<std::size_t>(n - w));
            if (k < 0 && errno == EINTR)
                continue;
            ok = k > 0;
            w += k > 0 ? k : 0;
        }
        if (!ok)
            break;
    }
    ::close(in);
    // The close comes first in the expression so that it runs even after a failed copy; its own
    // failure counts too, as write errors can surface there.
    ok = ::close(out) == 0 && ok;
    int err = EACCES;
    if (ok) {
        // RENAME_NOREPLACE makes the existence test and the rename one step, so a target that
        // appears during the copy is not overwritten. An existing target is therefore reported
        // only after the data has been copied.
        const int r = failIfExists ? ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, dst->c_str(), RENAME_NOREPLACE)
                                   : ::rename(temp.c_str(), dst->c_str());
        ok = r == 0;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        SetLastError(err == EEXIST ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

// Supports only the OF_EXIST query, answered by the module search. The 1 it returns just means
// found: no file is opened, so it must not be used or closed as a handle.
HFILE OpenFile(LPCSTR name, OFSTRUCT* info, UINT style)
{
    if (!name || !info || style != OF_EXIST) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    std::memset(info, 0, sizeof *info);
    info->cBytes = sizeof *info;
    const auto found = findModuleFile(toUtf16(name), ModuleSearch::FileFirst);
    if (!found) {
        info->nErrCode = ERROR_FILE_NOT_FOUND;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return HFILE_ERROR;
    }
    info->fFixedDisk = 1;
    const std::string path = toUtf8(found->windowsPath);
    std::strncpy(info->szPathName, path.c_str(), OFS_MAXPATHNAME - 1);
    return 1;
}

DWORD GetFileAttributesW(LPCWSTR path)
{
    const auto host = mapWindowsPath(wideView(path));
    struct stat st {};
    if (!host || ::lstat(host->c_str(), &st) != 0) {
        SetLastError(host ? errorOf(errno, *host) : ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return attributesOf(st);
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes)
{
    const auto host = mapWindowsPath(wideView(path));
    struct stat st {};
    if (!host || ::lstat(host->c_str(), &st) != 0) {
        SetLastError(host ? errorOf(errno, *host) : ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // Read-only removes write permission for everyone, but clearing it gives it back to the owner
    // alone: 0664 becomes 0444, then 0644. Other attribute bits are ignored.
    const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | S_IWUSR);
    if (::chmod(host->c_str(), mode & 07777) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR path)
{
    const auto host = mapWindowsPath(wideView(path));
    if (!host || ::unlink(host->c_str()) != 0) {
        SetLastError(host ? errorOf(errno, *host) : ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data)
{
    const std::u16string_view full = wideView(pattern);
    const std::u16string_view leaf = windowsLeaf(full);
    std::u16string folder(windowsFolder(full));
    // A bare pattern or a drive without a folder is searched at the root: "C:" becomes "C:\".
    if (folder.empty() || folder.back() == u':')
        folder += u"\\";
    const auto host = mapForUse(folder);
    DIR* dir = host ? ::opendir(host->c_str()) : nullptr;
    if (!data || leaf.empty() || !dir) {
        SetLastError(data && !leaf.empty() ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto scan = std::make_unique<FindScan>();
    while (const dirent* e = ::readdir(dir)) {
        const std::u16string name = toUtf16(e->d_name);
        struct stat st {};
        // Symbolic links are left out of the listing, as are entries that vanish before they can
        // be examined.
        if (name == u"." || name == u".." || !matchWildcard(leaf, name) ||
            ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode))
            continue;
        scan->entries.push_back({name, attributesOf(st), static_cast<std::uint64_t>(st.st_size), fileTimeOf(st.st_mtim)});
    }
    ::closedir(dir);
    if (scan->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // readdir gives no fixed order, so sorting makes scans repeatable. Names equal without case,
    // such as "A" and "a" on a case-sensitive host, are ordered by their exact spelling.
    std::sort(scan->entries.begin(), scan->entries.end(), [](const FoundEntry& a, const FoundEntry& b) {
        const auto fa = fold(a.name), fb = fold(b.name);
        return fa != fb ? fa < fb : a.name < b.name;
    });
    fill(scan->entries[0], data);
    scan->next = 1;
    return registerObject(std::move(scan));
}

// The end of the scan is reported as FALSE with ERROR_NO_MORE_FILES, which callers need to tell it
// from a real failure. The handle stays open until FindClose.
BOOL FindNextFileW(HANDLE handle, WIN32_FIND_DATAW* data)
{
    const auto scan = objectAs<FindScan>(handle);
    if (!scan || !data) {
        SetLastError(scan ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (scan->next >= scan->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    fill(scan->entries[scan->next++], data);
    return TRUE;
}

BOOL FindClose(HANDLE handle)
{
    // The lookup by type comes before closing, so a handle that belongs to something other than a
    // scan is refused instead of closed.
    if (!objectAs<FindScan>(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return closeObject(handle) ? TRUE : FALSE;
}
