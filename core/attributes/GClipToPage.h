#pragma once
// The whole page: installing it takes clipping away. Made by the factory
// with key 177, the graphic state's clip key, so it is ready for a state.
//
// Stored form: the GClip part, u32 version (1).

#include "GClassRegistration.h"
#include "GClip.h"

class GClipToPage : public GClip {
    GOBJECT_DECLARE(GClipToPage)
    GGRAPHIC_STORED_FORM
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Region 0, fill rule 1, key 177.
    GClipToPage() noexcept;
    /// Region 0, fill rule 1.
    explicit GClipToPage(const std::uint32_t& key) noexcept;
    GClipToPage(const GClipToPage& other) noexcept = default;
    GClipToPage& operator=(const GClipToPage& other) noexcept = default;
    ~GClipToPage() override;

    /// 0: the page has no box of its own; `out` is not touched.
    int bounds(GRect& out) const override;
    /// Same class and GClip equality.
    int equalTo(const GObject* other) const override;
    /// visitClipToPage.
    std::int16_t accept(GPeripheral* peripheral) override;
};
