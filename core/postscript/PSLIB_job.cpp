// The job and page structure the writer puts around the drawing, and the
// page-device features it requests in the setup section and page setups.

#include "PSLIB.h"
#include "RWByteOrder.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

constexpr char legalNotice[] = "%%Copyright: (c) the driver's authors. All rights reserved.\r\n"
                               "%%Notice: This job was written by a printer driver; do not edit.\r\n";

constexpr char languageLevelCheck[] =
    "[{\r\n/languagelevel where{pop languagelevel}{1}ifelse 1 eq"
    "{(Error: This job will only work on a level 2 PostScript compatible printer) show}if\r\n"
    "} stopped cleartomark";

std::string resourceLine(const char* kind, const psres::Resource& r)
{
    return std::string(kind) + r.name + " " + r.version + " " + r.revision + "\r\n";
}

const char* truth(bool value)
{
    return value ? "true" : "false";
}

} // namespace

// ---- Job and page structure ----------------------------------------------------------------

std::int32_t PSLIB::psWriteJobHeader(bool ctrlD)
{
    pageCount_ = 0;
    if (ctrlD) {
        const std::uint8_t eot = 0x04;
        psWriteBytes(&eot, 1);
    }
    if (binaryData_)
        psWriteBytes("\x01M", 2);
    std::string header = "%!PS-Adobe-3.0\r\n";
    header += legalNotice;
    header += "%%Title: ";
    header += title_.isNull() ? std::string("Untitled Document") : std::string(title_.view());
    header += "\r\n"
              "%%Creator: QV/Brenholt PS2 Driver\r\n"
              "%%BoundingBox: (atend)\r\n"
              "%%Pages: (atend)\r\n"
              "%%PageOrder: Special\r\n"
              "%%DocumentNeededResources: (atend)\r\n"
              "%%DocumentSuppliedResources: (atend)\r\n"
              "%%DocumentData: Clean8Bit\r\n"
              "%%LanguageLevel: 2\r\n"
              "%%EndComments\r\n\r\n"
              "%%BeginProlog\r\n";
    writeText(header);
    if (errorHandler_) {
        const psres::Resource& handler = psres::errorHandler();
        writeText(resourceLine("%%BeginResource: file ", handler));
        psWriteBytes(handler.text.data(), rwbytes::clampTo<std::uint32_t>(handler.text.size()));
        writeText("%%EndResource\r\n");
        errorHandlerSent_ = true;
    }
    psWriteProcSetResource(0);
    psWriteProcSetResource(1);
    writeText("%%EndProlog\r\n\r\n%%BeginSetup\r\n");
    psWriteInkSetCode();
    psWriteSpotColorCode();
    psWriteProcessColorModel();
    if (languageLevelCheckPending_) {
        languageLevelCheckPending_ = false;
        writeText(languageLevelCheck);
    }
    if (featuresPending_)
        psWriteSetPageDevice();
    if (halftonePending_)
        psWriteHalftoneSetup();
    psBeginProcSet(0);
    psBeginProcSet(1);
    writeText("/pagegstatesave gstate def\r\n%%EndSetup\r\n");
    return 0;
}

std::int32_t PSLIB::psWriteProcSetResource(std::int32_t index)
{
    if (index < 0 || index > 2)
        return badIndex;
    if (index != 2 && (procSetsSent_ & (1u << index)))
        return 0;
    if (index == 2)
        index = 0;
    const psres::Resource& r = psres::procSet(index);
    if (const std::int32_t w = writeText(resourceLine("%%BeginResource: procset ", r)); w != 0)
        return w;
    if (const std::int32_t w = writeText(std::string("/") + r.name + " "); w != 0)
        return w;
    if (const std::int32_t w = psWriteBytes(r.text.data(), rwbytes::clampTo<std::uint32_t>(r.text.size()));
        w != 0)
        return w;
    procSetsSent_ |= 1u << index;
    return writeText("%%EndResource\r\n");
}

std::int32_t PSLIB::psProcSetName(std::int32_t index, RWCString& name) const
{
    if (index != 0 && index != 1) {
        name = RWCString();
        return badIndex;
    }
    name = RWCString(psres::procSet(index).name);
    return 0;
}

