/*
 * Defines the page-start command, the counterpart of GPageEnd with the same stored layout but its
 * own class id and visit. The page state itself is created, keyed and stored by the base classes,
 * so only the version word is handled here.
 */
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

template <typename Out> void GPageStart::saveParts(Out& out) const
{
    GPageCommand::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GPageStart::restoreParts(In& in)
{
    // Reads the page-command part, with its own version word, before this class's word, mirroring
    // saveParts.
    GPageCommand::restoreGuts(in);
    (void)acceptVersion(in, version(), OnFailedRead::refuse);
}

GSTORED_FORM_DEFINE(GPageStart)

int GPageStart::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    // Equal page states are not enough: the class ids must match, so a page start never equals a
    // page end.
    return other && other->isA() == isA() && GPageCommand::equalTo(other) ? 1 : 0;
}

std::int16_t GPageStart::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitPageStart(this) : 0;
}
