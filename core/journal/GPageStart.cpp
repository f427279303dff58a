#include "GPageStart.h"

#include "GPeripheral.h"
#include "GStoredFields.h"

GOBJECT_DEFINE(GPageStart)

GPageStart::GPageStart() = default;

GPageStart::GPageStart(const std::uint32_t& key) : GPageCommand(key) {}

GPageStart::GPageStart(GObject* state, const std::uint32_t& key) : GPageCommand(state, key) {}

GPageStart::GPageStart(const GPageStart& other) = default;

GPageStart& GPageStart::operator=(const GPageStart& other)
{
    GPageCommand::operator=(other);
    return *this;
}

GPageStart::~GPageStart() = default;

std::uint32_t GPageStart::binaryStoreSize() const
{
    return GPageCommand::binaryStoreSize() + 4;
}

void GPageStart::saveGuts(RWvostream& s) const
{
    GPageCommand::saveGuts(s);
    gstored::put(s, version());
}

void GPageStart::saveGuts(RWFile& f) const
{
    GPageCommand::saveGuts(f);
    gstored::put(f, version());
}

void GPageStart::restoreGuts(RWvistream& s)
{
    GPageCommand::restoreGuts(s);
    (void)acceptVersion(s, version(), OnFailedRead::refuse);
}

void GPageStart::restoreGuts(RWFile& f)
{
    GPageCommand::restoreGuts(f);
    (void)acceptVersion(f, version(), OnFailedRead::refuse);
}

int GPageStart::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    return other && other->isA() == isA() && GPageCommand::equalTo(other) ? 1 : 0;
}

std::int16_t GPageStart::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitPageStart(this) : 0;
}
