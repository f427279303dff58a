#pragma once
// A font of a print job: a light handle over a shared GFontImp, bound to
// the render session that owns its platform handle. Copies share the
// implementation. The graphic object table keeps fonts per drawing object
// and reaches them only through the setters below.

#include "GCountedPtr.h"
#include "GFontImp.h"
#include "GObject.h"

#include <cstdint>

class GRenderSession;

class GFont : public GObject {
public:
    static constexpr RWClassID classIsA() noexcept { return GClassId::GFont; }

    /// No implementation, no session.
    GFont() noexcept = default;
    /// Shares `implementation` (null allowed); bound to `session` (not owned).
    GFont(GFontImp* implementation, GRenderSession* session) noexcept;
    /// Shares the implementation and the session.
    GFont(const GFont& other) noexcept = default;
    GFont& operator=(const GFont& other) noexcept = default;
    ~GFont() override;

    RWCollectable* newSpecies() const override;
    RWCollectable* copy() const override;
    RWClassID isA() const override;
    /// 1 for 851 and 751.
    int isKindOf(RWClassID id) const override;

    /// The shared implementation, or null.
    GFontImp* implementation() const noexcept { return static_cast<GFontImp*>(implementation_.get()); }
    /// Stores the download number in the implementation; nothing without one.
    void setFontNumber(std::uint16_t number) noexcept;
    /// The implementation's download number; 0 without one.
    std::uint16_t fontNumber() const noexcept;
    /// Stores the platform font handle in the implementation; nothing without one.
    void setFontHandle(std::uint32_t handle) noexcept;
    /// The implementation's platform font handle; 0 without one.
    std::uint32_t fontHandle() const noexcept;
    /// Binds the font to `session` (not owned) and returns the previous one.
    GRenderSession* setSession(GRenderSession* session) noexcept;
    GRenderSession* session() const noexcept { return session_; }

private:
    GCountedPtr implementation_;
    GRenderSession* session_ = nullptr;
};
