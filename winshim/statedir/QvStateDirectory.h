#pragma once
// The one place that decides where the stand-in layers keep their state.
// Header-only, so the rendering stand-in and the Windows stand-in both use
// it without linking each other.

#include <cstdlib>
#include <string>

namespace qvstate {

/// The state directory: $QV_STATE_DIR when set and not empty, else
/// $XDG_STATE_HOME/qv, else $HOME/.local/state/qv, else ".qv-state".
/// Nothing is created here.
inline std::string defaultStateDirectory()
{
    if (const char* v = std::getenv("QV_STATE_DIR"); v && *v)
        return v;
    if (const char* v = std::getenv("XDG_STATE_HOME"); v && *v)
        return std::string(v) + "/qv";
    if (const char* v = std::getenv("HOME"); v && *v)
        return std::string(v) + "/.local/state/qv";
    return ".qv-state";
}

} // namespace qvstate