std::int32_t PSLIB::psBeginProcSet(std::int32_t index)
{
    if (index != 0 && index != 1)
        return badIndex;
    if (const std::int32_t r = psWriteProcSetResource(index); r != 0)
        return r;
    if (procSetsBegun_ & (1u << index))
        return 0;
    if (std::cmp_greater_equal(stackDepth_, dictionaryStack_.size()))
        return 0;
    procSetsBegun_ |= 1u << index;
    dictionaryStack_[static_cast<std::size_t>(stackDepth_++)] = index;
    return writeText(std::string(psres::procSet(index).name) + " begin\r\n");
}

std::int32_t PSLIB::psEndDictionary(std::int32_t index)
{
    if (index < 0 || index > 31 || !(procSetsBegun_ & (1u << index)) || stackDepth_ == 0 ||
        dictionaryStack_[static_cast<std::size_t>(stackDepth_ - 1)] != index)
        return 0;
    procSetsBegun_ &= ~(1u << index);
    --stackDepth_;
    return writeText("end\r\n");
}

std::int32_t PSLIB::psWritePageHeader()
{
    ++pageCount_;
    // A page without a size request prints on the default Letter page.
    const auto& size = features_.pageSize.value;
    const bool sized = size[0] > 0 && size[1] > 0;
    boxWidth_ = std::max<std::int32_t>(boxWidth_, sized ? size[0] : 612);
    boxHeight_ = std::max<std::int32_t>(boxHeight_, sized ? size[1] : 792);
    std::string text = "%%Page: " + std::to_string(pageCount_) + " " + std::to_string(pageCount_) + "\r\n";
    text += "%%BeginPageSetup\r\n";
    if (const std::int32_t r = writeText(text); r != 0)
        return r;
    if (featuresPending_)
        psWriteSetPageDevice();
    writeText("gsave\r\n");
    psWriteColorSetup();
    if (negative_)
        writeText("{1 exch sub} settransfer erasepage\r\n");
    return writeText("/MOVE 1 def\r\n%%EndPageSetup\r\n");
}

std::int32_t PSLIB::psWritePageTrailer()
{
    if (const std::int32_t r = psShowPage(); r != 0)
        return r;
    return writeText("grestore\r\n(%%[Page: " + std::to_string(pageCount_) + "]%%) =\r\n%%PageTrailer\r\n");
}

std::int32_t PSLIB::psWriteTrailer(bool ctrlD)
{
    std::string text = "%%Trailer\r\n";
    // The header promised the box at the end: the union of the page boxes.
    text += "%%BoundingBox: 0 0 " + std::to_string(boxWidth_) + " " + std::to_string(boxHeight_) + "\r\n";
    text += "%%DocumentNeededResources:\r\n%%DocumentSuppliedResources:\r\n";
    if (errorHandlerSent_)
        text += resourceLine("%%+ file ", psres::errorHandler());
    for (int i = 0; i < 2; ++i)
        if (procSetsSent_ & (1u << i))
            text += resourceLine("%%+ procset ", psres::procSet(i));
    if (const std::int32_t r = writeText(text); r != 0)
        return r;
    psEndDictionary(1);
    psEndDictionary(0);
    writeText("%%Pages: " + std::to_string(pageCount_) + "\r\n(%%[LastPage]%%) =\r\n%%EOF\r\n");
    if (ctrlD) {
        const std::uint8_t eot = 0x04;
        return psWriteBytes(&eot, 1);
    }
    return 0;
}

std::int32_t PSLIB::psSetTitle(const RWCString& title)
{
    title_ = title;
    return 0;
}

std::int32_t PSLIB::psSetErrorHandler(bool flag)
{
    errorHandler_ = flag;
    languageLevelCheckPending_ = true;
    markFeature();
    return 0;
}

std::int32_t PSLIB::psShowPage()
{
    return psWriteOperatorLine(psToken("AS"));
}

// ---- Page-device features --------------------------------------------------------------------

std::int32_t PSLIB::psSetDeferredMediaSelection(std::int32_t value)
{
    features_.deferredMediaSelection = {true, value};
    markFeature();
    return 0;
}

std::int32_t PSLIB::psSetResolution(std::int16_t x, std::int16_t y)
{
    features_.resolution = {true, {x, y}};
    markFeature();
    return 0;
}

