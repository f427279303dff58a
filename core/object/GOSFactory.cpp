/*
 * Keeps the process-wide factory, its ownership record and the global lock in atomics, and
 * supplies base behaviour that a platform can override. Constructing a factory hands it the record
 * and deletes the old one; publishing it through setInstance is a separate step. At unload a
 * static object's destructor shuts the driver server down, then deletes the recorded factory,
 * which takes the global lock with it.
 */
#include "GOSFactory.h"

#include "GDriverServerHook.h"
#include "GFatalError.h"
#include "GLocaleInfo.h"
#include "GLock.h"
#include "GOSVersion.h"
#include "GStringConversion.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

// Constant-initialised, so they are valid before any unit's initialiser
// runs and no load order matters.
constinit std::atomic<GOSFactory*> currentFactory{nullptr};
constinit std::atomic<GOSFactory*> lastConstructed{nullptr};
constinit std::atomic<GLock*> theGlobalLock{nullptr};

struct CoreUnload {
    ~CoreUnload() { GOSFactory::unloadCore(); }
} coreUnload;

} // namespace

void GOSFactory::unloadCore() noexcept
{
    GDriverServerHook::destroyServer();
    delete lastConstructed.load(std::memory_order_acquire);
}

GOSFactory* GOSFactory::instance() noexcept
{
    return currentFactory.load(std::memory_order_acquire);
}

void GOSFactory::setInstance(GOSFactory* factory) noexcept
{
    currentFactory.store(factory, std::memory_order_release);
}

GLock* GOSFactory::globalLock() noexcept
{
    return theGlobalLock.load(std::memory_order_acquire);
}

void GOSFactory::setGlobalLock(GLock* lock) noexcept
{
    // Exchanging first means globalLock no longer returns the old lock when it is deleted;
    // installing the same lock twice keeps it.
    GLock* old = theGlobalLock.exchange(lock, std::memory_order_acq_rel);
    if (old != lock)
        delete old;
}

GOSFactory::GOSFactory()
{
    // This runs before the derived constructor's body, so the old factory deletes the old global
    // lock before a new one is installed.
    GOSFactory* previous = lastConstructed.exchange(this, std::memory_order_acq_rel);
    // The previous factory's destructor takes it out of instance() and
    // leaves the record, which already names this one, alone.
    delete previous;
}

GOSFactory::~GOSFactory()
{
    GOSFactory* self = this;
    currentFactory.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    // A failed exchange overwrites self with the value it found, so self must name this object
    // again.
    self = this;
    lastConstructed.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    delete theGlobalLock.exchange(nullptr, std::memory_order_acq_rel);
}

GRenderSession* GOSFactory::mapRenderSession(GRenderSession* session)
{
    return session;
}

void GOSFactory::reservedHookA(void*) {}

GOSVersion& GOSFactory::getOSVersion(GOSVersion& version)
{
    version = GOSVersion();
    static_cast<void>(version.query());
    return version;
}

void GOSFactory::ensureLock(std::atomic<GLock*>& lock)
{
    if (lock.load(std::memory_order_acquire))
        return;
    // The pointer is kept so that the release goes to the lock that was acquired. createLock runs
    // with it held, so an implementation must not call ensureLock for an empty slot from there: it
    // would wait for ever.
    GLock* global = globalLock();
    if (global && global->acquire() != 0)
        reportFatalError(2, 301, "osfactry", 578, "");
    // Another thread may have filled the slot during the wait. A null from createLock leaves it
    // empty, and the next call tries again.
    if (!lock.load(std::memory_order_acquire))
        lock.store(createLock(), std::memory_order_release);
    if (global && global->release() == GLock::releaseFailed)
        reportFatalError(2, 302, "osfactry", 587, "");
}

std::optional<std::int32_t> GOSFactory::localeCountryCode()
{
    const std::unique_ptr<GLocaleInfo> locale(createLocaleInfo());
    if (!locale)
        return std::nullopt;
    return locale->countryCode();
}

void* GOSFactory::setModuleHandle(void* handle)
{
    moduleHandle_ = handle;
    return handle;
}

void* GOSFactory::moduleHandle() const
{
    return moduleHandle_;
}

char16_t GOSFactory::pathSeparator() const
{
    return u'\\';
}

RWWString GOSFactory::tempNameTemplate() const
{
    return RWWString(u"&&&&&&&&.&&&");
}

void* GOSFactory::allocate(std::size_t size)
{
    return ::operator new(size, std::nothrow);
}

void GOSFactory::deallocate(void* block)
{
    ::operator delete(block);
}

void GOSFactory::reservedHookB(void*) {}

std::string GOSFactory::hostPath(const RWWString& path) const
{
    if (path.isAscii()) {
        // Every spooled page names its files through here: one pass.
        const std::u16string_view wide = path.view();
        std::string result(wide.size(), '\0');
        std::transform(wide.begin(), wide.end(), result.begin(),
                       [](char16_t c) { return c == u'\\' ? '/' : static_cast<char>(c); });
        return result;
    }
    // Outside ASCII a plain cast would drop the upper bits of a character, so the path is
    // converted first.
    RWCString narrow;
    toNarrowString(path, narrow);
    std::string result = narrow.str();
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

int GOSFactory::wholePrinterBinary(GDriverInstance* instance, const RWWString& name, std::vector<std::uint8_t>& out)
{
    out.clear();
    std::uint32_t size = 0;
    if (printerBinary(instance, name, nullptr, 0, size) != 1 || size == 0)
        return 0;
    out.resize(size);
    std::uint32_t got = 0;
    // The size asked first is only an upper bound: with size 100 and got 96, out ends up with 96
    // bytes. A got above size counts as a failed read.
    if (printerBinary(instance, name, out.data(), size, got) != 1 || got > size) {
        out.clear();
        return -1;
    }
    out.resize(got);
    return 1;
}
