#pragma once
// The font database of one render session: the fonts the session's job
// uses, the TrueType files it registered under the session's job handle and
// the temporary files it saved. This is its least form: it knows its
// session, holds no fonts yet and can be cleared; the font work fills it.

#include "RWWString.h"

#include <cstdint>

class GRenderSession;

class GFontDatabase {
public:
    /// Keeps `session` (not owned); no fonts, no loaded file, no saved files.
    explicit GFontDatabase(GRenderSession* session) noexcept;
    GFontDatabase(const GFontDatabase&) = delete;
    GFontDatabase& operator=(const GFontDatabase&) = delete;
    /// Clears first.
    virtual ~GFontDatabase();

    /// Forgets every font, file and name it holds; the database stays usable.
    void clear();

    GRenderSession* session() const noexcept { return session_; }

    /// The next unique id of a font implementation, process-wide and safe
    /// from any thread. Ids start at 1; 0 ("no font" in a saved handle) is
    /// never handed out, also not when the counter wraps.
    static std::uint32_t nextUniqueId() noexcept;
    /// Test-only: the value the next nextUniqueId starts from (0 acts as 1).
    static void setUniqueIdCounter(std::uint32_t next) noexcept;
    const RWWString& loadedFileName() const noexcept { return loadedFileName_; }
    /// How often clear ran (also from the destructor's view, for tests).
    std::uint32_t clearCount() const noexcept { return clears_; }

private:
    GRenderSession* session_;
    RWWString loadedFileName_;
    std::uint32_t clears_ = 0;
};
