#pragma once
// The drawing of the printer with its installed accessories on pages 2000,
// 4000 and 7000. It is composed at every paint from the base bitmap 2100
// and one overlay per accessory; on pages 2000 and 4000 it also selects the
// tray or bin under the mouse and paints the selected one green.
//
// The memory DC and the bitmaps the controls of one session draw through
// are kept in an object of the session's registry, never as handle values
// in the UI state: those are recorded changes, and an undo frame restoring
// them would hand back bitmaps deleted since.

#include "GOptionBinding.h"
#include "GOptionControl.h"
#include "GSharedObjectRegistry.h"

#include <cstdint>

struct DRAWITEMSTRUCT;
struct HBITMAP__;
struct HDC__;
struct HCURSOR__;
struct HGDIOBJ__;

/// A point of the picture.
struct GPicturePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const GPicturePoint&, const GPicturePoint&) = default;
};

/// The drawing state the picture controls of one session share.
class GPictureDrawing : public GSharedObject {
public:
    /// Puts the saved bitmap back and deletes the DC and the composed
    /// bitmap when a control left them.
    ~GPictureDrawing() override;

    HDC__* memoryDC = nullptr;
    HBITMAP__* composed = nullptr;
    HGDIOBJ__* saved = nullptr; ///< the memory DC's first bitmap
    std::int32_t lastMask = -1;
};

class GAccessoryPictureBinding : public GOptionBinding {
public:
    // Accessory-mask bits and the accessory names that set them.
    static constexpr std::uint32_t shiftedPicture = 1u << 10;
    /// Output accessories that bring overlay 2112 with the six-bin feeder.
    static constexpr std::uint32_t outputAccessories = 0xbf8e8;
    /// Accessories whose bin 4 is highlighted as a part, not a bracket.
    static constexpr std::uint32_t partBin4 = 0xbf800;
    static constexpr std::uint32_t finisherBits = (1u << 16) | (1u << 17) | (1u << 19);

    explicit GAccessoryPictureBinding(GSettingsSession& session) : GOptionBinding(session) {}

    /// Whether a key the drawing depends on changed in the current edit.
    virtual bool isChanged() = 0;
    /// The accessory mask from the settings, afresh on each call.
    virtual std::uint32_t installedAccessories();
    /// Attribute 213, 0 when absent.
    virtual std::int16_t outputMode();
    /// A point inside the value's part, relative to the origin; (0, 0) for none.
    virtual void partPoint(std::int16_t value, GPicturePoint& point) = 0;
    /// The value of the part under (x, y) of the control's client area, or -1.
    virtual std::int16_t hitTest(std::int32_t x, std::int32_t y) = 0;
    virtual void origin(GPicturePoint& point);
    virtual std::int16_t value() = 0;
    /// Paints the value's part green in the item's DC.
    virtual void highlight(const DRAWITEMSTRUCT& item);
    virtual HBITMAP__* composedBitmap();
    virtual HGDIOBJ__* savedBitmap();
    virtual HDC__* memoryDC();
    virtual std::int32_t userCount();
    virtual std::int32_t lastMask();
    virtual void setComposedBitmap(HBITMAP__* bitmap);
    virtual void setSavedBitmap(HGDIOBJ__* bitmap);
    virtual void setMemoryDC(HDC__* dc);
    /// At 0 the shared drawing state is dropped.
    virtual void setUserCount(std::int32_t count);
    virtual void setLastMask(std::int32_t mask);
    virtual void setOrigin(std::int32_t x, std::int32_t y);
    virtual bool setValue(std::int16_t value) = 0;

    // The printer's own parts, beside the accessories: what tells one
    // printer from another in the drawing. Each bit brings one overlay
    // (ownPartBitmaps), laid before the accessories' so those stand in front.
    static constexpr std::uint32_t bin2Part = 1u << 0;
    static constexpr std::uint32_t secondTrayPart = 1u << 1;
    static constexpr std::uint32_t duplexUnitPart = 1u << 2;
    static constexpr std::uint32_t colourPart = 1u << 3;
    static constexpr std::uint32_t bin3Part = 1u << 4;
    static constexpr std::uint32_t bin4Part = 1u << 5;
    static constexpr std::uint32_t thirdSourcePart = 1u << 6;
    static constexpr std::uint16_t ownPartBitmaps[] = {2130, 2131, 2132, 2133, 2134, 2135, 2136};

