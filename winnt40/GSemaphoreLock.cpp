#include "GSemaphoreLock.h"

#include "GWinOSFactory.h"

#include "winshim/control.h"
#include "winshim/kernel.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

GSemaphoreLock::GSemaphoreLock() : semaphore_(CreateSemaphoreW(nullptr, 1, 1, nullptr)) {}

GSemaphoreLock::GSemaphoreLock(const std::u16string& name) : semaphore_(CreateSemaphoreW(nullptr, 1, 1, name.c_str()))
{
}

GSemaphoreLock::~GSemaphoreLock()
{
    if (semaphore_)
        CloseHandle(semaphore_);
}

std::int32_t GSemaphoreLock::release()
{
    return ReleaseSemaphore(semaphore_, 1, nullptr) ? 0 : releaseFailed;
}

std::int32_t GSemaphoreLock::acquire()
{
    return WaitForSingleObject(semaphore_, INFINITE) == WAIT_OBJECT_0 ? 0 : -1;
}

// ---- GPrinterDataLock ----------------------------------------------------------------------

// One per printer and state folder for the life of the process: opening
// the named semaphore for every value would cost a file each time.
struct GPrinterDataLock::Entry {
    explicit Entry(const std::u16string& name) : semaphore(name) {}
    GSemaphoreLock semaphore;
    std::mutex mutex;
    std::thread::id owner;
    int depth = 0;
};

namespace {

using DataLockEntry = GPrinterDataLock::Entry;

std::mutex& entriesMutex()
{
    static std::mutex m;
    return m;
}

// A string of the thread's own, reused by every lock; `fallback` once the
// thread's objects are gone, at its exit, when a destructor may still lock.
template <class Text>
Text& threadRoom(Text& fallback)
{
    thread_local bool gone = false;
    if (gone)
        return fallback;
    struct Room {
        Text text;
        ~Room() { gone = true; }
    };
    thread_local Room room;
    return room.text;
}

void semaphoreNameInto(std::u16string& name, const RWWString& printerName)
{
    name.assign(u"QvPrinterData:");
    for (char16_t c : printerName.view())
        name += c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool sameText(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

DataLockEntry* dataLockEntry(const RWWString& printerName)
{
    // By state folder too: a process may change folders (tests do). Every
    // printer-data call takes this lock, so the folder is read into the
    // thread's own room rather than a new string.
    using Names = std::map<std::u16string, std::unique_ptr<DataLockEntry>, std::less<>>;
    static auto* entries = new std::map<std::string, Names, std::less<>>;
    std::string own;
    std::string& dir = threadRoom(own);
    winshim::stateDirInto(dir);
    // The thread's last entry: requests lock one printer's data again and
    // again. A valid entry is never replaced, and the map is never freed.
    struct Last {
        std::string dir;
        std::u16string printer; ///< as asked, before the semaphore's name is made of it
        DataLockEntry* entry = nullptr;
    };
    Last ownLast;
    Last& last = threadRoom(ownLast);
    if (last.entry && last.dir == dir && sameText(last.printer, printerName.view()))
        return last.entry;
    std::u16string ownName;
    std::u16string& name = threadRoom(ownName);
    semaphoreNameInto(name, printerName);
    std::lock_guard<std::mutex> g(entriesMutex());
    Names& names = (*entries)[dir];
    auto it = names.find(name);
    if (it == names.end())
        it = names.emplace(name, nullptr).first;
    auto& entry = it->second;
    if (!entry || !entry->semaphore.valid())
        entry = std::make_unique<DataLockEntry>(name);
    if (!entry->semaphore.valid())
        return nullptr;
    last.dir = dir;
    last.printer = printerName.view();
    last.entry = entry.get();
    return entry.get();
}

} // namespace

std::optional<GPrinterDataLock> GPrinterDataLock::ofPlatform(const RWWString& printerName)
{
    if (!dynamic_cast<GWinOSFactory*>(GOSFactory::instance()))
        return std::nullopt;
    return std::optional<GPrinterDataLock>(std::in_place, printerName);
}

GPrinterDataLock::GPrinterDataLock(const RWWString& printerName)
{
    DataLockEntry* entry = dataLockEntry(printerName);
    if (!entry)
        return;
    {
        std::lock_guard<std::mutex> g(entry->mutex);
        if (entry->depth > 0 && entry->owner == std::this_thread::get_id()) {
            ++entry->depth;
            entry_ = entry;
            held_ = true;
            return;
        }
    }
    if (entry->semaphore.acquire() != 0)
        return;
    std::lock_guard<std::mutex> g(entry->mutex);
    entry->owner = std::this_thread::get_id();
    entry->depth = 1;
    entry_ = entry;
    held_ = true;
}

GPrinterDataLock::~GPrinterDataLock()
{
    if (!entry_)
        return;
    std::lock_guard<std::mutex> g(entry_->mutex);
    if (--entry_->depth == 0) {
        entry_->owner = std::thread::id();
        static_cast<void>(entry_->semaphore.release());
    }
}
