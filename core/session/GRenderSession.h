#pragma once
// The render-side object of a print job. A rendering module owns a
// concrete subclass, drives it while the application prints and implements
// its pure operations. The session reads the job's settings at job start,
// turns the job into journal commands (document and page starts and ends
// with their states, paths and clips, pass-through data) and plays every
// command into the printer peripheral of its driver instance. The first
// error code that comes back from the printer is the job's result: the job
// is aborted and its state becomes 3.
//
// Settings are read from the printer settings of the driver instance, which
// hold four groups: 362 (page setup), 363 (page-state template), 364 (job
// options) and 365 (device configuration).
//
// The driver instance is a virtual base; the most-derived class builds it.
//
// Threads: a session is one job's and is driven by one thread at a time (the
// job's calls come one after another); it locks nothing of its own. Its
// printer chain, paths, clips and font database are its alone. What it
// shares guards itself: the driver server's tables and the font-file pool by
// their locks, unique font ids by an atomic, and the recording of spooled
// pages by the process-wide page lock (GPageLock).

#include "GCountedPtr.h"
#include "GDriverInstance.h"
#include "GPassThroughStreamHolder.h"
#include "GRGBColor.h"
#include "GScaleFactors.h"
#include "GSessionCompanion.h"
#include "GSettingKeys.h"
#include "RWWString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GAttribute;
class GAttributeComposite;
class GClip;
class GCommand;
class GFontDatabase;
class GGraphicBundle;
class GMedia;
class GPathGraphic;
class GState;
struct GWatermarkDescription;

class GRenderSession : public virtual GDriverInstance {
public:
    /// Job state after an abort or a failed document start.
    static constexpr std::int32_t jobFailed = 3;
    /// startDocument without a pending document.
    static constexpr std::uint16_t noDocumentPending = 403;
    /// Paper-size codes of the user's custom sizes; their media carry the first.
    static constexpr std::int16_t customSizeCode = 16384;
    static constexpr std::int16_t lastCustomSizeCode = 17383;
    /// Counted attribute slots kept for the concrete subclass.
    static constexpr int subclassSlotCount = 7;

    GRenderSession();
    ~GRenderSession() override;

    // ---- Own virtual operations -----------------------------------------------

