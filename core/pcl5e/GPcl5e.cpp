#include "GPcl5e.h"

#include "GCommand.h"
#include "GPeripheral.h"
#include "GStateSharing.h"
#include "GStoredFields.h"

#include <string_view>

GOBJECT_DEFINE(GPcl5e)

GPcl5e::GPcl5e() : GPrinterLanguage() {}

GPcl5e::GPcl5e(const RWCString& name, GState* defaultState, GConfiguration* configuration,
               const std::uint32_t& key, const std::uint32_t& addOnListKey, std::int32_t proxyKind,
               std::int32_t proxyMode)
    : GPrinterLanguage(name, defaultState, configuration, key, addOnListKey, proxyKind, proxyMode)
{
}

GPcl5e::GPcl5e(const GPcl5e& other) : GPrinterLanguage(other)
{
    copyFields(other);
}

GPcl5e& GPcl5e::operator=(const GPcl5e& other)
{
    if (this == &other || equalTo(&other))
        return *this;
    GPrinterLanguage::operator=(other);
    copyFields(other);
    return *this;
}

GPcl5e::~GPcl5e() = default;

void GPcl5e::copyFields(const GPcl5e& other) noexcept
{
    currentPatternId_ = other.currentPatternId_;
    outputError_ = other.outputError_;
    outputUsable_ = other.outputUsable_;
    xResolution_ = other.xResolution_;
    yResolution_ = other.yResolution_;
    colorMode_ = other.colorMode_;
    colorCapability_ = other.colorCapability_;
}

// ---- Collectable protocol ---------------------------------------------------------

std::uint32_t GPcl5e::binaryStoreSize() const
{
    return GPrinterLanguage::binaryStoreSize() + 24;
}

template <typename Out> void GPcl5e::saveParts(Out& out) const
{
    GPrinterLanguage::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, currentPatternId_);
    gstored::put(out, outputError_);
    gstored::put(out, outputUsable_);
    gstored::put(out, xResolution_);
    gstored::put(out, yResolution_);
    gstored::put(out, colorMode_);
    gstored::put(out, colorCapability_);
}

void GPcl5e::saveGuts(RWvostream& s) const
{
    saveParts(s);
}

void GPcl5e::saveGuts(RWFile& f) const
{
    saveParts(f);
}

template <typename In> void GPcl5e::restoreParts(In& in)
{
    GPrinterLanguage::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    std::int16_t currentPatternId = 0;
    std::uint16_t outputError = 0;
    std::int32_t outputUsable = 0;
    std::uint16_t xResolution = 0;
    std::uint16_t yResolution = 0;
    std::int32_t colorMode = 0;
    std::int32_t colorCapability = 0;
    if (!gstored::get(in, currentPatternId) || !gstored::get(in, outputError) ||
        !gstored::get(in, outputUsable) || !gstored::get(in, xResolution) || !gstored::get(in, yResolution) ||
        !gstored::get(in, colorMode) || !gstored::get(in, colorCapability))
        return;
    currentPatternId_ = currentPatternId;
    outputError_ = outputError;
    outputUsable_ = outputUsable;
    xResolution_ = xResolution;
    yResolution_ = yResolution;
    colorMode_ = colorMode;
    colorCapability_ = colorCapability;
}

void GPcl5e::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GPcl5e::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

int GPcl5e::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!GPrinterLanguage::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GPcl5e*>(other);
    return o && o->currentPatternId_ == currentPatternId_ && o->colorMode_ == colorMode_ &&
                   o->colorCapability_ == colorCapability_
               ? 1
               : 0;
}

// ---- Peripheral ----------------------------------------------------------------------

std::int16_t GPcl5e::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitPcl5e(this) : 0;
}

GCommand* GPcl5e::process(GCommand* command)
{
    return processAsBackEnd(command);
}

void GPcl5e::configurationChanged(GPeripheral*)
{
    rebuildConfigurationView();
    GStateSharing::shareMergedStates(*this);
}

// ---- Printer-language operations -----------------------------------------------------

void GPcl5e::removeFont(const RWCString&) {}

void GPcl5e::setPenPattern(GRasterPaint*) {}

void GPcl5e::setPenColor(GColorPaint*) {}

void GPcl5e::setBrushPattern(GRasterPaint*) {}

void GPcl5e::setBrushColor(GColorPaint*) {}

std::int32_t GPcl5e::acceptsFontSelection(const RWCString& text)
{
    return std::string_view(text.data(), text.length()).find("\x1b") != std::string_view::npos ? 1 : 0;
}
