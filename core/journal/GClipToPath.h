#pragma once
// A path command's outline as the clip shape. The clip owns its path and
// deletes it when destroyed, restored or assigned over.
//
// Stored form: the GClip part, u32 version (1), the path as one polymorphic
// record (the null record without path).

#include "GClassRegistration.h"
#include "GClip.h"

class GPathGraphic;

class GClipToPath : public GClip {
    GOBJECT_DECLARE(GClipToPath)
    GGRAPHIC_STORED_FORM
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No path, region 2, fill rule 2, key 0.
    GClipToPath() noexcept = default;
    /// Adopts `path` (null allowed).
    GClipToPath(GPathGraphic* path, std::int32_t region, std::int32_t fillRule,
                const std::uint32_t& key) noexcept;
    /// The clip part and a copy of the path (the path's own copy).
    GClipToPath(const GClipToPath& other);
    GClipToPath& operator=(const GClipToPath& other);
    ~GClipToPath() override;

    /// The path, owned by the clip, or null.
    GPathGraphic* path() const noexcept { return path_; }

    /// With a path: its bounding box, and 1. Without: 0, `out` untouched.
    int bounds(GRect& out) const override;
    /// Same class, GClip equality, and both paths absent or both equal.
    int equalTo(const GObject* other) const override;
    /// visitClipToPath.
    std::int16_t accept(GPeripheral* peripheral) override;

protected:
    /// Clears the serials of what the stored form holds inside this record.
    void clearEmbeddedSerials() override;

private:
    GPathGraphic* path_ = nullptr;
};