    /// Resets the per-job state and reads the job settings; 0.
    virtual std::int32_t startJob();
    /// Makes a pass-through command over `data` (not owned) for `classId`
    /// and plays it (PostScript output with `sendDirectly` 0) or sends it.
    virtual std::uint16_t sendPassThrough(const std::uint8_t* data, std::uint16_t length,
                                          std::uint16_t classId, std::uint32_t withState, std::int32_t hold,
                                          std::int32_t sendDirectly);
    virtual std::uint32_t jobHandle() = 0;
    /// Hooks a rendering module may fill in; the defaults do nothing.
    virtual std::int32_t defaultHookA(std::int32_t a, std::int32_t b, std::int32_t c);
    virtual void defaultHookB(std::int32_t a);
    virtual std::int32_t defaultHookC(const RWWString& text);
    /// The watermark operations the rendering module supplies; the watermark
    /// filter calls them at the end of each watermarked page.
    /// beginWatermark gets the description (text, font, colour, angle), the
    /// medium's size as two signed 16-bit values (width, height) and a word
    /// it may fill for renderWatermark; it answers a render handle, 0 when no
    /// watermark can be drawn. The core answers 0 and writes nothing.
    virtual std::uint32_t beginWatermark(GWatermarkDescription* description, std::int16_t* mediumSize,
                                         std::uint32_t* renderValue);
    /// A new command (owned by the caller) that draws `text` in `colour` on
    /// `medium`, or null. The core answers null.
    virtual GCommand* renderWatermark(const RWWString& text, std::uint32_t renderHandle,
                                      std::uint32_t renderValue, const GRGBColor* colour,
                                      const GMedia* medium, std::int32_t characterSet);
    /// Releases the handle behind `renderHandle`; a module that clears the
    /// word ends it, one that leaves it lets the next page reuse it. The core
    /// does nothing.
    virtual void endWatermark(std::uint32_t* renderHandle);
    virtual std::int32_t isJobMarked() const { return jobMarked_; }
    virtual void markJob() { jobMarked_ = 1; }
    /// The document's state (owned by the caller).
    virtual GState* buildDocumentState();
    virtual GCommand* createDocumentStart(const RWWString& documentName, const RWWString& outputName);
    virtual GCommand* createDocumentEnd();
    virtual GCommand* createPageStart();
    virtual GCommand* createPageEnd();
    /// A new medium for the paper-size code at the settings' orientation and
    /// resolution, or null.
    virtual GMedia* mediumForPaperSize(std::int16_t code);
    /// The same at the given resolution and orientation.
    virtual GMedia* mediumFor(std::int16_t code, std::uint16_t x, std::uint16_t y, std::int32_t orientation);
    /// When a page is pending, plays its page start; else 0.
    virtual std::uint16_t startPendingPage();
    /// 0 when the document is started or could be started.
    virtual std::uint16_t ensureDocumentStarted() = 0;
    /// Makes sure the document and a pending page are started, then plays
    /// `command` (adopted: a failure deletes it).
    virtual std::uint16_t sendCommand(GCommand* command);
    /// Plays `command` (adopted) into the printer; the first error code
    /// that comes back aborts the job and is returned.
    virtual std::uint16_t playCommand(GCommand* command);
    /// Clamps and stores the copy count; returns the previous one.
    virtual std::int16_t setCopyCount(std::int16_t requested, std::int16_t& granted);
    virtual void distributeCopies(GAttributeComposite* jobGroup, GAttributeComposite* pageSetupGroup,
                                  GAttributeComposite* pageStateGroup, GAttributeComposite* deviceGroup);
    /// Plays the document start; 403 when no document is pending.
    virtual std::uint16_t startDocument();
    virtual void clearFontDatabase();
    /// The selected named entry of list 378 (group 366) with the selection's
    /// 382 and 381 appended, or null; owned by the caller.
    virtual GAttributeComposite* namedEntrySettings();
    /// namedEntrySettings keyed 379, or a composite 379 holding 382 = 2.
    virtual GAttributeComposite* namedEntryState();
    virtual std::int32_t beginPath();
    virtual std::int32_t endPath(std::int32_t mode);
    /// 0 save, 1 restore, 2 and 3 clip to the current path; 1 when handled.
    virtual std::int32_t clipToPath(std::int32_t fillMode, std::int32_t operation);
    virtual void completePath(std::int32_t mode) = 0;
    virtual std::int32_t shouldClosePath(std::int32_t mode) = 0;
    virtual void saveClipState();
    virtual void restoreClipState();
    /// A clip the rendering module set in its graphic bundle itself (a
    /// rectangle, or the page for null), adopted as the current clip: a
    /// later save records it, so a restore never brings back a clip it
    /// ended. The bundle is the caller's to set; clears the clip-changed flag.
    void setCurrentClip(std::unique_ptr<GClip> clip) noexcept;

    // ---- Driver instance -----------------------------------------------------------

    GRenderSession* renderSession() override { return this; }
    GInterfaceSession* interfaceSession() override { return nullptr; }
    void rebind(const GPrinterKey* key) override;
    void onRelease() override;

    // ---- Non-virtual -----------------------------------------------------------------

