#pragma once
// The resource source of a module (see winshim::ui::setModuleResources):
// read once into templates, cursors and a version block, every limit
// checked, the first fault reported with its line.

#include "Desktop.h"

#include <map>
#include <memory>
#include <string_view>
#include <variant>
#include <vector>

namespace winshim::ui::detail {

struct ItemTemplate {
    std::u16string kind; // as written
    Kind kindCode = Kind::Custom;
    std::u16string className;
    INT id = 0;
    RECT units{}; // dialog units: left, top, right, bottom
    DWORD style = 0;
    bool hidden = false;
    bool disabled = false;
    std::u16string text;
};

struct DialogTemplate {
    WORD id = 0;
    SIZE units{};
    std::u16string caption;
    std::vector<ItemTemplate> items;
};

struct ResourceSet {
    std::map<WORD, DialogTemplate> dialogs;
    std::map<WORD, std::u16string> cursors; // id -> name (may be empty)
    std::vector<BYTE> version;              // empty: none
};

inline constexpr std::size_t kMaxSourceBytes = 1u << 20;
inline constexpr std::size_t kMaxLineBytes = 4096;
inline constexpr std::size_t kMaxTextChars = 1024;
inline constexpr std::size_t kMaxDialogs = 1024;
inline constexpr std::size_t kMaxItems = 512;
inline constexpr std::size_t kMaxCursors = 256;
inline constexpr std::size_t kMaxTranslations = 64;
inline constexpr std::size_t kMaxValues = 256;

std::variant<ResourceSet, ResourceError> parseResourceSource(std::string_view source);

/// The value of a version block path (see VerQueryValueW), walked within
/// `size` bytes; false when absent or when a node overruns.
bool queryVersionValue(const BYTE* block, std::size_t size, std::u16string_view path, const BYTE** value,
                       UINT* length);

} // namespace winshim::ui::detail

namespace winshim::ui::detail {

/// A module's resources: those a test set, else those of its exported
/// source (read on first use; a faulty source gives none and is recorded
/// in incidents). Null when it has none.
std::shared_ptr<const ResourceSet> resourcesOf(HMODULE module);

} // namespace winshim::ui::detail
