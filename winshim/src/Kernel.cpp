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
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>

namespace winshim {
namespace {

thread_local DWORD lastError = 0;

// One lockable byte per unit of a named semaphore's count.
constexpr LONG kNamedSemaphoreMaximum = 1024;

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
    std::unordered_map<HANDLE, std::shared_ptr<KernelObject>> objects;
    // Never reused: 4-aligned like the platform's, far from null and from
    // INVALID_HANDLE_VALUE.
    std::uintptr_t next = 0x1000;
};

HandleTable& handles()
{
    static HandleTable* t = new HandleTable;
    return *t;
}

class SemaphoreObject : public KernelObject {
public:
    /// False with the error to set.
    virtual bool release(LONG n, LONG* previous, DWORD& error) = 0;
    virtual bool wait(DWORD ms) = 0;
};

class Semaphore : public SemaphoreObject {
public:
    Semaphore(LONG initial, LONG maximum) : count_(initial), maximum_(maximum) {}

    bool release(LONG n, LONG* previous, DWORD& error) override
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (n <= 0 || n > maximum_ - count_) {
            error = n <= 0 ? ERROR_INVALID_PARAMETER : ERROR_TOO_MANY_POSTS;
            return false;
        }
        if (previous)
            *previous = count_;
        count_ += n;
        ready_.notify_all();
        return true;
    }

    bool wait(DWORD ms) override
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

// A named semaphore is a file under kernel/ in the state directory, shared
// by every process on that state: byte 0 is read-locked by every holder
// of a handle (so the first creator knows it is first), and each unit of
// the count is one byte, taken by write-locking it. Each taken unit has an
// open file description of its own, so threads of one process exclude each
// other as processes do, and a process that dies gives its units back.
// On a read-only state folder the file is opened for reading and a unit is
// read-locked: such holders share it with each other (they can change
// nothing there) but exclude every writer, and threads taking it through
// one handle still exclude each other.
class NamedSemaphore : public SemaphoreObject {
public:
    NamedSemaphore(int fd, LONG maximum, bool readOnly) : fd_(fd), maximum_(maximum), readOnly_(readOnly)
    {
        // A data lock is taken for every stored value: no allocation a wait.
        taken_.reserve(static_cast<std::size_t>(std::clamp<LONG>(maximum, 1, 8)));
    }
    ~NamedSemaphore() override
    {
        for (const auto& [unit, fd] : taken_)
            ::close(fd);
        for (const int fd : spare_)
            ::close(fd);
        ::close(fd_);
    }

    static bool lock(int fd, short type, off_t at, bool block)
    {
        struct flock l {};
        l.l_type = type;
        l.l_whence = SEEK_SET;
        l.l_start = at;
        l.l_len = 1;
        for (;;) {
            if (::fcntl(fd, block ? F_OFD_SETLKW : F_OFD_SETLK, &l) == 0)
                return true;
            if (errno != EINTR)
                return false;
        }
    }

    static bool lockedElsewhere(int fd, off_t at)
    {
        struct flock l {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        l.l_start = at;
        l.l_len = 1;
        return ::fcntl(fd, F_OFD_GETLK, &l) != 0 || l.l_type != F_UNLCK;
    }

    /// Takes one free unit; blocks only when there is a single one.
    bool take(bool block)
    {
        // A description a released unit left, unlocked: opening one for each
        // wait cost two calls more than the lock itself.
        int fd = -1;
        {
            std::lock_guard<std::mutex> g(mutex_);
            if (!spare_.empty()) {
                fd = spare_.back();
                spare_.pop_back();
            }
        }
        // Through the handle's own file: the state folder may have been
        // renamed or removed since, and this is still the same semaphore.
        if (fd < 0)
            fd = ::open(("/proc/self/fd/" + std::to_string(fd_)).c_str(), (readOnly_ ? O_RDONLY : O_RDWR) | O_CLOEXEC);
        if (fd < 0)
            return false;
        for (LONG unit = 1; unit <= maximum_; ++unit) {
            {
                std::lock_guard<std::mutex> g(mutex_);
                if (isTaken(unit) || (readOnly_ && unit == reading_))
                    continue;
                // Read locks of one process do not exclude each other.
                if (readOnly_)
                    reading_ = unit;
            }
            const bool got = lock(fd, readOnly_ ? F_RDLCK : F_WRLCK, unit, block && maximum_ == 1);
            std::lock_guard<std::mutex> g(mutex_);
            if (readOnly_)
                reading_ = 0;
            if (got) {
                const auto at = std::lower_bound(taken_.begin(), taken_.end(), unit,
                                                 [](const Taken& t, LONG u) { return t.first < u; });
                taken_.insert(at, Taken{unit, fd});
                return true;
            }
        }
        keepSpare(fd);
        return false;
    }

    bool wait(DWORD ms) override
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        auto pause = std::chrono::milliseconds(1);
        for (;;) {
            if (take(ms == INFINITE))
                return true;
            if (ms != INFINITE && std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(8));
        }
    }

