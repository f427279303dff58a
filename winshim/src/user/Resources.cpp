// Resources of modules: who has which, cursors, and version blocks.
#include "ResourceSource.h"

#include "ModuleResolver.h"
#include "RWByteOrder.h"
#include "WinText.h"
#include "winshim/version.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>

namespace winshim::ui::detail {
namespace {

// A cached answer for one module. `set` is null when the exported source was faulty, which keeps
// it from being parsed and reported again on each lookup.
struct Known {
    const char* exported = nullptr; // the exported source this was read from (null: set by a test)
    std::shared_ptr<const ResourceSet> set;
};

// Allocated once and never freed, so it can still be used by code that runs while statics are
// destroyed at exit. The cursor names below are held the same way.
std::map<HMODULE, Known>& registry()
{
    static auto* r = new std::map<HMODULE, Known>;
    return *r;
}

std::vector<std::string>& cursorNames()
{
    static auto* names = new std::vector<std::string>;
    return *names;
}

// Gives each distinct name one handle, its index plus one: the first name gets 1, and 0 stays free
// for the null cursor. Names are only ever appended, so a handle keeps its meaning; removing one
// would shift those after it.
HCURSOR cursorHandle(const std::string& name)
{
    auto& names = cursorNames();
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) {
        names.push_back(name);
        it = names.end() - 1;
    }
    return reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(it - names.begin() + 1));
}

// The module behind a file, only when it is already loaded: reading a
// version never loads (and so never starts) a module.
HMODULE loadedModuleOf(LPCWSTR file)
{
    const auto found = findModuleFile(wideView(file), ModuleSearch::ModuleFirst);
    if (!found)
        return nullptr;
    // RTLD_NOLOAD yields a handle only for a library already in the process, but still takes a
    // reference, which the dlclose below gives back.
    void* dl = dlopen(found->hostPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!dl)
        return nullptr;
    link_map* map = nullptr;
    Dl_info info{};
    HMODULE module = nullptr;
    // `l_ld` is the address of the module's dynamic section, so it lies inside the module, and
    // dladdr turns it into the base address. That base is what serves as the HMODULE here.
    if (dlinfo(dl, RTLD_DI_LINKMAP, &map) == 0 && map && dladdr(map->l_ld, &info))
        module = static_cast<HMODULE>(info.dli_fbase);
    dlclose(dl);
    return module;
}

// Finds the resources behind a version query and sets the last error for its callers: one code
// when the file is not a loaded module, another when the module has no version block. The shared
// pointer keeps the data alive even if the registry entry is replaced meanwhile.
std::shared_ptr<const ResourceSet> versionOwner(LPCWSTR file)
{
    const HMODULE module = loadedModuleOf(file);
    if (!module) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    auto set = resourcesOf(module);
    if (!set || set->version.empty()) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    return set;
}

} // namespace

std::shared_ptr<const ResourceSet> resourcesOf(HMODULE module)
{
    if (!module)
        return nullptr;
    // The export is optional, and a failed lookup may change the last error, so the caller's value
    // is put back.
    const DWORD error = GetLastError();
    const auto* source = reinterpret_cast<const char*>(GetProcAddress(module, "winshim_resource_source"));
    SetLastError(error);
    auto& r = registry();
    const auto it = r.find(module);
    // A set given by a test always wins. A cached export counts only while the module still
    // exports the same address; otherwise the handle may now belong to another module, and the
    // source is read again.
    if (it != r.end() && (!it->second.exported || it->second.exported == source))
        return it->second.set;
    if (!source)
        return nullptr;
    // The exported text is read within the reader's own size limit.
    const std::size_t length = strnlen(source, kMaxSourceBytes + 1);
    auto parsed = parseResourceSource(std::string_view(source, length));
    Known known{source, nullptr};
    if (auto* set = std::get_if<ResourceSet>(&parsed))
        known.set = std::make_shared<const ResourceSet>(std::move(*set));
    else {
        const auto& e = std::get<ResourceError>(parsed);
        recordIncident("resource source line " + std::to_string(e.line) + ": " + e.message);
    }
    r[module] = known;
    return known.set;
}

} // namespace winshim::ui::detail

using namespace winshim;
using namespace winshim::ui::detail;

