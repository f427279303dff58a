#pragma once
// The one place where Windows paths become host paths. Every path lands
// inside the state directory's "fs" folder:
//   "C:\x\y"            -> fs/c/x/y
//   "\\srv\share\x"     -> fs/unc/srv/share/x
//   "\SystemRoot\x"     -> fs/c/WINNT/x
//   "\x" and "x"        -> fs/c/x (the current folder is C:\)
// Components match without case (an existing name wins, then a scan of the
// folder), ".." stops at the drive or share root, and a link met on the way
// refuses the path.

#include <optional>
#include <string>
#include <string_view>

namespace winshim {

/// The Windows path of the driver directory.
inline constexpr std::u16string_view kDriverDirectory = u"C:\\WINNT\\system32\\spool\\drivers\\w32x86";

/// Host path, or nothing when the path cannot be placed.
std::optional<std::string> mapWindowsPath(std::u16string_view path);
/// The Windows path of a host path inside the state's "fs" folder, or
/// nothing for a host path elsewhere.
std::optional<std::u16string> windowsPathOf(const std::string& hostPath);
/// Folder part (up to the last separator) and the last component.
std::u16string_view windowsFolder(std::u16string_view path);
std::u16string_view windowsLeaf(std::u16string_view path);

} // namespace winshim
