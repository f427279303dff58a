/*
 * Keeps one process-wide resource library behind a use count: the first load() loads it, nested
 * loads share it, and the release() that ends the last use frees it.
 */
#include "GResourceModule.h"

#include "winshim/kernel.h"

namespace {
HINSTANCE ownModule_ = nullptr;
HINSTANCE resourceModule_ = nullptr;
std::int16_t useCount_ = 0;
std::uint32_t loadSerial_ = 0;
}

void GResourceModule::setOwnModule(HINSTANCE__* module) noexcept
{
    ownModule_ = module;
}

HINSTANCE__* GResourceModule::ownModule() noexcept
{
    return ownModule_;
}

bool GResourceModule::load(const char16_t* name)
{
    if (useCount_ == INT16_MAX)
        return resourceModule_ != nullptr;
    // The use counts even when LoadLibraryW fails, and nested loads do not try again until the
    // count is back at 0.
    if (useCount_++ == 0 && name != nullptr) {
        resourceModule_ = LoadLibraryW(name);
        ++loadSerial_;
    }
    return resourceModule_ != nullptr;
}

int GResourceModule::release()
{
    // A stray release must not leave the count below 0: every later load
    // would then skip loading.
    if (useCount_ <= 0)
        return 0;
    // Compares the count before the decrement, so 1 means this was the last use.
    if (useCount_-- == 1 && resourceModule_ != nullptr) {
        const BOOL freed = FreeLibrary(resourceModule_);
        resourceModule_ = nullptr;
        return freed;
    }
    return 0;
}

HINSTANCE__* GResourceModule::instance() noexcept
{
    return resourceModule_;
}

std::int16_t GResourceModule::useCount() noexcept
{
    return useCount_;
}

std::uint32_t GResourceModule::loadSerial() noexcept
{
    return loadSerial_;
}