std::int32_t PSLIB::psSetPreRenderingEnhance(std::int16_t value)
{
    features_.preRenderingEnhance = {true, value};
    markFeature();
    return 0;
}

std::int32_t PSLIB::psSetPageSize(std::int16_t width, std::int16_t height)
{
    const bool landscape = orientation_ == 1 || orientation_ == 3;
    std::int16_t first = std::min(width, height);
    std::int16_t second = std::max(width, height);
    if (landscape)
        std::swap(first, second);
    if (features_.pageSize.value == std::array<std::int16_t, 2>{first, second})
        return 0;
    features_.pageSize = {true, {first, second}};
    markFeature();
    return 0;
}

std::int32_t PSLIB::psSetMediaType(const RWCString& name)
{
    features_.mediaType = {true, name};
    markFeature();
    return 0;
}

std::int32_t PSLIB::psSetManualFeed(std::int32_t value)
{
    features_.manualFeed = {true, value};
    markFeature();
    return 0;
}

std::int32_t PSLIB::psSetMediaPosition(std::int16_t position)
{
    features_.mediaPosition.value = position;
    if (position != noMediaPosition && position != anyMediaPosition) {
        features_.mediaPosition.pending = true;
        markFeature();
    }
    return 0;
}

std::int32_t PSLIB::psSetNumCopies(std::int16_t count)
{
    if (count > 0) {
        features_.numCopies = {true, count};
        markFeature();
    }
    return 0;
}

std::int32_t PSLIB::psSetCollate(std::int32_t value)
{
    features_.collate = {true, value};
    markFeature();
    return 0;
}

std::int32_t PSLIB::psSetDuplex(std::int16_t mode)
{
    features_.duplex = {true, mode};
    markFeature();
    return 0;
}

std::int32_t PSLIB::psSetPostRenderingEnhance(std::int16_t value)
{
    features_.postRenderingEnhance = {true, value};
    markFeature();
    return 0;
}

std::int32_t PSLIB::psSetEconoMode(std::int16_t value)
{
    features_.econoMode = {true, value};
    markFeature();
    return 0;
}

std::int32_t PSLIB::psSetExtendedPrintArea(std::int32_t value)
{
    features_.extendedPrintArea = {true, value};
    markFeature();
    return 0;
}

std::int32_t PSLIB::psSetOrientation(std::uint8_t code)
{
    if (code != orientation_) {
        orientation_ = code;
        features_.pageSize.pending = true;
        markFeature();
    }
    return 0;
}

std::int32_t PSLIB::psSetLayoutFiltersDisabled()
{
    layoutFlag_ = true;
    return 0;
}

std::int32_t PSLIB::psSetHalftoneScreen(bool enable)
{
    halftonePending_ = true;
    halftoneEnabled_ = enable;
    return 0;
}

std::int32_t PSLIB::psSetScreenFrequency(std::uint16_t tenths)
{
    screenFrequency_ = tenths;
    return 0;
}

std::int32_t PSLIB::psSetScreenAngle(std::uint16_t tenths)
{
    screenAngle_ = tenths;
    return 0;
}

std::int32_t PSLIB::psSetProcessColorCMYK(bool flag)
{
    processColorCmyk_ = flag;
    return 0;
}

std::int32_t PSLIB::psSetInkSetCode(const RWCString& code)
{
    inkSetCode_ = code;
    inkSetPresent_ = true;
    return 0;
}

std::int32_t PSLIB::psSetSpotColorCode(const RWCString& code)
{
    spotColorCode_ = code;
    spotColorPresent_ = true;
    return 0;
}

std::int32_t PSLIB::psSetColorSetup(const std::array<RWCString, 6>& codes)
{
    colorSetup_ = codes;
    colorSetupPresent_ = true;
    return 0;
}

std::string PSLIB::duplexEntry() const
{
    const bool landscape = orientation_ == 1 || orientation_ == 3;
    switch (features_.duplex.value) {
    case 1:
        if (landscape)
            return "userdict /FieryXJdict known {/Duplex true /Tumble false}{/Duplex true /Tumble true} ifelse";
        return std::string("/Duplex true /Tumble ") + truth(!layoutFlag_);
    case 2:
        if (landscape && !layoutFlag_)
            return "userdict /FieryXJdict known {/Duplex true /Tumble true}{/Duplex true /Tumble false} ifelse";
        return "/Duplex true /Tumble false";
    default:
        return "/Duplex false";
    }
}

