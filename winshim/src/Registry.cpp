// The registry: two hives kept as value files. A hive is kept parsed
// between calls while the state's change number and the file's stamp stay
// those it was read or written with, so a reload, another process or a hand
// edit is still seen, and a change writes the file once.
#include "winshim/registry.h"

#include "KernelObject.h"
#include "StateStore.h"
#include "ValueFile.h"
#include "WinText.h"
#include "winshim/control.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace winshim {
namespace {

enum class Hive { User, Machine };

// `path` is normalised and relative to the hive, and empty for the hive's root. `access` is what
// the caller asked for at opening; RegQueryValueExW needs KEY_QUERY_VALUE in it, RegSetValueExW
// and RegDeleteValueW need KEY_SET_VALUE.
struct OpenKey {
    Hive hive;
    std::u16string path;
    REGSAM access;
};

// The handle is the address of the OpenKey. Each one is allocated on its own, so its address stays
// the same when the map grows.
struct KeyTable {
    std::mutex mutex;
    std::unordered_map<HKEY, std::unique_ptr<OpenKey>> keys;
};

KeyTable& keyTable()
{
    static KeyTable* t = new KeyTable;
    return *t;
}

std::string hivePath(Hive hive)
{
    return statePath(hive == Hive::User ? "registry/HKCU.txt" : "registry/HKLM.txt");
}

// Used only under a StateLock, whose mutex guards it.
struct CachedHive {
    std::string path;
    std::uint64_t generation = 0;
    FileStamp stamp;
    ValueFile file;
    // False until the first read and after a failed write; the other fields are then not compared
    // and the file is parsed again.
    bool trusted = false;
};

CachedHive& hiveCache(Hive hive)
{
    static CachedHive cache[2];
    return cache[hive == Hive::User ? 0 : 1];
}

// The hive, parsed; to be called under `lock`. A caller that changes it
// must store it with writeHive.
ValueFile& readHive(const StateLock& lock, Hive hive)
{
    // Returns the cache's own object, not a copy. The reference is good only while the lock is
    // held, and a change made through it is at once what the next reader would see, stored or not.
    CachedHive& c = hiveCache(hive);
    const std::string path = hivePath(hive);
    // Taken before the file is read and compared again afterwards. If the file changed in between,
    // the parse may be of either state, so it is used for this call but not kept.
    const FileStamp stamp = stampOf(path);
    if (c.trusted && lock.held() && c.path == path && c.generation == stateGeneration() && c.stamp == stamp)
        return c.file;
    // A missing or unreadable file is an empty hive.
    c.file = ValueFile::parse(readStateFile(path).value_or(""));
    c.path = path;
    c.generation = stateGeneration();
    c.stamp = stamp;
    // Without the lock file another process's change would go unseen.
    c.trusted = lock.held() && stampOf(path) == stamp;
    return c.file;
}

// Writes the hive once and keeps it as written; a failed write forgets it.
bool writeHive(const StateLock&, Hive hive, const ValueFile& file)
{
    CachedHive& c = hiveCache(hive);
    const std::string path = hivePath(hive);
    // Callers have by now changed the cached hive in place. Clearing `trusted` makes the next
    // readHive parse the disk again, so a change that was not stored does not linger in memory.
    if (!writeStateFile(path, file.format())) {
        c.trusted = false;
        return false;
    }
    // Callers that pass the reference from readHive are handing in the cache itself, and there is
    // nothing to copy.
    if (&c.file != &file)
        c.file = file;
    c.path = path;
    // Both are read after the write, which changes the file's stamp; earlier values would make the
    // next readHive parse the file needlessly.
    c.generation = stateGeneration();
    c.stamp = stampOf(path);
    c.trusted = true;
    return true;
}

// Only the exact text "1" turns this on. The Reg functions ask it before they change HKLM; regSet
// does not.
bool machineReadOnly()
{
    return systemValue("Registry", "MachineReadOnly", "0") == "1";
}

// Drops empty components: "\a\\b\" becomes "a\b". Only the backslash separates; a "/" is part of a
// name. Case is kept as given.
std::u16string normalise(std::u16string_view path)
{
    std::u16string out, part;
    const auto flush = [&] {
        if (!part.empty())
            out += (out.empty() ? u"" : u"\\") + part;
        part.clear();
    };
    for (char16_t c : path) {
        if (c == u'\\')
            flush();
        else
            part += c;
    }
    flush();
    return out;
}

// Hands out a copy, so a RegCloseKey on another thread cannot free the key while a call is using
// it. The two roots are not in the table and carry full access.
std::optional<OpenKey> resolve(HKEY key)
{
    if (key == HKEY_CURRENT_USER)
        return OpenKey{Hive::User, u"", KEY_ALL_ACCESS};
    if (key == HKEY_LOCAL_MACHINE)
        return OpenKey{Hive::Machine, u"", KEY_ALL_ACCESS};
    KeyTable& t = keyTable();
    std::lock_guard<std::mutex> g(t.mutex);
    const auto it = t.keys.find(key);
    if (it == t.keys.end())
        return std::nullopt;
    return *it->second;
}

// Accepts the two predefined roots only, so regSet and regGet refuse a handle from RegOpenKeyExW.
std::optional<Hive> hiveOf(HKEY root)
{
    if (root == HKEY_CURRENT_USER)
        return Hive::User;
    if (root == HKEY_LOCAL_MACHINE)
        return Hive::Machine;
    return std::nullopt;
}

// The table owns the key until RegCloseKey. Opening one path twice gives two handles, each closed
// by itself.
HKEY enter(OpenKey key)
{
    auto owned = std::make_unique<OpenKey>(std::move(key));
    const HKEY h = reinterpret_cast<HKEY>(owned.get());
    KeyTable& t = keyTable();
    std::lock_guard<std::mutex> g(t.mutex);
    t.keys.emplace(h, std::move(owned));
    return h;
}

// For a root the base is empty and the text starts with a backslash, which normalise drops.
std::u16string join(const std::u16string& base, LPCWSTR path)
{
    return normalise(base + u"\\" + std::u16string(wideView(path)));
}

// The start of opening a key below `root`: the base key and the full path.
std::optional<OpenKey> beginOpen(HKEY root, LPCWSTR path, HKEY* result, std::u16string& full)
{
    // Both failures return nothing; callers tell them apart by `result`, null for a bad parameter
    // and non-null for a bad `root`. The caller's handle is cleared first, so a failed open leaves
    // null in it.
    if (!result)
        return std::nullopt;
    *result = nullptr;
    auto base = resolve(root);
    if (base)
        full = join(base->path, path);
    return base;
}

} // namespace