    GFontDatabase* fontDatabase() const noexcept { return fontDatabase_.get(); }
    GSessionCompanion* companion() const noexcept { return companion_.get(); }
    /// Keeps what a failing part of the chain says happened ("a spooled
    /// page could not be written: no space left on device"), for the job's
    /// message beside its error code; the first one stays.
    void noteFailure(const std::string& text);
    /// The failure kept, empty when none.
    const std::string& failure() const noexcept { return failure_; }
    /// Replaces groups 362-364 by the instance's current document settings,
    /// then redistributes the copies.
    void refreshDocumentSettings();
    void redistributeCopies();
    /// Turns `medium` (replaced in place) to `angle` degrees.
    void setMediumOrientation(GMedia*& medium, std::int32_t angle);
    GPassThroughStreamHolder& passThroughHolder() noexcept { return holder_; }
    std::int32_t jobOptionFlag() const noexcept { return flagB_; }
    std::int32_t flagA() const noexcept { return flagA_; }
    std::int16_t colorMode() const noexcept { return colorMode_; }
    std::int32_t colorModeTest(std::int32_t flag) const noexcept;
    std::int32_t jobState() const noexcept { return jobState_; }
    std::int32_t pageCount() const noexcept { return pageCount_; }
    std::int32_t pathLevel() const noexcept { return pathLevel_; }
    GPathGraphic* currentPath() const noexcept { return path_.get(); }
    GClip* currentClip() const noexcept { return clip_.get(); }
    std::int32_t isPostScript() const noexcept { return postScript_; }
    std::uint16_t languageClassId() const noexcept { return languageClassId_; }
    std::int32_t deviceOptionFlag() const noexcept { return deviceOption_; }
    std::int32_t deviceOptionRule() const noexcept { return deviceOptionRule_; }
    std::int32_t capabilityFlagC() const noexcept { return capabilityFlagC_; }
    std::int32_t layoutFiltersDisabled() const noexcept { return layoutFiltersDisabled_; }
    std::int16_t postScriptMode() const noexcept { return postScriptMode_; }
    std::int16_t postScriptOption() const noexcept { return postScriptOption_; }
    std::int32_t pageScalingActive() const noexcept { return pageScaling_; }
    std::int32_t pageScaled() const noexcept { return pageScaled_; }
    const GScaleFactors& scaleFactors() const noexcept { return scaleFactors_; }
    /// White and opaque; the job colour takes it at job start.
    const GRGBColor& defaultColor() const noexcept { return defaultColor_; }
    GRGBColor& jobColor() noexcept { return jobColor_; }
    const GRGBColor& jobColor() const noexcept { return jobColor_; }
    std::int32_t capStyle() const noexcept { return capStyle_; }
    std::int32_t joinStyle() const noexcept { return joinStyle_; }
    float miterLimit() const noexcept { return miterLimit_; }
    /// Set by the concrete subclass when it changes the path or the clip
    /// outside the session; the session's path and clip operations clear
    /// them.
    std::int32_t pathChanged() const noexcept { return pathChanged_; }
    std::int32_t clipChanged() const noexcept { return clipChanged_; }
    void setPathChanged(std::int32_t changed) noexcept { pathChanged_ = changed; }
    void setClipChanged(std::int32_t changed) noexcept { clipChanged_ = changed; }
    /// Slot `index` (0 to subclassSlotCount - 1) of the concrete subclass's
    /// counted attributes; released when the handle is given back.
    GCountedPtr& subclassSlot(int index);
    /// While page scaling is active and the page has no scale yet, sends a
    /// no-op command so the pending page start is made; else 0.
    virtual std::uint16_t ensurePageStarted();

    /// The held graphic bundle emptied for reuse, or a new one when someone
    /// else still holds it.
    GGraphicBundle* currentGraphicBundle();
    /// The bundle held now, as it is (null when none).
    GGraphicBundle* heldGraphicBundle() const noexcept;
    /// The cap (join) to send, or null when it is the one last sent.
    GAttribute* capFor(std::int32_t cap);
    GAttribute* jointFor(std::int32_t join, float miterLimit);
    /// Replaces the paper-size value 260 of a page's `state` by its medium,
    /// after a transform to the medium's printable origin.
    void addPageMedium(GAttributeComposite* state, GAttributeComposite* jobGroup);
    /// Margins 501/502 of the configuration applied to `*medium`.
    void applyDeviceMargins(GMedia*& medium);

    // State the concrete subclass sets.
    void setDocumentPending(const RWWString& documentName, const RWWString& outputName);
    void setPagePending(std::int32_t pending) noexcept { pagePending_ = pending; }
    void setFirstPageSwitch(std::int32_t on) noexcept { firstPageSwitch_ = on; }
    std::int32_t documentStarted() const noexcept { return documentStarted_; }

protected:
    /// Hands the current path to the caller (completePath sends it); null
    /// when there is none.
    GPathGraphic* takeCurrentPath() noexcept { return path_.release(); }
    /// A settings group of the printer settings, or null.
    GAttributeComposite* group(std::uint32_t key) const;

private:
    struct ClipRecord {
        std::int32_t cap;
        std::int32_t join;
        float miterLimit;
        std::int32_t graphicState;
        std::unique_ptr<GClip> clip;
    };

