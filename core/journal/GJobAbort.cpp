#include "GJobAbort.h"

#include "GPeripheral.h"
#include "GStoredFields.h"

GOBJECT_DEFINE(GJobAbort)

GJobAbort::GJobAbort() = default;

GJobAbort::GJobAbort(const std::uint32_t& key) : GCommand(key) {}

GJobAbort::GJobAbort(const GJobAbort& other) = default;

GJobAbort& GJobAbort::operator=(const GJobAbort& other)
{
    GCommand::operator=(other);
    return *this;
}

GJobAbort::~GJobAbort() = default;

std::uint32_t GJobAbort::binaryStoreSize() const
{
    return GCommand::binaryStoreSize() + 4;
}

void GJobAbort::saveGuts(RWvostream& s) const
{
    GCommand::saveGuts(s);
    gstored::put(s, version());
}

void GJobAbort::saveGuts(RWFile& f) const
{
    GCommand::saveGuts(f);
    gstored::put(f, version());
}

void GJobAbort::restoreGuts(RWvistream& s)
{
    GCommand::restoreGuts(s);
    (void)acceptVersion(s, version(), OnFailedRead::refuse);
}

void GJobAbort::restoreGuts(RWFile& f)
{
    GCommand::restoreGuts(f);
    (void)acceptVersion(f, version(), OnFailedRead::refuse);
}

int GJobAbort::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    return other && other->isA() == isA() && GCommand::equalTo(other) ? 1 : 0;
}

std::int16_t GJobAbort::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitJobAbort(this) : 0;
}