// Values above the size limit are refused before the lock is taken. The key need not exist
// beforehand; unlike RegSetValueExW, this does not check.
bool regSet(HKEY root, std::u16string_view key, std::u16string_view name, const StoredValue& value)
{
    const auto hive = hiveOf(root);
    if (!hive || value.bytes.size() > kValueLimit)
        return false;
    StateLock lock;
    ValueFile& file = readHive(lock, *hive);
    file.set({normalise(key), std::u16string(name), value.type, value.bytes});
    return writeHive(lock, *hive, file);
}

std::optional<StoredValue> regGet(HKEY root, std::u16string_view key, std::u16string_view name)
{
    const auto hive = hiveOf(root);
    if (!hive)
        return std::nullopt;
    StateLock lock;
    const ValueEntry* e = readHive(lock, *hive).find(normalise(key), name);
    if (!e)
        return std::nullopt;
    // Built while the lock is still held, because `e` points into the cached hive.
    return StoredValue{e->type, e->bytes};
}

} // namespace winshim

using namespace winshim;

LSTATUS RegOpenKeyExW(HKEY root, LPCWSTR path, DWORD, REGSAM access, HKEY* result)
{
    std::u16string full;
    const auto base = beginOpen(root, path, result, full);
    if (!base)
        return result ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER;
    {
        StateLock lock;
        // An empty path reopens `root` itself. For a hive's root this works even when the hive has
        // no file yet, since hasKey is not asked.
        if (!full.empty() && !readHive(lock, base->hive).hasKey(full))
            return ERROR_FILE_NOT_FOUND;
    }
    *result = enter({base->hive, full, access});
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExW(HKEY root, LPCWSTR path, DWORD, LPWSTR, DWORD, REGSAM access, SECURITY_ATTRIBUTES*,
                        HKEY* result, LPDWORD disposition)
{
    std::u16string full;
    const auto base = beginOpen(root, path, result, full);
    if (!base)
        return result ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER;
    StateLock lock;
    ValueFile& file = readHive(lock, base->hive);
    // An existing key is simply opened, so this succeeds on a read-only HKLM and writes nothing;
    // only a new key meets the checks below.
    const bool existed = full.empty() || file.hasKey(full);
    if (!existed) {
        if (base->hive == Hive::Machine && machineReadOnly())
            return ERROR_ACCESS_DENIED;
        file.addKey(full);
        if (!writeHive(lock, base->hive, file))
            return ERROR_ACCESS_DENIED;
    }
    if (disposition)
        *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = enter({base->hive, full, access});
    return ERROR_SUCCESS;
}

// With null `data` the call reports type and size only. With a buffer too small, 4 bytes for a
// value of 10, nothing is copied, `size` becomes 10 and the answer is ERROR_MORE_DATA; the type is
// filled in even then.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size)
{
    const auto k = resolve(key);
    if (!k)
        return ERROR_INVALID_HANDLE;
    if ((k->access & KEY_QUERY_VALUE) == 0)
        return ERROR_ACCESS_DENIED;
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    // Held until the bytes are copied out, since `e` points into the cache.
    StateLock lock;
    const ValueEntry* e = readHive(lock, k->hive).find(k->path, wideView(name));
    if (!e)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = e->type;
    if (!size)
        return ERROR_SUCCESS;
    const auto needed = static_cast<DWORD>(e->bytes.size());
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    // An empty value may have no storage behind it, so memcpy is left out.
    if (data && needed)
        std::memcpy(data, e->bytes.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    const auto k = resolve(key);
    if (!k)
        return ERROR_INVALID_HANDLE;
    if ((k->access & KEY_SET_VALUE) == 0)
        return ERROR_ACCESS_DENIED;
    // Null data with size 0 is allowed and stores an empty value.
    if ((!data && size) || size > kValueLimit)
        return ERROR_INVALID_PARAMETER;
    StateLock lock;
    if (k->hive == Hive::Machine && machineReadOnly())
        return ERROR_ACCESS_DENIED;
    ValueFile& file = readHive(lock, k->hive);
    // An open handle does not keep its key in the hive, and setting the value regardless would
    // bring back a key that was removed. The root has no entry to look for.
    if (!k->path.empty() && !file.hasKey(k->path))
        return ERROR_FILE_NOT_FOUND; // the key went away since it was opened
    file.set({k->path, std::u16string(wideView(name)), type, std::vector<BYTE>(data, data + size)});
    return writeHive(lock, k->hive, file) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name)
{
    const auto k = resolve(key);
    if (!k)
        return ERROR_INVALID_HANDLE;
    if ((k->access & KEY_SET_VALUE) == 0)
        return ERROR_ACCESS_DENIED;
    StateLock lock;
    if (k->hive == Hive::Machine && machineReadOnly())
        return ERROR_ACCESS_DENIED;
    ValueFile& file = readHive(lock, k->hive);
    // Nothing was removed, so the cache is unchanged and the file is not written.
    if (!file.remove(k->path, wideView(name)))
        return ERROR_FILE_NOT_FOUND;
    return writeHive(lock, k->hive, file) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LSTATUS RegCloseKey(HKEY key)
{
    // The predefined roots have no table entry; closing them succeeds and they stay usable.
    if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE)
        return ERROR_SUCCESS;
    KeyTable& t = keyTable();
    std::lock_guard<std::mutex> g(t.mutex);
    return t.keys.erase(key) != 0 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
