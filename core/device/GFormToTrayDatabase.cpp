/*
 * Keeps the loaded form and media type of input trays in an ordered list and answers its queries
 * through findFirst, which returns the earliest match or null; the value lookups turn null into a
 * default. assign goes through removeTray before it appends, which keeps a tray to one
 * association. Restoring reads the list back and then removes children of other classes.
 */
#include "GFormToTrayDatabase.h"

#include "GCountedPtr.h"
#include "GFormToTrayAssociation.h"
#include "GStoredFields.h"

#include <vector>

GOBJECT_DEFINE(GFormToTrayDatabase)

GFormToTrayDatabase::GFormToTrayDatabase() = default;

GFormToTrayDatabase::GFormToTrayDatabase(const std::uint32_t& key) : GAttribute(key) {}

GFormToTrayDatabase::GFormToTrayDatabase(const GFormToTrayDatabase& other) = default;

GFormToTrayDatabase::~GFormToTrayDatabase() = default;

// The list is walked by a count taken at the start, so the match must not add or remove entries.
template <typename Match> GFormToTrayAssociation* GFormToTrayDatabase::findFirst(Match match) const
{
    for (int i = 0, n = associations_.entries(); i < n; ++i) {
        // Anything else than an association is skipped like an empty slot.
        auto* a = dynamic_cast<GFormToTrayAssociation*>(associations_.at(static_cast<std::uint32_t>(i)));
        if (a && match(*a))
            return a;
    }
    return nullptr;
}

GFormToTrayAssociation* GFormToTrayDatabase::findByTray(std::int16_t tray) const
{
    return findFirst([tray](const GFormToTrayAssociation& a) { return a.tray() == tray; });
}

GFormToTrayAssociation* GFormToTrayDatabase::findByForm(std::int16_t form) const
{
    return findFirst([form](const GFormToTrayAssociation& a) { return a.form() == form; });
}

GFormToTrayAssociation* GFormToTrayDatabase::findByMediaType(std::int16_t mediaType) const
{
    return findFirst([mediaType](const GFormToTrayAssociation& a) { return a.mediaType() == mediaType; });
}

void GFormToTrayDatabase::assign(std::int16_t tray, std::int16_t form, std::int16_t mediaType)
{
    // Removing first also moves the tray to the end of the order. With trays 1 and 2 both on form
    // 9, reassigning tray 1 to form 9 makes mediaTypeForForm(9) answer for tray 2 from then on.
    removeTray(tray);
    associations_.append(new GFormToTrayAssociation(tray, form, mediaType));
}

std::int32_t GFormToTrayDatabase::removeTray(std::int16_t tray)
{
    std::int32_t removed = 0;
    // Repeats because a restored list is not checked for two associations of one tray; each round
    // searches from the start again.
    while (GFormToTrayAssociation* a = findByTray(tray)) {
        delete associations_.remove(a);
        removed = 1;
    }
    return removed;
}

// The tray ends up with an association, so hasTray gives 1, while hasAssignments does not count
// it.
void GFormToTrayDatabase::resetTray(std::int16_t tray)
{
    assign(tray, defaultForm_, defaultMediaType_);
}

void GFormToTrayDatabase::clear()
{
    associations_.clear();
}

std::int32_t GFormToTrayDatabase::hasTray(std::int16_t tray) const
{
    return findByTray(tray) ? 1 : 0;
}

// A stored default and a missing association give the same answer; hasTray tells them apart.
std::int16_t GFormToTrayDatabase::formForTray(std::int16_t tray) const
{
    const GFormToTrayAssociation* a = findByTray(tray);
    return a ? a->form() : defaultForm_;
}

std::int16_t GFormToTrayDatabase::mediaTypeForTray(std::int16_t tray) const
{
    const GFormToTrayAssociation* a = findByTray(tray);
    return a ? a->mediaType() : defaultMediaType_;
}

std::int16_t GFormToTrayDatabase::mediaTypeForForm(std::int16_t form) const
{
    const GFormToTrayAssociation* a = findByForm(form);
    return a ? a->mediaType() : defaultMediaType_;
}

