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
    return GDocumentCommand::binaryStoreSize() + 4;
}

void GDocumentEnd::saveGuts(RWvostream& s) const
{
    GDocumentCommand::saveGuts(s);
    gstored::put(s, version());
}

void GDocumentEnd::saveGuts(RWFile& f) const
{
    GDocumentCommand::saveGuts(f);
    gstored::put(f, version());
}

void GDocumentEnd::restoreGuts(RWvistream& s)
{
    GDocumentCommand::restoreGuts(s);
    (void)acceptVersion(s, version(), OnFailedRead::refuse);
}

void GDocumentEnd::restoreGuts(RWFile& f)
{
    GDocumentCommand::restoreGuts(f);
    (void)acceptVersion(f, version(), OnFailedRead::refuse);
}

int GDocumentEnd::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    return other && other->isA() == isA() && GDocumentCommand::equalTo(other) ? 1 : 0;
}

std::int16_t GDocumentEnd::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitDocumentEnd(this) : 0;
}
