/*
 * Defines a document command that adds to GDocumentCommand only a version word, a class-exact
 * comparison and its own visit. Saving and restoring both run the document part first and the
 * version word second, so binaryStoreSize, saveParts and restoreParts have to change together. A
 * peripheral gets the command through accept, which returns the visit's result, or 0 without a
 * peripheral.
 */
#include "GManualDuplexFirstHalf.h"

#include "GPeripheral.h"
#include "GStoredFields.h"

GOBJECT_DEFINE(GManualDuplexFirstHalf)

GManualDuplexFirstHalf::GManualDuplexFirstHalf() = default;

GManualDuplexFirstHalf::GManualDuplexFirstHalf(const std::uint32_t& key) : GDocumentCommand(key) {}

GManualDuplexFirstHalf::GManualDuplexFirstHalf(const RWWString& documentName, const RWWString& outputName,
                                               const std::uint32_t& key)
    : GDocumentCommand(documentName, outputName, key)
{
}

GManualDuplexFirstHalf::GManualDuplexFirstHalf(const RWWString& documentName, const RWWString& outputName,
                                               GObject* state, const std::uint32_t& key)
    : GDocumentCommand(documentName, outputName, state, key)
{
}

GManualDuplexFirstHalf::GManualDuplexFirstHalf(const GManualDuplexFirstHalf& other) = default;

GManualDuplexFirstHalf& GManualDuplexFirstHalf::operator=(const GManualDuplexFirstHalf& other)
{
    GDocumentCommand::operator=(other);
    return *this;
}

GManualDuplexFirstHalf::~GManualDuplexFirstHalf() = default;

std::uint32_t GManualDuplexFirstHalf::binaryStoreSize() const
{
    // The 4 bytes are the u32 that saveParts puts after the document part.
    return GDocumentCommand::binaryStoreSize() + 4;
}

template <typename Out> void GManualDuplexFirstHalf::saveParts(Out& out) const
{
    GDocumentCommand::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GManualDuplexFirstHalf::restoreParts(In& in)
{
    GDocumentCommand::restoreGuts(in);
    (void)acceptVersion(in, version(), OnFailedRead::refuse);
}

GSTORED_FORM_DEFINE(GManualDuplexFirstHalf)

int GManualDuplexFirstHalf::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    // Null gives 0, and a command of another class is unequal even when its document part matches.
    return other && other->isA() == isA() && GDocumentCommand::equalTo(other) ? 1 : 0;
}

std::int16_t GManualDuplexFirstHalf::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitManualDuplexFirstHalf(this) : 0;
}
