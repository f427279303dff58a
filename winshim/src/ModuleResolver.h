#pragma once
// Finding the file behind a module name: "X.dll" (any case) is "libX.so";
// a name with a folder is looked up there, a bare name only in the
// driver folder ("<driver directory>\2", where the spooler installs the
// driver's files).

#include <optional>
#include <string>
#include <string_view>

namespace winshim {

/// For LoadLibraryW the module form comes first; for OpenFile the name as
/// given.
enum class ModuleSearch { ModuleFirst, FileFirst };

struct ModuleFile {
    std::string hostPath;       ///< the file on this disk
    std::u16string windowsPath; ///< the path the caller would see on Windows
};

/// The Windows folder that bare module names are searched in.
std::u16string moduleFolder();
/// Adds ".dll" to a leaf without an extension.
std::u16string withModuleExtension(std::u16string_view name);
std::optional<ModuleFile> findModuleFile(std::u16string_view name, ModuleSearch order);

} // namespace winshim