    bool release(LONG n, LONG* previous, DWORD& error) override
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (n <= 0 || static_cast<std::size_t>(n) > taken_.size()) {
            // Units another process took are not this process's to give.
            error = n <= 0 ? ERROR_INVALID_PARAMETER : ERROR_TOO_MANY_POSTS;
            return false;
        }
        if (previous) {
            LONG free = 0;
            for (LONG unit = 1; unit <= maximum_; ++unit)
                free += !isTaken(unit) && !lockedElsewhere(fd_, unit) ? 1 : 0;
            *previous = free;
        }
        for (LONG i = 0; i < n; ++i) {
            const auto it = taken_.begin();
            if (lock(it->second, F_UNLCK, it->first, false) && spare_.size() < 4)
                spare_.push_back(it->second);
            else
                ::close(it->second);
            taken_.erase(it);
        }
        return true;
    }

private:
    /// A unit this process holds and the description holding it.
    using Taken = std::pair<LONG, int>;

    bool isTaken(LONG unit) const
    {
        return std::any_of(taken_.begin(), taken_.end(), [unit](const Taken& t) { return t.first == unit; });
    }

    void keepSpare(int fd)
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (spare_.size() < 4)
            spare_.push_back(fd);
        else
            ::close(fd);
    }

    int fd_;
    LONG maximum_;
    bool readOnly_;
    LONG reading_ = 0; ///< the unit a read-only taker is locking (0: none)
    std::mutex mutex_;
    std::vector<Taken> taken_; ///< by unit, lowest first
    std::vector<int> spare_; ///< open descriptions holding no lock
};

// The file of a named semaphore: anything but letters, digits, '-' and
// '_' escaped (names keep their case, as the platform's do).
std::string semaphorePath(std::u16string_view name)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out = statePath("kernel") + "/";
    for (unsigned char c : toUtf8(name)) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0xF];
        }
    }
    return out + ".sem";
}

// A semaphore's file is the stand-in's own: anything else in its place (a
// FIFO, a link, a folder) is moved aside under the state lock, said, and
// the file made again. True when it was moved.
bool replaceOtherFile(const std::string& path, int fd)
{
    struct stat st {};
    if (fd >= 0 ? ::fstat(fd, &st) != 0 || S_ISREG(st.st_mode) : ::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return false;
    const StateLock lock;
    const FileStamp stamp = stampOf(path);
    std::string moved;
    const std::string why = moveAside(path, stamp, moved);
    const std::string message = std::string(program_invocation_short_name) + ": " + path +
                                " is damaged: it is not a semaphore's file (" + fileKind(st.st_mode) + "); " +
                                (why.empty() ? "it is moved to " + moved + " and the file made again"
                                             : "it is left as it is (" + why + ")") +
                                "\n";
    static_cast<void>(::write(STDERR_FILENO, message.data(), message.size()));
    return why.empty();
}

std::shared_ptr<NamedSemaphore> openNamedSemaphore(std::u16string_view name, LONG initial, LONG maximum,
                                                   DWORD& error)
{
    const std::string path = semaphorePath(name);
    const auto slash = path.rfind('/');
    const bool folder = makeDirectories(path.substr(0, slash));
    // Never waiting on a FIFO put in the file's place.
    const auto openFile = [&] {
        return folder ? ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, kStateFileMode)
                      : -1;
    };
    int fd = openFile();
    int openError = errno;
    if (folder && replaceOtherFile(path, fd)) {
        if (fd >= 0)
            ::close(fd);
        fd = openFile();
        openError = errno;
    }
    const bool readOnly = fd < 0 && (openError == EROFS || openError == EACCES || openError == EPERM);
    if (readOnly)
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    // Creation under a whole-file lock, so two first creators cannot both
    // believe they are first.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    const bool exists = NamedSemaphore::lockedElsewhere(fd, 0);
    LONG stored = maximum;
    if (exists || readOnly) {
        // The first creator's maximum holds; the file is outside input.
        char text[16] = {};
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        LONG v = 0;
        const auto [end, ec] = std::from_chars(text, text + (n > 0 ? n : 0), v);
        if (ec == std::errc() && end != text && v >= 1 && v <= kNamedSemaphoreMaximum)
            stored = v;
    } else {
        // Written only when it differs: a run that changes nothing writes nothing.
        const std::string text = std::to_string(maximum);
        char had[16] = {};
        const ssize_t n = ::pread(fd, had, sizeof had, 0);
        if (std::string_view(had, n > 0 ? static_cast<std::size_t>(n) : 0) != text &&
            (::ftruncate(fd, 0) != 0 ||
             ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())))
            stored = 0;
    }
    auto semaphore = std::make_shared<NamedSemaphore>(fd, stored, readOnly);
    // A first creator that keeps units cannot keep them from other readers.
    bool ok = stored > 0 && !(readOnly && !exists && initial < maximum) && NamedSemaphore::lock(fd, F_RDLCK, 0, false);
    for (LONG i = initial; ok && !exists && i < maximum; ++i)
        ok = semaphore->take(false);
    ::flock(fd, LOCK_UN);
    if (!ok) {
        error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    error = exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
    return semaphore;
}

} // namespace

