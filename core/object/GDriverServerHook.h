#pragma once
// The narrow way in which the parts below the server reach it: the
// fatal-error reporter and the memory reserve, restored fonts and pages that
// find their session by its stored handle, the spool that names it, and the
// unloading of the core. The server installs its calls when it is
// constructed and removes them when it is destroyed; without them each
// behaves as when no server exists.

#include <cstdint>

class GRenderSession;

class GDriverServerHook {
public:
    /// The server's calls. The first two must be set; they must not report
    /// a fatal error of their own while the reporter calls them.
    struct Calls {
        /// Releases cached per-printer objects and other memory the server
        /// can give up; non-zero when something was released.
        std::int32_t (*releaseMemory)();
        /// Puts the server into shutdown: released objects are deleted
        /// instead of cached, and cached ones are deleted.
        void (*beginShutdown)();
        /// The render session registered under `handle`, or null.
        GRenderSession* (*renderSession)(std::uint32_t handle);
        /// The handle under which `session` is registered; false when none.
        bool (*renderSessionHandle)(const GRenderSession* session, std::uint32_t& handle);
        /// Shuts the server down and deletes it.
        void (*destroyServer)();
    };

    /// Installs `calls` (not owned; they must outlive their installation),
    /// or removes them when null. Safe from any thread.
    static void install(const Calls* calls) noexcept;
    /// The installed calls, or null when no server is there.
    static const Calls* installed() noexcept;

    /// releaseMemory of the installed server; 0 without one.
    static std::int32_t releaseMemory();
    /// beginShutdown of the installed server; 1 when there was one to call,
    /// else 0.
    static int beginShutdown();
    /// The installed server's answers; null, false and nothing without one.
    static GRenderSession* renderSession(std::uint32_t handle);
    static bool renderSessionHandle(const GRenderSession* session, std::uint32_t& handle);
    static void destroyServer();

    GDriverServerHook() = delete;
};
