/*
 * Carries one header id to the back-end, which receives it through accept. The id is stored after
 * the command part and a version word, and restoring reads the three in that same order, so a
 * change to one template needs the matching change in the other and in the size.
 */
#include "GDownloadHeaderCommand.h"

#include "GPeripheral.h"
#include "GStoredFields.h"

GOBJECT_DEFINE(GDownloadHeaderCommand)

GDownloadHeaderCommand::GDownloadHeaderCommand() = default;

GDownloadHeaderCommand::GDownloadHeaderCommand(std::int32_t headerId, const std::uint32_t& key)
    : GCommand(key), headerId_(headerId)
{
}

GDownloadHeaderCommand::GDownloadHeaderCommand(const GDownloadHeaderCommand& other) = default;

GDownloadHeaderCommand& GDownloadHeaderCommand::operator=(const GDownloadHeaderCommand& other)
{
    if (this != &other) {
        GCommand::operator=(other);
        headerId_ = other.headerId_;
    }
    return *this;
}

GDownloadHeaderCommand::~GDownloadHeaderCommand() = default;

std::uint32_t GDownloadHeaderCommand::binaryStoreSize() const
{
    // Four bytes of version and four of header id, as saveParts writes them.
    return GCommand::binaryStoreSize() + 8;
}

template <typename Out> void GDownloadHeaderCommand::saveParts(Out& out) const
{
    GCommand::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, headerId_);
}

template <typename In> void GDownloadHeaderCommand::restoreParts(In& in)
{
    GCommand::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // The local keeps the old id in place when the read fails.
    std::int32_t id = 0;
    if (gstored::get(in, id))
        headerId_ = id;
}

GSTORED_FORM_DEFINE(GDownloadHeaderCommand)

int GDownloadHeaderCommand::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = dynamic_cast<const GDownloadHeaderCommand*>(other);
    // The null test comes first, since a failed cast also covers a null argument.
    return o && other->isA() == isA() && o->headerId_ == headerId_ && GCommand::equalTo(other) ? 1 : 0;
}

std::int16_t GDownloadHeaderCommand::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitDownloadHeaderCommand(this) : 0;
}
