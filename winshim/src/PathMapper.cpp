/*
 * Turns Windows paths into host paths below the state directory's "fs" folder, and back.
 * mapWindowsPath chooses a base folder from the form of the path, settles "." and ".." on the text
 * alone, and hands the remaining components to resolveBelow, which matches them one by one against
 * the disk. windowsPathOf goes the other way by text only. Nothing is created here, and a path
 * whose file does not exist yet still maps, so callers check for existence themselves.
 */
#include "PathMapper.h"

#include "WinText.h"
#include "winshim/control.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

namespace winshim {
namespace {

bool isSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

// Empty components are dropped, so "a\\b/" gives "a" and "b", and leading or trailing separators
// make no difference.
std::vector<std::u16string> split(std::u16string_view path)
{
    std::vector<std::u16string> parts;
    std::u16string cur;
    for (char16_t c : path) {
        if (isSeparator(c)) {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    return parts;
}

// The position just past the component that starts at or after `from`.
std::size_t afterComponent(std::u16string_view path, std::size_t from)
{
    while (from < path.size() && isSeparator(path[from]))
        ++from;
    while (from < path.size() && !isSeparator(path[from]))
        ++from;
    return from;
}

// Resolves the components below `base`, which itself is trusted.
std::optional<std::string> resolveBelow(std::string host, const std::vector<std::u16string>& parts)
{
    // Turns false at the first missing component. Nothing can exist below it, so the rest is
    // appended as written without asking the disk; this is how a path for a new file gets its host
    // name.
    bool exists = true;
    for (const auto& part : parts) {
        const std::string name = toUtf8(part);
        if (exists) {
            struct stat st {};
            std::string next = host + "/" + name;
            // The exact spelling is tried first, so with both "A" and "a" on disk each is
            // reachable by its own name. Only when it fails is the folder scanned, and then the
            // first entry that matches without case is taken.
            if (::lstat(next.c_str(), &st) != 0) {
                next.clear();
                if (DIR* d = ::opendir(host.c_str())) {
                    while (const dirent* e = ::readdir(d)) {
                        if (equalNoCase(toUtf16(e->d_name), part)) {
                            next = host + "/" + e->d_name;
                            break;
                        }
                    }
                    ::closedir(d);
                }
                // `st` still holds nothing from the failed call, and the link test below needs the
                // data of the entry found. An entry that vanished since the scan counts as
                // missing.
                if (!next.empty() && ::lstat(next.c_str(), &st) != 0)
                    next.clear();
            }
            if (next.empty()) {
                exists = false;
                host += "/" + name;
                continue;
            }
            // Refused, not followed, because a link can lead out of the "fs" folder. This covers
            // the last component too.
            if (S_ISLNK(st.st_mode))
                return std::nullopt;
            host = next;
        } else {
            host += "/" + name;
        }
    }
    return host;
}

} // namespace

std::optional<std::string> mapWindowsPath(std::u16string_view path)
{
    // The host calls end a name at its first NUL and would see a shorter path than the one checked
    // here.
    if (path.empty() || path.find(u'\0') != std::u16string_view::npos)
        return std::nullopt;
    std::string base = stateDir() + "/fs/";
    std::u16string_view rest = path;
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        const auto parts = split(path.substr(2));
        // Server and share go into the base without passing the ".." loop below, so ".." is
        // refused here. "\\?\" and "\\.\" start device paths, not shares.
        if (parts.size() < 2 || parts[0] == u"?" || parts[0] == u"." || parts[0] == u".." || parts[1] == u"..")
            return std::nullopt;
        if (parts[0].find(u':') != std::u16string::npos || parts[1].find(u':') != std::u16string::npos)
            return std::nullopt;
        // resolveBelow does not match the base against the disk, so it needs one fixed spelling:
        // "\\SRV\Share" becomes "unc/srv/share".
        base += "unc/" + toUtf8(fold(parts[0])) + "/" + toUtf8(fold(parts[1]));
        // For "\\srv\share\x" the inner call stops at 5 and the outer one at 11, leaving "\x".
        rest = path.substr(afterComponent(path, afterComponent(path, 2)));
    } else if (path.size() >= 2 && path[1] == u':') {
        // There is no current folder per drive: "C:x" is read as "C:\x".
        const char16_t d = foldChar(path[0]);
        if (d < u'a' || d > u'z')
            return std::nullopt;
        base += static_cast<char>(d);
        rest = path.substr(2);
    } else {
        base += "c";
        const auto parts = split(path);
        // Needs the leading separator; a plain "SystemRoot\x" is a folder on C:. The path handed
        // on starts with "C:", so this goes one level deep.
        if (isSeparator(path[0]) && !parts.empty() && equalNoCase(parts[0], u"SystemRoot"))
            return mapWindowsPath(u"C:\\WINNT" + std::u16string(path.substr(afterComponent(path, 0))));
    }
    // ".." on an empty list drops nothing, so "a\..\..\b" becomes "b" and cannot climb above the
    // base.
    std::vector<std::u16string> clean;
    for (auto& part : split(rest)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            if (!clean.empty())
                clean.pop_back();
            continue;
        }
        // Stream names and device-like tails have no place on this disk.
        if (part.find(u':') != std::u16string::npos)
            return std::nullopt;
        clean.push_back(part);
    }
    return resolveBelow(base, clean);
}

// "fs/c/x" gives "C:\x". The prefix ends in a slash, so a sibling folder whose name merely starts
// with "fs" does not match.
std::optional<std::u16string> windowsPathOf(const std::string& hostPath)
{
    const std::string fs = stateDir() + "/fs/";
    if (hostPath.compare(0, fs.size(), fs) != 0)
        return std::nullopt;
    const std::u16string rest = toUtf16(hostPath.substr(fs.size()));
    const auto parts = split(rest);
    if (parts.empty())
        return std::nullopt;
    std::u16string out;
    std::size_t first = 1;
    if (parts[0] == u"unc") {
        if (parts.size() < 3)
            return std::nullopt;
        out = u"\\\\" + parts[1] + u"\\" + parts[2];
        first = 3;
    } else if (parts[0].size() == 1) {
        out = std::u16string(1, static_cast<char16_t>(parts[0][0] - u'a' + u'A')) + u":";
    } else {
        return std::nullopt;
    }
    for (std::size_t i = first; i < parts.size(); ++i)
        out += u"\\" + parts[i];
    // A bare drive or share gets its root separator: "fs/c" is "C:\", not "C:".
    if (first == parts.size())
        out += u"\\";
    return out;
}

// The result is a view into `path` and lives no longer than it. The separator is left out: "C:\x"
// gives "C:", while "\x" and "x" both give an empty folder.
std::u16string_view windowsFolder(std::u16string_view path)
{
    const auto at = path.find_last_of(u"\\/");
    return at == std::u16string_view::npos ? std::u16string_view() : path.substr(0, at);
}

std::u16string_view windowsLeaf(std::u16string_view path)
{
    const auto at = path.find_last_of(u"\\/");
    return at == std::u16string_view::npos ? path : path.substr(at + 1);
}

std::optional<std::string> mapPath(std::u16string_view windowsPath)
{
    return mapWindowsPath(windowsPath);
}

std::u16string driverDirectory()
{
    return std::u16string(kDriverDirectory);
}

} // namespace winshim
