/*
 * Defines the page-end command, which adds a version word and its own visit to the page-command
 * part. Stored records nest from the base outwards: command part, page-command version, then this
 * class's version.
 */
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
    // Counts this class's own u32; the page-command part has already counted its version word
    // separately.
    return GPageCommand::binaryStoreSize() + 4;
}

template <typename Out> void GPageEnd::saveParts(Out& out) const
{
    GPageCommand::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GPageEnd::restoreParts(In& in)
{
    GPageCommand::restoreGuts(in);
    (void)acceptVersion(in, version(), OnFailedRead::refuse);
}

GSTORED_FORM_DEFINE(GPageEnd)

int GPageEnd::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    return other && other->isA() == isA() && GPageCommand::equalTo(other) ? 1 : 0;
}

std::int16_t GPageEnd::accept(GPeripheral* peripheral)
{
    // Without a peripheral the answer is 0, the same value GNullCommand gives.
    return peripheral ? peripheral->visitPageEnd(this) : 0;
}
