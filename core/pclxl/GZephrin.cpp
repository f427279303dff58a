#include "GZephrin.h"

#include "GCommand.h"
#include "GPeripheral.h"
#include "GStateSharing.h"
#include "GStoredFields.h"

#include <string_view>

#include <array>

GOBJECT_DEFINE(GZephrin)

namespace {

constexpr std::array<std::int16_t, 16> ropTable = {204, 1,   2,   3,   84,  221, 86,  87,
                                                   168, 169, 170, 171, 252, 253, 252, 51};

} // namespace

GZephrin::GZephrin() : GPrinterLanguage() {}

GZephrin::GZephrin(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                   const std::uint32_t& key, const std::uint32_t& addOnListKey, std::int32_t proxyKind,
                   std::int32_t proxyMode)
    : GPrinterLanguage(name, defaultState, configuration, key, addOnListKey, proxyKind, proxyMode)
{
}

GZephrin::GZephrin(const GZephrin& other) : GPrinterLanguage(other)
{
    copyFields(other);
}

GZephrin& GZephrin::operator=(const GZephrin& other)
{
    if (this == &other || equalTo(&other))
        return *this;
    GPrinterLanguage::operator=(other);
    copyFields(other);
    return *this;
}

GZephrin::~GZephrin() = default;

void GZephrin::copyFields(const GZephrin& other) noexcept
{
    storedWord_ = other.storedWord_;
    pendingResult_ = other.pendingResult_;
    outputEnabled_ = other.outputEnabled_;
    xResolution_ = other.xResolution_;
    yResolution_ = other.yResolution_;
    colorOutput_ = other.colorOutput_;
}

// ---- Collectable protocol ---------------------------------------------------------

std::uint32_t GZephrin::binaryStoreSize() const
{
    return GPrinterLanguage::binaryStoreSize() + 20;
}

template <typename Out> void GZephrin::saveParts(Out& out) const
{
    GPrinterLanguage::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, storedWord_);
    gstored::put(out, pendingResult_);
    gstored::put(out, outputEnabled_);
    gstored::put(out, xResolution_);
    gstored::put(out, yResolution_);
    gstored::put(out, colorOutput_);
}

void GZephrin::saveGuts(RWvostream& s) const
{
    saveParts(s);
}

void GZephrin::saveGuts(RWFile& f) const
{
    saveParts(f);
}

template <typename In> void GZephrin::restoreParts(In& in)
{
    GPrinterLanguage::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    std::int16_t storedWord = 0;
    std::uint16_t pendingResult = 0;
    std::int32_t outputEnabled = 0;
    std::uint16_t xResolution = 0;
    std::uint16_t yResolution = 0;
    std::int32_t colorOutput = 0;
    if (!gstored::get(in, storedWord) || !gstored::get(in, pendingResult) ||
        !gstored::get(in, outputEnabled) || !gstored::get(in, xResolution) ||
        !gstored::get(in, yResolution) || !gstored::get(in, colorOutput))
        return;
    storedWord_ = storedWord;
    pendingResult_ = pendingResult;
    outputEnabled_ = outputEnabled;
    xResolution_ = xResolution;
    yResolution_ = yResolution;
    colorOutput_ = colorOutput;
}

void GZephrin::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GZephrin::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

int GZephrin::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!GPrinterLanguage::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GZephrin*>(other);
    return o && o->storedWord_ == storedWord_ && o->colorOutput_ == colorOutput_ ? 1 : 0;
}

// ---- Peripheral ----------------------------------------------------------------------

std::int16_t GZephrin::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitZephrin(this) : 0;
}

GCommand* GZephrin::process(GCommand* command)
{
    return processAsBackEnd(command);
}

void GZephrin::configurationChanged(GPeripheral*)
{
    rebuildConfigurationView();
    GStateSharing::shareMergedStates(*this);
}

// ---- Printer-language operations -----------------------------------------------------

void GZephrin::removeFont(const RWCString&) {}

void GZephrin::setPenPattern(GRasterPaint*) {}

void GZephrin::setPenColor(GColorPaint*) {}

void GZephrin::setBrushPattern(GRasterPaint*) {}

void GZephrin::setBrushColor(GColorPaint*) {}

std::int16_t GZephrin::ropFromMixMode(std::int16_t mixMode)
{
    return ropTable[static_cast<std::uint32_t>(mixMode - 1) & 15u];
}

std::int32_t GZephrin::acceptsFontSelection(const RWCString& text)
{
    return std::string_view(text.data(), text.length()).find("!") != std::string_view::npos ? 1 : 0;
}
