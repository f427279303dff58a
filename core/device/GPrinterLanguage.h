#pragma once
// The common base of the printer-language back-ends (PCL XL, PCL 5e,
// PostScript). A back-end is the language child (key 101) of a GPrinter:
// it turns the commands of a job into the printer's language and writes
// them to the job's output channel. The base keeps what every back-end
// needs: whether a document and a run of scan lines are open, the path
// nesting and clip-path flags, the render session of the document, the
// device-font list of the printer, a budget of printer memory for
// downloaded fonts, and the two objects a back-end creates for its font
// downloads (its list of downloaded fonts and its character-code map).
//
// Extension points for the back-ends: the paint callbacks (setPen*,
// setBrush*), removeFont, classifyFont, matchDeviceFont, ropFromMixMode,
// acceptsFontSelection, and setDownloadedFontList / setCharCodeMap for the
// objects they create. processAsBackEnd plays a command the way the
// back-ends do (the back-end itself and then its own children).
//
// Stored form (after the GPeripheralComposite part): u32 version (1);
// i32 document-started flag; i32 scan-line flag; i16 path-nesting counter;
// i32 clip-path flag. The back-end objects, the session, the budget and the
// device-font list are not stored.

#include "GCountedPtr.h"
#include "GDeviceFontListComposite.h"
#include "GMemoryBudget.h"
#include "GPeripheralComposite.h"
#include "GSettingKeys.h"
#include "RWCString.h"

#include <cstdint>

class GCharCodeMap;
class GCommandRef;
class GColorPaint;
class GDeviceFontDescription;
class GDownloadedFontList;
class GFont;
class GRasterPaint;
class GRenderSession;

class GPrinterLanguage : public GPeripheralComposite {
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    static constexpr RWClassID classIsA() noexcept { return GClassId::GPrinterLanguage; }

    /// The unit of the printer memory range (SettingKey::printerMemory):
    /// a hundredth of a megabyte, in bytes.
    static constexpr std::uint32_t memoryUnitBytes = 10485;

    /// The chain's default part; flags and counters 0, no back-end objects,
    /// no session, an empty device-font list and a default budget.
    GPrinterLanguage();
    /// The chain's full part, then as the default constructor.
    GPrinterLanguage(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                     const std::uint32_t& key, const std::uint32_t& addOnListKey, std::int32_t proxyKind,
                     std::int32_t proxyMode);
    /// The chain's copy (sharing children and states) and the document-started,
    /// scan-line, path-nesting and clip-path values; no back-end objects, an
    /// empty device-font list, a default budget, no session.
    GPrinterLanguage(const GPrinterLanguage& other);
    /// Nothing when `other` is equal. Otherwise the chain's assignment and
    /// the same four values; both back-end objects are deleted and the
    /// back-end words and the session cleared.
    GPrinterLanguage& operator=(const GPrinterLanguage& other);
    /// Deletes both back-end objects and a device-font list it created.
    ~GPrinterLanguage() override;

    // ---- Collectable protocol ------------------------------------------------

    /// The chain's + 18.
    std::uint32_t binaryStoreSize() const override;
    /// A version word other than 1 stops after the chain part. Otherwise the
    /// four values are read and both back-end objects deleted.
    GSTORED_FORM
    /// 1 for 765 and what the chain answers, so that back-ends of other
    /// libraries count as printer languages too.
    int isKindOf(RWClassID id) const override;
    /// The chain's equality and equal document-started flag, scan-line flag,
    /// path-nesting counter and clip-path flag.
    int equalTo(const GObject* other) const override;

    // ---- Peripheral ----------------------------------------------------------------

    /// Document-started flag 1 and the command's session remembered; the
    /// channel taken as GJobChannel says (601 without one; a failed job
    /// start gives the channel's code). The memory budget becomes
    /// configuration member 202 x 10485 bytes (a negative figure counts as
    /// 0) with nothing used, or, without that member, keeps its total with
    /// nothing used. The job mode is left to the back-end.
    std::int16_t visitDocumentStart(GDocumentStart* command) override;
    /// 0; the back-ends set the job mode.
    std::int16_t visitPageStart(GPageStart* command) override;
    /// 0.
    std::int16_t visitStringAttribute(GStringAttribute* attribute) override;

    // ---- Printer-language operations -------------------------------------------

