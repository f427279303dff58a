#pragma once
// The sheet preview the document pages place: the page-layout preview with
// the finishing of the installed output accessory drawn on it (staple
// marks by the stapler's option, the mailbox's marks and its bin-4
// separator line, the binding finisher's mark).

#include "GLayoutPreview.h"

#include <cstdint>

class GFinishingPreviewSource : public GLayoutPreviewSource {
public:
    static constexpr const char* stapler = "R6218";
    static constexpr const char* cornerStapler = "R6217";

    using GLayoutPreviewSource::GLayoutPreviewSource;

    /// Also the staple option.
    bool isChanged() override;
    /// The stapler's option 289 (1-6), -4 for the mailbox, -1 for the corner
    /// stapler, 0 for any other accessory.
    std::int16_t staplingStyle();
    /// 272 while the output-paper switch 270 is 1, else 260.
    std::int16_t outputPaperId();
};

class GFinishingPreviewControl : public GLayoutPreviewControl {
public:
    /// Adopts `source`.
    GFinishingPreviewControl(GFinishingPreviewSource* source, const GControlTableEntry* table)
        : GLayoutPreviewControl(source, table)
    {
    }

    void load(bool force) override;
    void drawStaples(HDC__* dc) override;
    void drawSeparator(HDC__* dc) override;
    void drawBinderMark(HDC__* dc) override;

    GFinishingPreviewSource& finishingSource() const noexcept
    {
        return *static_cast<GFinishingPreviewSource*>(binding());
    }
    std::int16_t staplingStyle() const noexcept { return staplingStyle_; }

private:
    /// The orientation the sheet shows: 2 and 6 pages per sheet turn it.
    std::int16_t effectiveOrientation() const noexcept;
    /// The output paper is fed long edge first (ids 1 and 23).
    bool longFeed();
    void drawStaplerMarks(HDC__* dc);
    /// A staple mark: black on a white rim.
    void drawMark(HDC__* dc, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) const;

    std::int16_t staplingStyle_ = 0;
};
