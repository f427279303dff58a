#include "GPageEnd.h"

#include "GPeripheral.h"
#include "GStoredFields.h"

GOBJECT_DEFINE(GPageEnd)

GPageEnd::GPageEnd() = default;

GPageEnd::GPageEnd(const std::uint32_t& key) : GPageCommand(key) {}

GPageEnd::GPageEnd(GObject* state, const std::uint32_t& key) : GPageCommand(state, key) {}

GPageEnd::GPageEnd(const GPageEnd& other) = default;

GPageEnd& GPageEnd::operator=(const GPageEnd& other)
{
    GPageCommand::operator=(other);
    return *this;
}

GPageEnd::~GPageEnd() = default;

std::uint32_t GPageEnd::binaryStoreSize() const
{
    return GPageCommand::binaryStoreSize() + 4;
}

void GPageEnd::saveGuts(RWvostream& s) const
{
    GPageCommand::saveGuts(s);
    gstored::put(s, version());
}

void GPageEnd::saveGuts(RWFile& f) const
{
    GPageCommand::saveGuts(f);
    gstored::put(f, version());
}

void GPageEnd::restoreGuts(RWvistream& s)
{
    GPageCommand::restoreGuts(s);
    (void)acceptVersion(s, version(), OnFailedRead::refuse);
}

void GPageEnd::restoreGuts(RWFile& f)
{
    GPageCommand::restoreGuts(f);
    (void)acceptVersion(f, version(), OnFailedRead::refuse);
}

int GPageEnd::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    return other && other->isA() == isA() && GPageCommand::equalTo(other) ? 1 : 0;
}

std::int16_t GPageEnd::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitPageEnd(this) : 0;
}