std::int32_t PSLIB::psWriteSetPageDevice()
{
    featuresPending_ = false;
    std::string text = "[{\r\n<<";
    auto take = [&text](auto& slot, const std::string& entry) {
        if (!slot.pending)
            return;
        slot.pending = false;
        text += entry;
        text += "\r\n";
    };
    auto pair = [](const std::array<std::int16_t, 2>& v) {
        return std::to_string(v[0]) + " " + std::to_string(v[1]);
    };
    Features& f = features_;
    take(f.deferredMediaSelection, std::string("/DeferredMediaSelection ") + truth(f.deferredMediaSelection.value));
    take(f.resolution, "/HWResolution [" + pair(f.resolution.value) + "]");
    take(f.preRenderingEnhance, std::string("/PreRenderingEnhance ") + truth(f.preRenderingEnhance.value > 1));
    take(f.pageSize, "/PageSize [" + pair(f.pageSize.value) + "] /ImagingBBox null");
    take(f.mediaType, "/MediaType " + (f.mediaType.value.isNull()
                                           ? std::string("null")
                                           : "(" + std::string(f.mediaType.value.view()) + ")"));
    take(f.manualFeed, std::string("/ManualFeed ") + truth(f.manualFeed.value == 1));
    take(f.mediaPosition, "/MediaPosition " + std::to_string(f.mediaPosition.value));
    take(f.numCopies, "/NumCopies " + std::to_string(f.numCopies.value));
    take(f.collate, std::string("/Collate ") + truth(f.collate.value == 1));
    take(f.duplex, duplexEntry());
    take(f.postRenderingEnhance, std::string("/PostRenderingEnhance ") + truth(f.postRenderingEnhance.value != 0));
    take(f.econoMode, std::string("/EconoMode ") + truth(f.econoMode.value == 1));
    take(f.extendedPrintArea, std::string("/ExtendedPrintArea ") + truth(f.extendedPrintArea.value == 1));
    text += ">> setpagedevice\r\n} stopped cleartomark\r\n";
    return writeText(text);
}

std::int32_t PSLIB::psWriteHalftoneSetup()
{
    if (!halftonePending_ || !halftoneEnabled_)
        return 0;
    halftonePending_ = false;
    std::string text = "[{\r\n<</PostRenderingEnhance false\r\n"
                       "/Install\r\n{\r\n"
                       "/DefaultColorRendering600 /ColorRendering findresource setcolorrendering\r\n"
                       "/DefaultHalftone600 /Halftone findresource sethalftone\r\n"
                       "{} settransfer false setstrokeadjust\r\n}\r\n"
                       ">> setpagedevice\r\n} stopped cleartomark\r\n";
    text += std::to_string(screenFrequency_ / 10) + "." + std::to_string(screenFrequency_ % 10) + " " +
            std::to_string(screenAngle_ / 10) + "." + std::to_string(screenAngle_ % 10) + " ";
    text += "currentscreen exch pop exch pop setscreen\r\n";
    return writeText(text);
}

std::int32_t PSLIB::psWriteProcessColorModel()
{
    return writeText(processColorCmyk_ ? "<</ProcessColorModel /DeviceCMYK>> setpagedevice\r\n"
                                       : "<</ProcessColorModel /DeviceGray>> setpagedevice\r\n");
}

std::int32_t PSLIB::psWriteInkSetCode()
{
    if (!inkSetPresent_)
        return 0;
    return writeText(std::string(inkSetCode_.view()) + "\r\n");
}

std::int32_t PSLIB::psWriteSpotColorCode()
{
    if (!spotColorPresent_)
        return 0;
    return writeText(std::string(spotColorCode_.view()) + "\r\n");
}

std::int32_t PSLIB::psWriteColorSetup()
{
    if (!colorSetupPresent_)
        return 0;
    for (std::size_t kind = 0; kind < 3; ++kind) {
        const std::string text = std::string(colorSetup_[2 * kind].view()) + "\r\n" +
                                 std::string(colorSetup_[2 * kind + 1].view()) + "\r\n";
        if (const std::int32_t r = writeText(text); r != 0)
            return r;
    }
    return 0;
}
