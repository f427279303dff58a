/*
 * Stores, restores and compares a command that adds no data to its graphic state. Its constructors
 * are protected, so it exists only as the base of a concrete boundary class.
 */
#include "GScanLineBoundary.h"

#include "GStoredFields.h"

GScanLineBoundary::GScanLineBoundary() noexcept = default;

GScanLineBoundary::GScanLineBoundary(GObject* state, const std::uint32_t& key) noexcept : GGraphic(state, key)
{
}

GScanLineBoundary::GScanLineBoundary(const GScanLineBoundary& other) noexcept = default;

GScanLineBoundary& GScanLineBoundary::operator=(const GScanLineBoundary& other) noexcept
{
    GGraphic::operator=(other);
    return *this;
}

GScanLineBoundary::~GScanLineBoundary() = default;

std::uint32_t GScanLineBoundary::binaryStoreSize() const
{
    return GGraphic::binaryStoreSize() + 4;
}

template <typename Out> void GScanLineBoundary::saveParts(Out& out) const
{
    GGraphic::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GScanLineBoundary::restoreParts(In& in)
{
    GGraphic::restoreGuts(in);
    if (restoreRefused())
        return;
    // Read even though the value is unused, so that the input moves past the word to whatever
    // follows.
    std::uint32_t ignored = 0;
    (void)gstored::get(in, ignored);
}

GSTORED_FORM_DEFINE(GScanLineBoundary)

int GScanLineBoundary::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    // The class id keeps different boundary classes unequal even when their graphic states match.
    return other && other->isA() == isA() && GGraphic::equalTo(other) ? 1 : 0;
}
