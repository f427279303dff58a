/*
 * Adds to the shared document command only a class identity, a version word in the stored form and
 * the dispatch to the peripheral's end-of-document visit. Names, state and channel are all handled
 * by GDocumentCommand, whose save, restore and compare run as part of the ones here.
 */
#include "GDocumentEnd.h"

#include "GPeripheral.h"
#include "GStoredFields.h"

GOBJECT_DEFINE(GDocumentEnd)

GDocumentEnd::GDocumentEnd() = default;

GDocumentEnd::GDocumentEnd(const std::uint32_t& key) : GDocumentCommand(key) {}

GDocumentEnd::GDocumentEnd(const RWWString& documentName, const RWWString& outputName,
                           const std::uint32_t& key)
    : GDocumentCommand(documentName, outputName, key)
{
}

GDocumentEnd::GDocumentEnd(const RWWString& documentName, const RWWString& outputName, GObject* state,
                           const std::uint32_t& key)
    : GDocumentCommand(documentName, outputName, state, key)
{
}

GDocumentEnd::GDocumentEnd(const GDocumentEnd& other) = default;

GDocumentEnd& GDocumentEnd::operator=(const GDocumentEnd& other)
{
    GDocumentCommand::operator=(other);
    return *this;
}

GDocumentEnd::~GDocumentEnd() = default;

std::uint32_t GDocumentEnd::binaryStoreSize() const
{
    // The 4 bytes are the version word that saveParts appends.
    return GDocumentCommand::binaryStoreSize() + 4;
}

template <typename Out> void GDocumentEnd::saveParts(Out& out) const
{
    GDocumentCommand::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GDocumentEnd::restoreParts(In& in)
{
    // The base part has to be read first, in the order saveParts wrote it. No field follows the
    // version word, so the result of its check needs no branch here.
    GDocumentCommand::restoreGuts(in);
    (void)acceptVersion(in, version(), OnFailedRead::refuse);
}

GSTORED_FORM_DEFINE(GDocumentEnd)

int GDocumentEnd::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    // The class id is compared because the base comparison accepts any document command with equal
    // parts. Null gives 0 before isA is called on it.
    return other && other->isA() == isA() && GDocumentCommand::equalTo(other) ? 1 : 0;
}

std::int16_t GDocumentEnd::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitDocumentEnd(this) : 0;
}
