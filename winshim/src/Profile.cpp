// win.ini in the state directory.
#include "winshim/kernel.h"

#include "IniFile.h"

#include <cstring>
#include <memory>

namespace winshim {
namespace {

// Allocated once and not freed, so it can still be used by code running while the process exits.
KeptIniFile& profileFile()
{
    static auto* kept = new KeptIniFile("win.ini");
    return *kept;
}

// win.ini parsed: every default paper size asks it for the locale's
// measure. A missing file reads as empty.
std::shared_ptr<const IniFile> sharedProfile()
{
    static const auto empty = std::make_shared<const IniFile>();
    auto ini = profileFile().get();
    return ini ? ini : empty;
}

// Refuses text that would break the file's line structure. Line breaks are refused in every case;
// `forbidden` adds the characters with a meaning at that place, such as "=" in a key.
bool safeName(std::string_view text, std::string_view forbidden)
{
    return text.find_first_of(forbidden) == std::string_view::npos && text.find_first_of("\r\n") == std::string_view::npos;
}

} // namespace
} // namespace winshim

using namespace winshim;

// The fallback is for a missing or empty value only. Text that does not start with a number gives
// 0, and parsing stops at the first non-digit: "-12abc" gives 4294967284, which is -12 as an INT.
UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT fallback)
{
    if (!section || !key)
        return static_cast<UINT>(fallback);
    const auto shared = sharedProfile();
    const IniFile& ini = *shared;
    const std::string* value = ini.find(section, key);
    if (!value || value->empty())
        return static_cast<UINT>(fallback);
    std::size_t i = 0;
    bool negative = false;
    if (i < value->size() && ((*value)[i] == '-' || (*value)[i] == '+'))
        negative = (*value)[i++] == '-';
    std::uint32_t n = 0;
    for (; i < value->size() && (*value)[i] >= '0' && (*value)[i] <= '9'; ++i)
        n = n * 10 + static_cast<std::uint32_t>((*value)[i] - '0'); // wraps like the 32-bit original
    return negative ? 0u - n : n;
}

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    buffer[0] = 0;
    if (!section)
        return 0;
    // Held for the whole call because `value` points into the parsed file; a write on another
    // thread may make the kept copy go away meanwhile.
    const auto shared = sharedProfile();
    const IniFile& ini = *shared;
    if (!key) {
        // Names, each with its NUL, and one NUL more; a list that does not
        // fit ends at size − 2, as the original does.
        if (size < 2)
            return 0;
        std::string list;
        for (const auto& k : ini.keys(section))
            list.append(k).push_back('\0');
        // Keys "a" and "bc" make 5 characters and need a size of 6. With size 5, three are copied,
        // "a", NUL and "b", then two NULs, and 3 is returned.
        if (list.size() + 1 <= size) {
            std::memcpy(buffer, list.data(), list.size());
            buffer[list.size()] = 0;
            return static_cast<DWORD>(list.size() == 0 ? 0 : list.size());
        }
        std::memcpy(buffer, list.data(), size - 2);
        buffer[size - 2] = 0;
        buffer[size - 1] = 0;
        return size - 2;
    }
    // A key that is present but empty gives an empty string, not the fallback, unlike
    // GetProfileIntA.
    const std::string* value = ini.find(section, key);
    const std::string text = value ? *value : std::string(fallback ? fallback : "");
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return static_cast<DWORD>(n);
}

// A null value removes the key.
BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value)
{
    if (!section || !key || !*section || !*key || !safeName(section, "[]") || !safeName(key, "=[;") ||
        (value && !safeName(value, ""))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Taken before the file is read and held until it is written, so a change made in between by
    // another holder of the lock is not lost. The parsed file is copied because readers may share
    // it.
    StateLock lock;
    IniFile ini = *sharedProfile();
    if (value)
        ini.set(section, key, value);
    else
        ini.remove(section, key);
    const bool written = writeStateFile(statePath("win.ini"), ini.format());
    // Called after a failed write as well, so later reads do not rely on the earlier parse.
    profileFile().forget();
    if (!written) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}