HANDLE registerObject(std::shared_ptr<KernelObject> object)
{
    HandleTable& t = handles();
    std::lock_guard<std::mutex> g(t.mutex);
    HANDLE h = reinterpret_cast<HANDLE>(t.next);
    t.next += 4;
    t.objects.emplace(h, std::move(object));
    return h;
}

std::shared_ptr<KernelObject> findObject(HANDLE handle)
{
    HandleTable& t = handles();
    std::lock_guard<std::mutex> g(t.mutex);
    const auto it = t.objects.find(handle);
    return it == t.objects.end() ? nullptr : it->second;
}

bool closeObject(HANDLE handle)
{
    std::shared_ptr<KernelObject> doomed;
    HandleTable& t = handles();
    {
        std::lock_guard<std::mutex> g(t.mutex);
        const auto it = t.objects.find(handle);
        if (it == t.objects.end())
            return false;
        doomed = std::move(it->second);
        t.objects.erase(it);
    }
    // Destroyed outside the table's lock: a destructor may close handles.
    return true;
}

namespace {

// system.ini: every write to the machine hive asks it whether that is
// read-only.
KeptIniFile& systemIniFile()
{
    static auto* kept = new KeptIniFile("system.ini");
    return *kept;
}

} // namespace

std::string systemValue(std::string_view section, std::string_view key, std::string_view fallback)
{
    const auto ini = systemIniFile().get();
    const std::string* v = ini ? ini->find(section, key) : nullptr;
    return v ? *v : std::string(fallback);
}

bool setSystemValue(const std::string& section, const std::string& key, const std::string& value)
{
    StateLock lock;
    const std::string path = statePath("system.ini");
    IniFile ini = IniFile::parse(readStateFile(path, 1u << 20).value_or(""));
    ini.set(section, key, value);
    const bool written = writeStateFile(path, ini.format());
    // A file written again at once may get the old one's inode, size and time.
    systemIniFile().forget();
    return written;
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
        // The stand-in system's ANSI code page is UTF-8 unless system.ini
        // says otherwise: the one Linux multibyte form that holds every
        // character a Windows code page does, so names typed in any
        // language keep their letters in narrow strings.
        if (name == ".ACP")
            name = systemValue("System", "AnsiLocale", "C.UTF-8");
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

HANDLE CreateSemaphoreW(SECURITY_ATTRIBUTES*, LONG initial, LONG maximum, LPCWSTR name)
{
    const std::u16string_view named = name ? wideView(name) : std::u16string_view();
    if (maximum < 1 || initial < 0 || initial > maximum ||
        (!named.empty() && (maximum > kNamedSemaphoreMaximum || named.size() > 260))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (named.empty()) {
        SetLastError(ERROR_SUCCESS);
        return registerObject(std::make_shared<Semaphore>(initial, maximum));
    }
    DWORD error = ERROR_SUCCESS;
    auto semaphore = openNamedSemaphore(named, initial, maximum, error);
    SetLastError(error);
    return semaphore ? registerObject(std::move(semaphore)) : nullptr;
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG count, LONG* previous)
{
    const auto s = objectAs<SemaphoreObject>(semaphore);
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD error = ERROR_SUCCESS;
    if (!s->release(count, previous, error)) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds)
{
    const auto s = objectAs<SemaphoreObject>(object);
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
