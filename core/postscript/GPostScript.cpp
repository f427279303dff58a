#include "GPostScript.h"

#include "GCommand.h"
#include "GPeripheral.h"
#include "GStateSharing.h"
#include "GStoredFields.h"

GOBJECT_DEFINE(GPostScript)

GPostScript::GPostScript() : GPrinterLanguage() {}

GPostScript::GPostScript(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                         const std::uint32_t& key, const std::uint32_t& addOnListKey, std::int32_t proxyKind,
                         std::int32_t proxyMode)
    : GPrinterLanguage(name, defaultState, configuration, key, addOnListKey, proxyKind, proxyMode)
{
}

GPostScript::GPostScript(const GPostScript& other) : GPrinterLanguage(other)
{
    copyFields(other);
}

GPostScript& GPostScript::operator=(const GPostScript& other)
{
    if (this == &other || equalTo(&other))
        return *this;
    GPrinterLanguage::operator=(other);
    copyFields(other);
    return *this;
}

GPostScript::~GPostScript() = default;

void GPostScript::copyFields(const GPostScript& other) noexcept
{
    storedWord_ = other.storedWord_;
    pendingWriteError_ = other.pendingWriteError_;
    outputEnabled_ = other.outputEnabled_;
    xResolution_ = other.xResolution_;
    yResolution_ = other.yResolution_;
    colorOutput_ = other.colorOutput_;
}

// ---- Collectable protocol ---------------------------------------------------------

std::uint32_t GPostScript::binaryStoreSize() const
{
    return GPrinterLanguage::binaryStoreSize() + 20;
}

template <typename Out> void GPostScript::saveParts(Out& out) const
{
    GPrinterLanguage::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, storedWord_);
    gstored::put(out, pendingWriteError_);
    gstored::put(out, outputEnabled_);
    gstored::put(out, xResolution_);
    gstored::put(out, yResolution_);
    gstored::put(out, colorOutput_);
}

void GPostScript::saveGuts(RWvostream& s) const
{
    saveParts(s);
}

void GPostScript::saveGuts(RWFile& f) const
{
    saveParts(f);
}

template <typename In> void GPostScript::restoreParts(In& in)
{
    GPrinterLanguage::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    std::int16_t storedWord = 0;
    std::uint16_t pendingWriteError = 0;
    std::int32_t outputEnabled = 0;
    std::uint16_t xResolution = 0;
    std::uint16_t yResolution = 0;
    std::int32_t colorOutput = 0;
    if (!gstored::get(in, storedWord) || !gstored::get(in, pendingWriteError) ||
        !gstored::get(in, outputEnabled) || !gstored::get(in, xResolution) ||
        !gstored::get(in, yResolution) || !gstored::get(in, colorOutput))
        return;
    storedWord_ = storedWord;
    pendingWriteError_ = pendingWriteError;
    outputEnabled_ = outputEnabled;
    xResolution_ = xResolution;
    yResolution_ = yResolution;
    colorOutput_ = colorOutput;
}

void GPostScript::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GPostScript::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

int GPostScript::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!GPrinterLanguage::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GPostScript*>(other);
    return o && o->storedWord_ == storedWord_ && o->colorOutput_ == colorOutput_ ? 1 : 0;
}

// ---- Peripheral ----------------------------------------------------------------------

std::int16_t GPostScript::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitPostScript(this) : 0;
}

GCommand* GPostScript::process(GCommand* command)
{
    return processAsBackEnd(command);
}

void GPostScript::configurationChanged(GPeripheral*)
{
    rebuildConfigurationView();
    GStateSharing::shareMergedStates(*this);
}

// ---- Printer-language operations -----------------------------------------------------

void GPostScript::removeFont(const RWCString&) {}

void GPostScript::setPenPattern(GRasterPaint*) {}

void GPostScript::setPenColor(GColorPaint*) {}

void GPostScript::setBrushPattern(GRasterPaint*) {}

void GPostScript::setBrushColor(GColorPaint*) {}
