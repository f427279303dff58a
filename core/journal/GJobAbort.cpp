/*
 * Tells the visiting peripheral that the job is aborted, carrying nothing beyond the command part.
 * Its stored form adds just a version word, and since no field follows it, restoring has nothing
 * to skip when the version is refused.
 */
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

template <typename Out> void GJobAbort::saveParts(Out& out) const
{
    GCommand::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GJobAbort::restoreParts(In& in)
{
    GCommand::restoreGuts(in);
    (void)acceptVersion(in, version(), OnFailedRead::refuse);
}

GSTORED_FORM_DEFINE(GJobAbort)

int GJobAbort::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    // No cast is needed: with no fields here, matching class ids and command parts settle it.
    return other && other->isA() == isA() && GCommand::equalTo(other) ? 1 : 0;
}

std::int16_t GJobAbort::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitJobAbort(this) : 0;
}