std::int16_t GFormToTrayDatabase::formForMediaType(std::int16_t mediaType) const
{
    const GFormToTrayAssociation* a = findByMediaType(mediaType);
    return a ? a->form() : defaultForm_;
}

std::int16_t GFormToTrayDatabase::firstAssignedForm() const
{
    const std::int16_t none = defaultForm_;
    // Reset trays are passed over: forms 0, 0, 9 in list order give 9.
    const GFormToTrayAssociation* a =
        findFirst([none](const GFormToTrayAssociation& x) { return x.form() != none; });
    return a ? a->form() : defaultForm_;
}

std::int16_t GFormToTrayDatabase::firstAssignedMediaType() const
{
    const std::int16_t none = defaultMediaType_;
    const GFormToTrayAssociation* a =
        findFirst([none](const GFormToTrayAssociation& x) { return x.mediaType() != none; });
    return a ? a->mediaType() : defaultMediaType_;
}

// After resetTray this is true for the default form 0 as well, since the association exists.
bool GFormToTrayDatabase::isFormAssigned(std::int16_t form) const
{
    return findByForm(form) != nullptr;
}

bool GFormToTrayDatabase::isMediaTypeAssigned(std::int16_t mediaType) const
{
    return findByMediaType(mediaType) != nullptr;
}

bool GFormToTrayDatabase::isFormAndTypeAssigned(std::int16_t form, std::int16_t mediaType) const
{
    // Both ids must meet in one association: with (9, 11913) and (1, 5) in the list, the pair (9,
    // 5) is false although each id is assigned.
    return findFirst([form, mediaType](const GFormToTrayAssociation& a) {
               return a.form() == form && a.mediaType() == mediaType;
           }) != nullptr;
}

bool GFormToTrayDatabase::hasAssignments() const
{
    const std::int16_t form = defaultForm_;
    const std::int16_t mediaType = defaultMediaType_;
    return findFirst([form, mediaType](const GFormToTrayAssociation& a) {
               return a.form() != form || a.mediaType() != mediaType;
           }) != nullptr;
}

void GFormToTrayDatabase::clearEmbeddedSerials()
{
    associations_.clearSerials();
}

void GFormToTrayDatabase::dropNonAssociations()
{
    // The counted pointers keep the associations alive while clear empties the composite.
    std::vector<GCountedPtr> kept;
    const int count = associations_.entries();
    for (int i = 0; i < count; ++i) {
        GAttribute* child = associations_.at(static_cast<std::uint32_t>(i));
        if (child->isA() == GClassId::GFormToTrayAssociation && dynamic_cast<GFormToTrayAssociation*>(child))
            kept.emplace_back(child);
    }
    // Nothing was dropped, so the list is left as it was read.
    if (kept.size() == static_cast<std::size_t>(count))
        return;
    associations_.clear();
    for (const GCountedPtr& a : kept)
        associations_.append(a.get());
}

// ---- Stored form ------------------------------------------------------------

std::uint32_t GFormToTrayDatabase::binaryStoreSize() const
{
    return GAttribute::binaryStoreSize() + 4 + associations_.binaryStoreSize();
}

template <typename Out> void GFormToTrayDatabase::saveParts(Out& out) const
{
    GAttribute::saveGuts(out);
    gstored::put(out, version());
    // Writes the composite's part without a record header, so binaryStoreSize adds its plain size.
    associations_.saveGuts(out);
}

template <typename In> void GFormToTrayDatabase::restoreParts(In& in)
{
    GAttribute::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    associations_.restoreGuts(in);
    dropNonAssociations();
}

GSTORED_FORM_DEFINE(GFormToTrayDatabase)

int GFormToTrayDatabase::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GAttribute::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GFormToTrayDatabase*>(other);
    // The two defaults need no comparison, as every constructor sets the same values.
    return o && associations_.equalTo(&o->associations_) ? 1 : 0;
}

std::uint32_t GFormToTrayDatabase::restoredTreeSize() const
{
    return associations_.restoredTreeSize();
}

std::int16_t GFormToTrayDatabase::accept(GPeripheral*)
{
    return 1;
}
