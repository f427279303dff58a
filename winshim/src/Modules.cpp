// Modules over dlopen. The shim keeps its own reference per LoadLibraryW
// (one dlopen each), so FreeLibrary and dlclose balance; DllMain runs from
// the module's own hooks (winshim/dllmain.h), never from here.
#include "winshim/dllmain.h"

#include "ModuleResolver.h"
#include "PathMapper.h"
#include "WinText.h"
#include "winshim/control.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

namespace winshim {
namespace {

// One entry per module base address. The references held on a module are `dl` plus `extra`: after
// three LoadLibraryW calls there is one `dl` and two in `extra`, and the third FreeLibrary is the
// one that takes the entry out of the table.
struct LoadedModule {
    void* dl = nullptr;          // one dlopen reference per LoadLibraryW
    // Set by the load that created the entry. A later load under another spelling adds to `extra`
    // and leaves this as it was.
    std::u16string windowsPath;  // the alias it was loaded under
    std::vector<void*> extra;    // further dlopen references, one per load
};

// `mutex` is recursive because LoadLibraryW holds it across dlopen, and a module's attach hook
// running inside that dlopen may lock it again, in winshim_moduleAttach or through a LoadLibraryW
// call in its DllMain. `logMutex` is held just while the log is extended, copied or cleared, not
// while DllMain runs.
struct ModuleTable {
    std::recursive_mutex mutex;
    std::unordered_map<HMODULE, LoadedModule> modules;
    std::mutex logMutex;
    std::vector<DllMainCall> log;
    // Modules whose DllMain answered FALSE to the attach. The hook returns nothing, so this is how
    // LoadLibraryW learns of the failure; the detach hook takes the entry out again.
    std::set<HMODULE> failedAttach;
};

ModuleTable& table()
{
    static ModuleTable* t = new ModuleTable; // module hooks may run after static destructors
    return *t;
}

// Once set, winshim_moduleDetach returns at once, so modules unloaded by the ending process get
// neither DLL_PROCESS_DETACH nor a log entry.
std::atomic<bool> processExiting{false};

// Exit handlers run in reverse order of registration, and the loader's
// own (which runs the modules' unload hooks) may be registered after a
// library's constructor ran. Registering again at every attach puts one
// handler after it, so the flag is set before any module is unloaded.
void watchProcessExit()
{
    std::atexit([] { processExiting = true; });
}

__attribute__((constructor)) void watchFromTheStart()
{
    watchProcessExit();
}

// Turns a dlopen handle into the HMODULE used here, the address the module is mapped at. The link
// map gives the module's dynamic section, an address inside it, and dladdr gives the base for
// that. The hooks get their HMODULE from dladdr too, so both sides use the same key.
HMODULE baseOf(void* dl)
{
    link_map* map = nullptr;
    Dl_info info{};
    if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || !map || !dladdr(map->l_ld, &info))
        return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

// lstat looks at the name itself, so a symbolic link to a regular file does not count.
bool isRegularFile(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// At least one character must stand before the extension, so ".dll" alone is refused. soName
// relies on this when it cuts four characters off.
bool endsWithDll(std::u16string_view leaf)
{
    return leaf.size() > 4 && equalNoCase(leaf.substr(leaf.size() - 4), u".dll");
}

// The host file name of a module alias: "X.dll" -> "libX.so".
std::u16string soName(std::u16string_view leaf)
{
    return u"lib" + std::u16string(leaf.substr(0, leaf.size() - 4)) + u".so";
}

// The Windows alias of a host module file: "libX.so" -> "X.dll".
std::u16string dllName(const std::string& hostPath)
{
    std::u16string leaf = toUtf16(hostPath.substr(hostPath.rfind('/') + 1));
    // "libfoo.so" has 9 characters, so 3 are kept from position 3, giving "foo.dll". "lib.so" has
    // 6, would leave no name, and is returned unchanged like any other file name.
    if (leaf.size() > 6 && leaf.compare(0, 3, u"lib") == 0 && leaf.compare(leaf.size() - 3, 3, u".so") == 0)
        return leaf.substr(3, leaf.size() - 6) + u".dll";
    return leaf;
}

// Whether two files are one module: the same file, or a copy of it that
// kept its size and time (as installing a driver's module makes).
bool sameModuleFile(const std::string& a, const std::string& b)
{
    struct stat x {}, y {};
    // A module without a known file, or a failing stat, counts as different; LoadLibraryW then
    // loads the file it found.
    if (a.empty() || ::stat(a.c_str(), &x) != 0 || ::stat(b.c_str(), &y) != 0)
        return false;
    return (x.st_dev == y.st_dev && x.st_ino == y.st_ino) ||
           (x.st_size == y.st_size && x.st_mtim.tv_sec == y.st_mtim.tv_sec && x.st_mtim.tv_nsec == y.st_mtim.tv_nsec);
}

// The file the loader mapped at this base. The value must be the base itself: an address elsewhere
// inside a module, or one in no module, gives an empty string, so a wrong HMODULE is caught here.
std::string hostFileOf(HMODULE module)
{
    Dl_info info{};
    if (!module || !dladdr(module, &info) || info.dli_fbase != module || !info.dli_fname)
        return {};
    return info.dli_fname;
}

std::u16string windowsPathOfModule(HMODULE module)
{
    {
        ModuleTable& t = table();
        std::lock_guard<std::recursive_mutex> g(t.mutex);
        if (const auto it = t.modules.find(module); it != t.modules.end())
            return it->second.windowsPath;
    }
    // Not loaded through LoadLibraryW, so the alias is made up from the host file: its real
    // Windows folder when it lies in the state directory, else the driver folder.
    const std::string host = hostFileOf(module);
    if (host.empty())
        return {};
    if (auto w = windowsPathOf(host))
        return std::u16string(windowsFolder(*w)) + u"\\" + dllName(host);
    return moduleFolder() + u"\\" + dllName(host);
}

} // namespace

std::u16string moduleFolder()
{
    return std::u16string(kDriverDirectory) + u"\\2";
}

// Only the leaf is looked at: "C:\a.b\c" becomes "C:\a.b\c.dll", while "c.drv" stays as it is.
std::u16string withModuleExtension(std::u16string_view name)
{
    std::u16string out(name);
    if (windowsLeaf(name).find(u'.') == std::u16string_view::npos)
        out += u".dll";
    return out;
}

std::optional<ModuleFile> findModuleFile(std::u16string_view name, ModuleSearch order)
{
    const std::u16string_view leaf = windowsLeaf(name);
    if (leaf.empty() || leaf == u"." || leaf == u"..")
        return std::nullopt;
    // A colon also makes a name not bare. "C:foo.dll" has no separator, so its whole text is the
    // leaf, and mapWindowsPath then refuses it for the colon; nothing is found.
    const bool bare = leaf.size() == name.size() && name.find(u':') == std::u16string_view::npos;
    const std::u16string folder = bare ? moduleFolder() : std::u16string(windowsFolder(name));
    const std::u16string windowsPath = bare ? folder + u"\\" + std::u16string(leaf) : std::u16string(name);
    // For "X.dll", ModuleFirst tries "libX.so" and then "X.dll", FileFirst the reverse. A name
    // without ".dll" has one candidate, the leaf. Whichever file is found, the caller gets the
    // Windows path it asked for, not the "libX.so" name.
    std::vector<std::u16string> candidates;
    if (order == ModuleSearch::FileFirst)
        candidates.emplace_back(leaf);
    if (endsWithDll(leaf))
        candidates.push_back(soName(leaf));
    if (order == ModuleSearch::ModuleFirst)
        candidates.emplace_back(leaf);
    for (const auto& c : candidates) {
        const auto host = mapWindowsPath(folder + u"\\" + c);
        if (host && isRegularFile(*host))
            return ModuleFile{*host, windowsPath};
    }
    return std::nullopt;
}

std::vector<DllMainCall> dllMainLog()
{
    std::lock_guard<std::mutex> g(table().logMutex);
    return table().log;
}

void clearModuleLog()
{
    std::lock_guard<std::mutex> g(table().logMutex);
    table().log.clear();
}

} // namespace winshim

using namespace winshim;

// Called by a module's own load hook, with `anchor` an address inside that module, from which its
// base and file name are found.
void winshim_moduleAttach(const void* anchor, WINSHIM_DLLMAIN dllMain)
{
    Dl_info info{};
    if (!dladdr(anchor, &info))
        return;
    const auto module = static_cast<HMODULE>(info.dli_fbase);
    std::string leaf = info.dli_fname ? info.dli_fname : "";
    leaf = leaf.substr(leaf.rfind('/') + 1);
    watchProcessExit();
    {
        // Logged before DllMain runs, so modules that DllMain loads come later in the log than
        // this one. The lock is released first, since their hooks log too.
        std::lock_guard<std::mutex> g(table().logMutex);
        table().log.push_back({leaf, DLL_PROCESS_ATTACH});
    }
    if (!dllMain(module, DLL_PROCESS_ATTACH, nullptr)) {
        std::lock_guard<std::recursive_mutex> g(table().mutex);
        table().failedAttach.insert(module);
    }
}

void winshim_moduleDetach(const void* anchor, WINSHIM_DLLMAIN dllMain)
{
    Dl_info info{};
    if (processExiting || !dladdr(anchor, &info))
        return;
    const auto module = static_cast<HMODULE>(info.dli_fbase);
    {
        // A module whose attach failed gets no detach call and no log entry. Erasing the mark lets
        // a later load of a module at this base start afresh.
        std::lock_guard<std::recursive_mutex> g(table().mutex);
        if (table().failedAttach.erase(module) != 0)
            return;
    }
    std::string leaf = info.dli_fname ? info.dli_fname : "";
    leaf = leaf.substr(leaf.rfind('/') + 1);
    {
        std::lock_guard<std::mutex> g(table().logMutex);
        table().log.push_back({leaf, DLL_PROCESS_DETACH});
    }
    dllMain(module, DLL_PROCESS_DETACH, nullptr);
}

// Settles on one host file first, then takes the reference that is kept with a single dlopen on
// that file. The order is: a module already in the table, one already in the process, then a file
// on disk. The table lock is held throughout, so two threads loading the same module cannot both
// create its entry.
HMODULE LoadLibraryW(LPCWSTR name)
{
    const std::u16string full = withModuleExtension(wideView(name));
    const std::u16string_view leaf = windowsLeaf(full);
    if (wideView(name).empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ModuleTable& t = table();
    std::lock_guard<std::recursive_mutex> g(t.mutex);
    const bool bare = leaf.size() == full.size() && full.find(u':') == std::u16string::npos;
    std::string host;
    std::u16string windowsPath;
    // Only bare names are matched against loaded modules: once "C:\x\foo.dll" is loaded, "FOO"
    // finds it by its leaf, whatever folder it came from. A name with a folder goes to the search
    // below.
    if (bare) {
        for (const auto& [module, loaded] : t.modules) {
            if (equalNoCase(windowsLeaf(loaded.windowsPath), leaf)) {
                host = hostFileOf(module);
                windowsPath = loaded.windowsPath;
                break;
            }
        }
        // A module already in the process (linked, or loaded by dlopen) is
        // found by its file name without any search.
        if (host.empty() && endsWithDll(leaf)) {
            const std::string so = toUtf8(soName(leaf));
            // RTLD_NOLOAD loads nothing, but when the module is present it still counts a
            // reference. That one is dropped below, once the file name is known; the one to keep
            // is taken at the end.
            if (void* dl = dlopen(so.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
                const HMODULE module = baseOf(dl);
                host = hostFileOf(module);
                windowsPath = moduleFolder() + u"\\" + std::u16string(leaf);
                dlclose(dl);
            }
        }
    }
    if (host.empty()) {
        const auto found = findModuleFile(full, ModuleSearch::ModuleFirst);
        if (!found) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        host = found->hostPath;
        windowsPath = found->windowsPath;
        // A copy of a module the process has in it already (a driver's
        // module installed from the same file) is that module: loading the
        // copy would put a second instance of it beside the first.
        if (endsWithDll(leaf)) {
            const std::string so = toUtf8(soName(leaf));
            if (void* dl = dlopen(so.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
                // The name is read while the reference is still held. If the files match, only
                // `host` changes; `windowsPath` stays the path of the copy, as the caller asked
                // for it.
                const std::string loaded = hostFileOf(baseOf(dl));
                dlclose(dl);
                if (sameModuleFile(loaded, host))
                    host = loaded;
            }
        }
    }
    // A module not yet in the process runs its attach hook inside this call, so `failedAttach` is
    // up to date when it returns. RTLD_NOW makes an unresolved function fail here and not at its
    // first use.
    void* dl = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    const HMODULE module = dl ? baseOf(dl) : nullptr;
    if (!module) {
        if (dl)
            dlclose(dl);
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // dlopen itself succeeded, so its reference must be given back; if it was the last, the unload
    // hook clears the mark.
    if (t.failedAttach.count(module) != 0) {
        dlclose(dl);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    // The base address is the key, so one module loaded under two names shares an entry.
    auto [it, added] = t.modules.try_emplace(module);
    if (added) {
        it->second.dl = dl;
        it->second.windowsPath = windowsPath;
    } else {
        it->second.extra.push_back(dl);
    }
    return module;
}

// Gives back one reference per call. A module that is in the process but was not loaded through
// LoadLibraryW has no entry and answers ERROR_INVALID_HANDLE.
BOOL FreeLibrary(HMODULE module)
{
    ModuleTable& t = table();
    void* dl = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(t.mutex);
        const auto it = t.modules.find(module);
        if (it == t.modules.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Extra references go first, so the entry and its alias last until the final one is
        // returned.
        if (!it->second.extra.empty()) {
            dl = it->second.extra.back();
            it->second.extra.pop_back();
        } else {
            dl = it->second.dl;
            t.modules.erase(it);
        }
    }
    // Outside the table lock: the unload hook may free other modules.
    dlclose(dl);
    return TRUE;
}

// Works for any module in the process, in the table or not, because it goes through the host file.
FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    // On Windows a value below 0x10000 is an ordinal, not a pointer. Ordinals are not supported,
    // and null falls in the same range; reading either as a string would crash.
    if (reinterpret_cast<std::uintptr_t>(name) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    const std::string host = hostFileOf(module);
    // A reference just for the lookup. The returned address stays good only as long as somebody
    // else keeps the module loaded.
    void* dl = host.empty() ? nullptr : dlopen(host.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!dl) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* symbol = dlsym(dl, name);
    dlclose(dl);
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size)
{
    std::u16string path;
    if (!module) {
        char exe[4096];
        // readlink writes no terminating NUL, so the string is built from the returned length. A
        // program file "/usr/bin/foo" is reported as "C:\WINNT\system32\foo.exe".
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        const std::string host = n > 0 ? std::string(exe, static_cast<std::size_t>(n)) : std::string("program");
        path = u"C:\\WINNT\\system32\\" + toUtf16(host.substr(host.rfind('/') + 1)) + u".exe";
    } else {
        path = windowsPathOfModule(module);
    }
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Strictly less, to leave room for the NUL; the returned length does not count it.
    if (path.size() < size) {
        std::copy(path.begin(), path.end(), buffer);
        buffer[path.size()] = 0;
        return static_cast<DWORD>(path.size());
    }
    // A path that does not fit is cut: with size 4, "C:\x.dll" gives "C:\" and a NUL, and the
    // return value is 4, the full size.
    std::copy_n(path.begin(), size - 1, buffer);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

// Strings come from an array the module exports as `winshim_string_table`, ended by an entry with
// null text. The first entry with the id wins.
INT LoadStringW(HMODULE module, UINT id, LPWSTR buffer, INT size)
{
    if (!buffer || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Done before the lookups, so a failure below leaves the caller an empty string.
    buffer[0] = 0;
    const auto* strings = reinterpret_cast<const WINSHIM_STRING*>(GetProcAddress(module, "winshim_string_table"));
    if (!strings) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return 0;
    }
    for (std::size_t i = 0; i < 65536 && strings[i].text; ++i) {
        if (strings[i].id != id)
            continue;
        const std::u16string_view text(strings[i].text);
        // `size` counts the NUL: with size 5, "Letter" is cut to "Lett" and 4 is returned, with no
        // error set.
        const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1));
        std::copy_n(text.begin(), n, buffer);
        buffer[n] = 0;
        return static_cast<INT>(n);
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
}
