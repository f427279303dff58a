#pragma once
// The platform's object that goes with one render session (made by the
// platform services' createSessionCompanion). The session owns it: release
// is called when the session's handle is given back, the destructor when
// the session goes.

class GSessionCompanion {
public:
    GSessionCompanion() = default;
    GSessionCompanion(const GSessionCompanion&) = delete;
    GSessionCompanion& operator=(const GSessionCompanion&) = delete;
    virtual ~GSessionCompanion();

    /// Lets go of what the companion holds for the job; nothing by default.
    virtual void release();
};
