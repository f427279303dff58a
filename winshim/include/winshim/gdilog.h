#pragma once
// When the drawing stand-in keeps its call logs (gdi.h's callLog and
// objectLog).

namespace winshim::gdi {

/// Turns the call logs on while it lives, on every thread; scopes nest.
/// Without one nothing is formatted or kept, and callLog and objectLog
/// answer only what was logged under a scope: a long run (a fuzz target, a
/// sheet painted over and over) would otherwise pay for strings no one
/// reads. Tests that read the logs hold one.
class CallLogScope {
public:
    CallLogScope();
    ~CallLogScope();
    CallLogScope(const CallLogScope&) = delete;
    CallLogScope& operator=(const CallLogScope&) = delete;
};

} // namespace winshim::gdi
