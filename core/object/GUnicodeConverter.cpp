/*
 * Creates one shared converter on demand by double-checked locking: a lock-free load first, then a
 * second look under a lock that is itself made on demand. Both pointers stay in atomics until
 * unload deletes them.
 */
#include "GUnicodeConverter.h"

#include "GFatalError.h"
#include "GLock.h"
#include "GOSFactory.h"

#include <atomic>

namespace {

// Constant-initialised, so no load order between units matters.
constinit std::atomic<GUnicodeConverter*> converter{nullptr};
constinit std::atomic<GLock*> converterLock{nullptr};

// Deletes the converter when the core is unloaded.
struct ConverterUnload {
    ~ConverterUnload() { GUnicodeConverter::destroyInstance(); }
} converterUnload;

} // namespace

GUnicodeConverter::~GUnicodeConverter() = default;

GUnicodeConverter* GUnicodeConverter::instance()
{
    if (GUnicodeConverter* c = converter.load(std::memory_order_acquire))
        return c;
    GOSFactory* factory = GOSFactory::instance();
    if (!factory)
        return nullptr;

    if (!converterLock.load(std::memory_order_acquire))
        factory->ensureLock(converterLock);
    GLock* lock = converterLock.load(std::memory_order_acquire);
    if (lock && lock->acquire() != 0)
        reportFatalError(2, 301, "unicode", 138, "");

    // Another thread may have stored its converter while this one waited for the lock; without
    // this second load a second one would replace it and leak the first.
    GUnicodeConverter* result = converter.load(std::memory_order_acquire);
    if (!result) {
        result = factory->createUnicodeConverter();
        converter.store(result, std::memory_order_release);
    }

    if (lock && lock->release() == GLock::releaseFailed)
        reportFatalError(2, 302, "unicode", 153, "");
    return result;
}

void GUnicodeConverter::destroyInstance() noexcept
{
    // Swapping in null before deleting makes a repeated call delete null, which does nothing.
    delete converter.exchange(nullptr, std::memory_order_acq_rel);
    delete converterLock.exchange(nullptr, std::memory_order_acq_rel);
}