    void resetJobObjects();
    /// Whether a medium comes with the page's printable-origin transform.
    enum class OriginTransform : std::uint8_t { none, page };
    /// addPageMedium; the document's state takes the medium without the
    /// page's origin transform.
    void addMedium(GAttributeComposite* state, GAttributeComposite* jobGroup, OriginTransform transform);
    /// A further medium of the document state: switch, code and medium keys.
    void addExtraMedium(GAttributeComposite* state, std::uint32_t switchKey, std::uint32_t codeKey,
                        std::uint32_t mediumKey, bool layout);
    /// A custom size's medium: at the settings' resolution and orientation
    /// when `x` is null, else at the given ones.
    GMedia* customMedium(std::int16_t code, const std::uint16_t* x, const std::uint16_t* y,
                         const std::int32_t* orientation);
    std::int16_t jobValue(std::uint32_t key, std::int16_t fallback) const;
    /// Bit `bit` of capability set `key` of the configuration's group 112;
    /// -1 when the set is missing.
    int capabilityBit(std::uint32_t key, std::uint32_t bit) const;

    std::unique_ptr<GSessionCompanion> companion_;
    std::unique_ptr<GFontDatabase> fontDatabase_;
    std::string failure_;
    std::int32_t documentPending_ = 0;
    std::int32_t documentStarted_ = 0;
    RWWString documentName_;
    RWWString outputName_;
    std::int32_t jobState_ = 0;
    std::int32_t pageStarted_ = 0;
    std::int32_t pagePending_ = 0;
    std::int32_t jobWideValue_ = 0;
    GPassThroughStreamHolder holder_;
    std::int32_t pageCount_ = 0;
    std::int32_t capStyle_ = 0;
    std::int32_t joinStyle_ = 1;
    float miterLimit_ = 10.0f;
    std::int32_t flagA_ = 0;
    std::int32_t flagB_ = 0;
    std::int16_t colorMode_ = 1;
    std::int16_t postScriptMode_ = -1;
    std::int16_t postScriptOption_ = 0;
    std::int32_t pathLevel_ = 0;
    std::unique_ptr<GPathGraphic> path_;
    std::vector<std::unique_ptr<GPathGraphic>> savedPaths_;
    std::int32_t firstPageSwitch_ = 0;
    std::vector<ClipRecord> savedClips_;
    std::unique_ptr<GClip> clip_;
    std::int32_t graphicState_ = 1;
    // Held so a new attribute can never reuse the address of the one sent.
    GCountedPtr lastCapSent_;
    GCountedPtr lastJoinSent_;
    std::int32_t jobMarked_ = 0;
    GCountedPtr bundle_;
    GCountedPtr cap_;
    GCountedPtr joint_;
    GCountedPtr miterJoint_;
    GCountedPtr subclassSlots_[subclassSlotCount];
    GRGBColor defaultColor_{255, 255, 255, 255};
    GRGBColor jobColor_{255, 255, 255, 255};
    std::int32_t pathChanged_ = 0;
    std::int32_t clipChanged_ = 0;
    std::int32_t capabilityFlagC_ = 0;
    std::int32_t deviceOption_ = 0;
    std::int32_t deviceOptionRule_ = 0;
    std::int32_t layoutFiltersDisabled_ = 0;
    std::int32_t optionValue_ = 0;
    std::int32_t pageScaling_ = 0;
    GScaleFactors scaleFactors_;
    std::int32_t pageScaled_ = 0;
    std::unique_ptr<GState> scalingState_;
    std::int32_t scalePage_ = 0;
    std::uint32_t pageWord_ = 0x8000;
    std::uint16_t languageClassId_ = GClassId::GPrinterLanguage;
    std::int32_t postScript_ = 0;
};