    /// Gives `bytes` back to the budget; the bytes now available.
    virtual std::uint32_t releasePrinterMemory(std::uint32_t bytes);
    /// Takes `bytes` from the budget; the bytes still available, 0 when they
    /// did not fit (the budget is then full).
    virtual std::uint32_t reservePrinterMemory(std::uint32_t bytes);
    /// Deletes a downloaded font from the printer by its download name.
    virtual void removeFont(const RWCString& name) = 0;
    /// A pen's pattern or solid colour, or a brush's, becomes the stroke or
    /// fill source. Called by the paints.
    virtual void setPenPattern(GRasterPaint* paint) = 0;
    virtual void setPenColor(GColorPaint* paint) = 0;
    virtual void setBrushPattern(GRasterPaint* paint) = 0;
    virtual void setBrushColor(GColorPaint* paint) = 0;
    /// Flag bits telling how text in `font` is produced; the base answers 1.
    virtual std::int32_t classifyFont(GFont* font);
    /// Searches the device fonts for one that matches `font`. The base sets
    /// `nameOut` to null, leaves `descriptionOut` alone and answers 1.
    virtual std::int32_t matchDeviceFont(GFont* font, std::int32_t selector, std::int32_t nameMode,
                                         const char*& nameOut, std::int32_t italic, std::int32_t weight,
                                         GDeviceFontDescription* descriptionOut);
    /// The raster operation for a binary mix mode (1 to 16; the index wraps
    /// every 16).
    virtual std::int16_t ropFromMixMode(std::int16_t mixMode);
    /// Whether a font-metrics selection string suits the language; the base
    /// answers 0.
    virtual std::int32_t acceptsFontSelection(const RWCString& text);

    // ---- Non-virtual operations ------------------------------------------------

    std::int32_t isDocumentStarted() const noexcept { return documentStarted_; }
    std::int32_t isInScanLines() const noexcept { return inScanLines_; }
    std::int32_t isInPath() const noexcept { return pathNesting_ > 0 ? 1 : 0; }
    std::int32_t isBuildingClipPath() const noexcept { return clipPath_; }
    std::int32_t setBuildingClipPath(std::int32_t flag) noexcept { return clipPath_ = flag; }
    /// The configuration's member 414 when there is one; otherwise a list
    /// the language owns (created empty on first need and kept). The result
    /// is remembered as the current device-font list (held counted, so it
    /// outlives a configuration replaced meanwhile).
    GObject* deviceFontList();
    /// The list deviceFontList answered last, or null.
    GObject* currentDeviceFontList() const noexcept { return currentDeviceFontList_.get(); }
    /// The render session of the current document (not owned), or null.
    GRenderSession* session() const noexcept { return session_; }
    const GMemoryBudget& memoryBudget() const noexcept { return budget_; }
    GMemoryBudget& memoryBudget() noexcept { return budget_; }
    GDownloadedFontList* downloadedFontList() const noexcept { return downloadedFonts_; }
    GCharCodeMap* charCodeMap() const noexcept { return charCodeMap_; }

protected:
    void setDocumentStarted(std::int32_t flag) noexcept { documentStarted_ = flag; }
    void setInScanLines(std::int32_t flag) noexcept { inScanLines_ = flag; }
    void enterPath() noexcept { ++pathNesting_; }
    void leavePath() noexcept
    {
        if (pathNesting_ > 0)
            --pathNesting_;
    }
    void setHasDeviceFonts(std::int32_t flag) noexcept { deviceFontFlag_ = flag; }
    /// Adopt the back-end's objects, deleting the ones held before.
    void setDownloadedFontList(GDownloadedFontList* list);
    void setCharCodeMap(GCharCodeMap* map);
    /// Deletes both back-end objects.
    void deleteBackEndObjects();
    /// The two words the back-ends use as they please.
    std::uint32_t backEndWord(int which) const noexcept { return backEndWords_[which & 1]; }
    void setBackEndWord(int which, std::uint32_t value) noexcept { backEndWords_[which & 1] = value; }
    /// Plays a command the way the back-ends do: a document end or page end
    /// goes through the children first and then to this back-end's visit;
    /// any other command to the visit first and then, when it returned 0,
    /// through the children. A non-zero visit result replaces the command by
    /// a GErrorCommand with that code (key 0). Inactive: unchanged.
    GCommand* processAsBackEnd(GCommand* command);
    /// Draws the watermark graphic `command` (GWatermarkPlacement::marks)
    /// the back-end's own way; false leaves it to be drawn as any command.
    virtual bool placeWatermark(GCommandRef& command);
    /// Merges the state of the leaf `command`, passes the changes on and
    /// dispatches it, as processAsBackEnd does before the children.
    void drawLeaf(GCommandRef& command);

private:
    void mergeLeafState(GCommand* leaf);

    std::int32_t documentStarted_ = 0;
    std::int32_t inScanLines_ = 0;
    GDownloadedFontList* downloadedFonts_ = nullptr;
    GCharCodeMap* charCodeMap_ = nullptr;
    GDeviceFontListComposite deviceFonts_;
    std::int32_t deviceFontFlag_ = 0;
    std::uint32_t backEndWords_[2] = {0, 0};
    std::int16_t pathNesting_ = 0;
    std::int32_t clipPath_ = 0;
    GRenderSession* session_ = nullptr;
    // Counted, so that a configuration replaced meanwhile leaves no dangling list.
    GCountedPtr currentDeviceFontList_;
    // The list deviceFontList made when the configuration has none.
    GCountedPtr ownedDeviceFontList_;
    GMemoryBudget budget_;
};
