#pragma once
// The narrow way in which the fatal-error reporter and the memory reserve
// reach the driver server: the server installs its two calls when it is
// constructed and removes them when it is destroyed. Without them the
// reporter and the reserve behave as when no server exists.

#include <cstdint>

class GDriverServerHook {
public:
    /// The server's calls. Both must be set; they must not report a fatal
    /// error of their own while the reporter calls them.
    struct Calls {
        /// Releases cached per-printer objects and other memory the server
        /// can give up; non-zero when something was released.
        std::int32_t (*releaseMemory)();
        /// Puts the server into shutdown: released objects are deleted
        /// instead of cached, and cached ones are deleted.
        void (*beginShutdown)();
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

    GDriverServerHook() = delete;
};
