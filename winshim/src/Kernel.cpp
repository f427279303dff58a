// Last error, arithmetic, time, locale and the synchronisation objects.
#include "winshim/kernel.h"

#include "IniFile.h"
#include "KernelObject.h"
#include "StateStore.h"
#include "WinText.h"
#include "winshim/control.h"

#include <charconv>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace winshim {
namespace {

thread_local DWORD lastError = 0;

struct Logs {
    std::mutex mutex;
    std::vector<DWORD> sleeps;
    std::vector<LocaleCall> locales;
    SleepMode sleepMode = SleepMode::Record;
};

Logs& logs()
{
    static Logs* l = new Logs; // outlives every static destructor that may still log
    return *l;
}

struct HandleTable {
    std::mutex mutex;
    std::unordered_map<HANDLE, std::unique_ptr<KernelObject>> objects;
};

HandleTable& handles()
{
    static HandleTable* t = new HandleTable;
    return *t;
}

class Semaphore : public KernelObject {
public:
    Semaphore(LONG initial, LONG maximum) : count_(initial), maximum_(maximum) {}

    bool release(LONG n, LONG* previous)
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (n <= 0 || n > maximum_ - count_)
            return false;
        if (previous)
            *previous = count_;
        count_ += n;
        ready_.notify_all();
        return true;
    }

    bool wait(DWORD ms)
    {
        std::unique_lock<std::mutex> g(mutex_);
        const auto available = [this] { return count_ > 0; };
        if (ms == INFINITE)
            ready_.wait(g, available);
        else if (!ready_.wait_for(g, std::chrono::milliseconds(ms), available))
            return false;
        --count_;
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    LONG count_;
    LONG maximum_;
};

} // namespace

HANDLE registerObject(std::unique_ptr<KernelObject> object)
{
    HandleTable& t = handles();
    std::lock_guard<std::mutex> g(t.mutex);
    HANDLE h = object.get();
    t.objects.emplace(h, std::move(object));
    return h;
}

KernelObject* findObject(HANDLE handle)
{
    HandleTable& t = handles();
    std::lock_guard<std::mutex> g(t.mutex);
    const auto it = t.objects.find(handle);
    return it == t.objects.end() ? nullptr : it->second.get();
}

bool closeObject(HANDLE handle)
{
    std::unique_ptr<KernelObject> doomed;
    HandleTable& t = handles();
    std::lock_guard<std::mutex> g(t.mutex);
    const auto it = t.objects.find(handle);
    if (it == t.objects.end())
        return false;
    doomed = std::move(it->second);
    t.objects.erase(it);
    return true;
}

std::string systemValue(std::string_view section, std::string_view key, std::string_view fallback)
{
    const auto text = readStateFile(statePath("system.ini"), 1u << 20);
    if (!text)
        return std::string(fallback);
    const IniFile ini = IniFile::parse(*text);
    const std::string* v = ini.find(section, key);
    return v ? *v : std::string(fallback);
}

bool setSystemValue(const std::string& section, const std::string& key, const std::string& value)
{
    StateLock lock;
    const std::string path = statePath("system.ini");
    IniFile ini = IniFile::parse(readStateFile(path, 1u << 20).value_or(""));
    ini.set(section, key, value);
    return writeStateFile(path, ini.format());
}

void setSleepMode(SleepMode mode)
{
    std::lock_guard<std::mutex> g(logs().mutex);
    logs().sleepMode = mode;
}

std::vector<DWORD> sleepLog()
{
    std::lock_guard<std::mutex> g(logs().mutex);
    return logs().sleeps;
}

std::vector<LocaleCall> localeLog()
{
    std::lock_guard<std::mutex> g(logs().mutex);
    return logs().locales;
}

void clearModuleLog();

void clearLogs()
{
    {
        std::lock_guard<std::mutex> g(logs().mutex);
        logs().sleeps.clear();
        logs().locales.clear();
    }
    clearModuleLog();
}

namespace {

// A whole number in decimal or with a 0x prefix; nothing for anything else.
std::optional<long long> parseNumber(const std::string& text)
{
    long long v = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    int base = 10;
    bool negative = false;
    if (b != e && *b == '-')
        negative = true, ++b;
    if (e - b > 2 && b[0] == '0' && (b[1] == 'x' || b[1] == 'X'))
        base = 16, b += 2;
    const auto [ptr, ec] = std::from_chars(b, e, v, base);
    if (ec != std::errc() || ptr != e || b == e)
        return std::nullopt;
    return negative ? -v : v;
}

} // namespace
} // namespace winshim

