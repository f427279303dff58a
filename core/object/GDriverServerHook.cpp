/*
 * Forwards requests to the server through one process-wide pointer to its table of calls. Each
 * forwarder loads that pointer once and tests and calls through the same copy, so a concurrent
 * install(nullptr) cannot turn a checked call into a null one. A missing table or entry gives 0,
 * null or false.
 */
#include "GDriverServerHook.h"

#include <atomic>

namespace {
constinit std::atomic<const GDriverServerHook::Calls*> serverCalls{nullptr};
}

void GDriverServerHook::install(const Calls* calls) noexcept
{
    // Pairs with the acquire load in installed(): a thread that sees the pointer also sees the
    // table as filled in before install.
    serverCalls.store(calls, std::memory_order_release);
}

const GDriverServerHook::Calls* GDriverServerHook::installed() noexcept
{
    return serverCalls.load(std::memory_order_acquire);
}

std::int32_t GDriverServerHook::releaseMemory()
{
    const Calls* calls = installed();
    return calls && calls->releaseMemory ? calls->releaseMemory() : 0;
}

int GDriverServerHook::beginShutdown()
{
    const Calls* calls = installed();
    if (!calls || !calls->beginShutdown)
        return 0;
    calls->beginShutdown();
    return 1;
}

GRenderSession* GDriverServerHook::renderSession(std::uint32_t handle)
{
    const Calls* calls = installed();
    return calls && calls->renderSession ? calls->renderSession(handle) : nullptr;
}

bool GDriverServerHook::renderSessionHandle(const GRenderSession* session, std::uint32_t& handle)
{
    const Calls* calls = installed();
    return calls && calls->renderSessionHandle && calls->renderSessionHandle(session, handle);
}

void GDriverServerHook::destroyServer()
{
    const Calls* calls = installed();
    if (calls && calls->destroyServer)
        calls->destroyServer();
}