namespace winshim::ui {

// Replaces whatever the module had, including a cached export. A faulty source is returned as an
// error and leaves the earlier entry in place. The parsed set owns its texts, so `source` need not
// outlive the call.
std::optional<ResourceError> setModuleResources(HMODULE module, std::string_view source)
{
    auto parsed = parseResourceSource(source);
    if (auto* e = std::get_if<ResourceError>(&parsed))
        return *e;
    registry()[module] = Known{nullptr, std::make_shared<const ResourceSet>(std::move(std::get<ResourceSet>(parsed)))};
    return std::nullopt;
}

std::optional<ResourceError> checkResourceSource(std::string_view source)
{
    auto parsed = parseResourceSource(source);
    if (auto* e = std::get_if<ResourceError>(&parsed))
        return *e;
    return std::nullopt;
}

// Nothing means that the module has no resources or no such dialog; a dialog without items gives
// an empty list.
std::optional<std::vector<TemplateItem>> templateItems(HMODULE module, WORD templateId)
{
    const auto set = resourcesOf(module);
    if (!set)
        return std::nullopt;
    const auto it = set->dialogs.find(templateId);
    if (it == set->dialogs.end())
        return std::nullopt;
    std::vector<TemplateItem> out;
    for (const auto& item : it->second.items)
        out.push_back(TemplateItem{item.kind, item.id, item.units, item.text});
    return out;
}

// Reverses `cursorHandle`. Null and values beyond the list give "none", so a handle that was not
// made here does not index out of range.
std::string cursorName(HCURSOR cursor)
{
    const auto index = reinterpret_cast<std::uintptr_t>(cursor);
    const auto& names = cursorNames();
    if (index == 0 || index > names.size())
        return "none";
    return names[index - 1];
}

} // namespace winshim::ui

// Only numeric ids are supported. Without a module the id is looked up among the system cursors,
// otherwise among those the module declares. A null name counts as id 0, which neither holds, so
// it fails as not found.
HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name)
{
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const auto id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
    if (!module) {
        static const std::pair<WORD, const char*> system[] = {
            {32512, "arrow"}, {32513, "ibeam"}, {32514, "wait"}, {32515, "cross"}, {32649, "hand"}};
        for (const auto& [sid, sname] : system)
            if (sid == id)
                return cursorHandle(sname);
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const auto set = resourcesOf(module);
    if (!set || !set->cursors.count(id)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The handle's name comes from the id, so id 7 is recorded as "cursor 7".
    return cursorHandle("cursor " + std::to_string(id));
}

// Every call is logged by name, even when the cursor does not change; a null cursor is logged as
// "none".
HCURSOR SetCursor(HCURSOR cursor)
{
    Desktop& d = desktop();
    const HCURSOR old = d.cursor;
    d.cursor = cursor;
    d.cursors.push_back(winshim::ui::cursorName(cursor));
    return old;
}

HCURSOR GetCursor()
{
    return desktop().cursor;
}

// ---- Version resources ---------------------------------------------------------------

DWORD GetFileVersionInfoSizeW(LPCWSTR file, DWORD* handle)
{
    if (handle)
        *handle = 0;
    const auto set = versionOwner(file);
    return set ? static_cast<DWORD>(set->version.size()) : 0;
}

BOOL GetFileVersionInfoW(LPCWSTR file, DWORD, DWORD size, void* block)
{
    const auto set = versionOwner(file);
    if (!set)
        return FALSE;
    // A larger buffer is fine and its tail is left untouched; a smaller one gets nothing instead
    // of a partial copy.
    if (!block || size < set->version.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(block, set->version.data(), set->version.size());
    return TRUE;
}

// The value is not copied: the pointer leads into the caller's block and is good only as long as
// that is. On failure neither output is written.
BOOL VerQueryValueW(const void* block, LPCWSTR subBlock, void** value, UINT* length)
{
    if (!block || !subBlock || !value || !length)
        return FALSE;
    const auto* bytes = static_cast<const BYTE*>(block);
    // The block's own length bounds the walk: that is all a caller hands over.
    const std::size_t size = rwbytes::loadLe16(bytes);
    const BYTE* found = nullptr;
    UINT n = 0;
    if (!queryVersionValue(bytes, size, wideView(subBlock), &found, &n))
        return FALSE;
    *value = const_cast<BYTE*>(found);
    *length = n;
    return TRUE;
}

// Only the low word is compared, so a translation such as 0x04B00409 can be passed whole. An
// unlisted language still gives a text, not a failure.
DWORD VerLanguageNameW(DWORD language, LPWSTR buffer, DWORD size)
{
    static const std::pair<DWORD, std::u16string_view> names[] = {
        {0x0000, u"Language Neutral"},         {0x0407, u"German (Germany)"},
        {0x0409, u"English (United States)"},  {0x0809, u"English (United Kingdom)"},
        {0x040C, u"French (France)"},          {0x0410, u"Italian (Italy)"},
        {0x0411, u"Japanese (Japan)"},         {0x0412, u"Korean (Korea)"},
        {0x0413, u"Dutch (Netherlands)"},      {0x0804, u"Chinese (PRC)"},
        {0x0404, u"Chinese (Taiwan)"},         {0x0C0A, u"Spanish (Spain)"},
    };
    std::u16string_view name = u"Unknown language";
    for (const auto& [id, text] : names)
        if (id == (language & 0xFFFF))
            name = text;
    if (!buffer || size == 0)
        return 0;
    // Leaves room for the terminator and returns the count without it: a size of 5 turns "German
    // (Germany)" into "Germ" and returns 4.
    const std::size_t n = std::min<std::size_t>(name.size(), size - 1);
    std::copy_n(name.begin(), n, buffer);
    buffer[n] = 0;
    return static_cast<DWORD>(n);
}

// Fails for every file and leaves the output parameter unwritten.
BOOL GetBinaryTypeW(LPCWSTR, DWORD*)
{
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return FALSE;
}