using namespace winshim;

DWORD GetLastError()
{
    return lastError;
}

void SetLastError(DWORD code)
{
    lastError = code;
}

INT MulDiv(INT a, INT b, INT c)
{
    if (c == 0)
        return -1;
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    // |INT_MIN * INT_MIN| = 2^62 and |c| ≤ 2^31, so the magnitudes fit.
    const std::uint64_t p = product < 0 ? 0 - static_cast<std::uint64_t>(product) : static_cast<std::uint64_t>(product);
    const std::uint64_t d = c < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(c))
                                  : static_cast<std::uint64_t>(c);
    const std::uint64_t q = (p + d / 2) / d;
    if (negative ? q > 0x80000000ull : q > 0x7FFFFFFFull)
        return -1;
    return negative ? static_cast<INT>(-static_cast<std::int64_t>(q)) : static_cast<INT>(q);
}

void Sleep(DWORD milliseconds)
{
    SleepMode mode;
    {
        std::lock_guard<std::mutex> g(logs().mutex);
        logs().sleeps.push_back(milliseconds);
        mode = logs().sleepMode;
    }
    if (mode == SleepMode::Real)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void _ftime(_timeb* out)
{
    if (!out)
        return;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    out->time = ms / 1000;
    out->millitm = static_cast<USHORT>(ms % 1000);
    const auto bias = parseNumber(systemValue("Time", "Bias", "0")).value_or(0);
    const auto dst = parseNumber(systemValue("Time", "Dst", "0")).value_or(0);
    out->timezone = static_cast<SHORT>(bias >= -1440 && bias <= 1440 ? bias : 0);
    out->dstflag = static_cast<SHORT>(dst != 0 ? 1 : 0);
}

LANGID GetSystemDefaultLangID()
{
    const auto id = parseNumber(systemValue("System", "LangID", "0x0409"));
    return id && *id > 0 && *id <= 0xFFFF ? static_cast<LANGID>(*id) : static_cast<LANGID>(0x0409);
}

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size)
{
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::u16string name = toUtf16(systemValue("System", "UserName", "user"));
    const DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (!buffer || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = 0;
    *size = needed;
    return TRUE;
}

const char* crt_setlocale(int category, const char* locale)
{
    thread_local std::string applied;
    LocaleCall call{category, locale ? locale : "", ""};
    if (!locale) {
        const char* now = std::setlocale(LC_CTYPE, nullptr);
        applied = now ? now : "";
    } else {
        std::string name = locale;
        if (name == ".ACP")
            name = systemValue("System", "AnsiLocale", "C");
        // Only the character type follows: numbers stay in the "C" form
        // whatever the category asked for.
        const bool touchesCtype = category == LC_ALL || category == LC_CTYPE;
        const char* r = touchesCtype ? std::setlocale(LC_CTYPE, name.c_str()) : "C";
        applied = r ? (touchesCtype ? name : std::string("C")) : std::string();
        call.applied = applied;
    }
    {
        std::lock_guard<std::mutex> g(logs().mutex);
        logs().locales.push_back(call);
    }
    return applied.empty() ? nullptr : applied.c_str();
}

void InitializeCriticalSection(CRITICAL_SECTION* section)
{
    if (section)
        section->impl = new std::recursive_mutex;
}

void EnterCriticalSection(CRITICAL_SECTION* section)
{
    static_cast<std::recursive_mutex*>(section->impl)->lock();
}

void LeaveCriticalSection(CRITICAL_SECTION* section)
{
    static_cast<std::recursive_mutex*>(section->impl)->unlock();
}

void DeleteCriticalSection(CRITICAL_SECTION* section)
{
    if (section) {
        delete static_cast<std::recursive_mutex*>(section->impl);
        section->impl = nullptr;
    }
}

HANDLE CreateSemaphoreW(SECURITY_ATTRIBUTES*, LONG initial, LONG maximum, LPCWSTR)
{
    if (maximum < 1 || initial < 0 || initial > maximum) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return registerObject(std::make_unique<Semaphore>(initial, maximum));
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG count, LONG* previous)
{
    Semaphore* s = objectAs<Semaphore>(semaphore);
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!s->release(count, previous)) {
        SetLastError(count <= 0 ? ERROR_INVALID_PARAMETER : ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds)
{
    Semaphore* s = objectAs<Semaphore>(object);
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return s->wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL CloseHandle(HANDLE object)
{
    if (!closeObject(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