    /// Which of the printer's own parts it has: output bins 2, 3 and 4,
    /// sources 2 and 3, the duplex unit (245 or 308 installed) and colour
    /// printing (the colour setting offered).
    std::uint32_t ownParts();

    /// The accessory mask for these settings values.
    static std::uint32_t accessoryMask(const char* inputAccessory, const char* outputAccessory, std::int16_t value275,
                                       std::int16_t value918, std::int16_t capability238);

protected:
    /// (x, y) of the client area as a point of the unshifted picture.
    GPicturePoint picturePoint(std::int32_t x, std::int32_t y, std::uint32_t mask) const;
    /// The common highlight: the flood-filled part at the value's point.
    void fillPart(const DRAWITEMSTRUCT& item, std::int16_t value);
    std::int16_t uiStateFlag(std::uint32_t key);

private:
    GPictureDrawing* drawing();

    std::int16_t originX_ = 0;
    std::int16_t originY_ = 0;
};

/// Page 4000: the output bin (248).
class GOutputBinPictureBinding : public GAccessoryPictureBinding {
public:
    using GAccessoryPictureBinding::GAccessoryPictureBinding;

    bool isChanged() override;
    void partPoint(std::int16_t value, GPicturePoint& point) override;
    std::int16_t hitTest(std::int32_t x, std::int32_t y) override;
    std::int16_t value() override;
    /// A mailbox bin outside mode 2 becomes bin 4 first; bin 4 of an
    /// accessory with a column of bins gets a bracket beside the column.
    void highlight(const DRAWITEMSTRUCT& item) override;
    bool setValue(std::int16_t value) override;

    /// The part hit at a point of the unshifted picture.
    static std::int16_t hitPart(GPicturePoint p, std::uint32_t mask, std::int16_t mode, bool binThreeForbidden,
                                bool accessoryBinsForbidden);
    /// The part point, in the unshifted picture.
    static GPicturePoint pointOf(std::int16_t value, std::uint32_t mask);
};

/// Pages 2000 and 7000: the paper source (258, or 263 while the paper page
/// edits its second source).
class GPaperSourcePictureBinding : public GAccessoryPictureBinding {
public:
    using GAccessoryPictureBinding::GAccessoryPictureBinding;

    bool isChanged() override;
    void partPoint(std::int16_t value, GPicturePoint& point) override;
    std::int16_t hitTest(std::int32_t x, std::int32_t y) override;
    std::int16_t value() override;
    bool setValue(std::int16_t value) override;

    static std::int16_t hitPart(GPicturePoint p, std::uint32_t mask);
    static GPicturePoint pointOf(std::int16_t value, std::uint32_t mask);
};

/// Item 0: an owner-drawn static with SS_NOTIFY.
class GPrinterPictureControl : public GOptionControl {
public:
    static constexpr std::uint16_t baseBitmap = 2100;
    static constexpr std::uint16_t handCursorId = 11270;
    /// A value never highlighted.
    static constexpr std::int16_t unmarkedValue = 19;

    /// Adopts `binding`; `clickable` 0 on page 7000.
    GPrinterPictureControl(GAccessoryPictureBinding* binding, const GControlTableEntry* table, std::int32_t clickable);
    ~GPrinterPictureControl() override;

    void init() override;
    void load(bool force) override;
    void store() override;
    void refresh(bool force) override;
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    GAccessoryPictureBinding& pictureBinding() const
    {
        return *static_cast<GAccessoryPictureBinding*>(binding());
    }
    std::uint32_t accessoryMask() const noexcept { return mask_; }

private:
    /// False when there is nothing to show.
    bool compose();
    void overlay(std::uint16_t bitmapId);
    void paint(const DRAWITEMSTRUCT& item);
    void updateCursor();
    HWND__* pictureItem();

    std::int32_t clickable_;
    HCURSOR__* handCursor_ = nullptr;
    std::int32_t handShown_ = 0;
    std::int16_t boundValue_ = 0;
    std::uint32_t mask_ = 0;
    std::uint32_t ownParts_ = 0;
    std::int16_t width_ = 0;
    std::int16_t height_ = 0;
};
