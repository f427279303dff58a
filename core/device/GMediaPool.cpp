/*
 * Keeps a list of choices that is meant to hold media, and searches it by orientation, resolution
 * and size. Added objects are checked in append, while a restored list is filled by the base class
 * first and then cleaned by dropNonMedia. Searching goes through an iterator from select, which
 * findBySizeCode narrows to one size code. Apart from these checks, storage, comparison and the
 * current choice are left to GEnumAttribute.
 */
#include "GMediaPool.h"

#include "GCountedPtr.h"
#include "GMedia.h"
#include "GMediaPoolIterator.h"
#include "GStoredFields.h"

#include <memory>
#include <vector>

GOBJECT_DEFINE(GMediaPool)

GMediaPool::GMediaPool() = default;

GMediaPool::GMediaPool(const std::uint32_t& key) : GEnumAttribute(key) {}

GMediaPool::GMediaPool(const GMediaPool& other) = default;

// Takes the choices as they are, without the check append makes, so the caller must pass a list of
// media.
GMediaPool::GMediaPool(const GEnumAttribute& choices) : GEnumAttribute(choices) {}

GMediaPool& GMediaPool::operator=(const GMediaPool& other)
{
    GEnumAttribute::operator=(other);
    return *this;
}

GMediaPool::~GMediaPool() = default;

GMediaPoolIterator* GMediaPool::select(std::int32_t orientation, std::uint16_t xResolution,
                                       std::uint16_t yResolution, const GPoint& minSize,
                                       const GPoint& maxSize) const
{
    // The iterator is allocated for the caller, who has to delete it; findBySizeCode does so
    // through a unique_ptr.
    return new GMediaPoolIterator(*this, orientation, xResolution, yResolution, minSize, maxSize);
}

GMediaPoolIterator* GMediaPool::select(std::int32_t orientation, std::uint16_t resolution, const GPoint& minSize,
                                       const GPoint& maxSize) const
{
    return select(orientation, resolution, resolution, minSize, maxSize);
}

GMedia* GMediaPool::findBySizeCode(std::int16_t sizeCode, std::int32_t orientation, std::uint16_t xResolution,
                                   std::uint16_t yResolution) const
{
    // The bounds span every non-negative 16-bit size, so only orientation and resolution narrow
    // the search before the size code is compared. The first match wins, and the medium returned
    // still belongs to the pool.
    std::unique_ptr<GMediaPoolIterator> it(
        select(orientation, xResolution, yResolution, GPoint(0, 0), GPoint(32767, 32767)));
    while (it->advance())
        if (GMedia* medium = it->medium(); medium->sizeCode() == sizeCode)
            return medium;
    return nullptr;
}

GMedia* GMediaPool::findBySizeCode(std::int16_t sizeCode, std::int32_t orientation,
                                   std::uint16_t resolution) const
{
    return findBySizeCode(sizeCode, orientation, resolution, resolution);
}

void GMediaPool::append(GObject* object)
{
    // An object the pool already holds is left where it is, so appending it again neither moves
    // nor repeats it.
    if (!object || indexOf(object) >= 0)
        return;
    if (!dynamic_cast<GMedia*>(object)) {
        GCountedPtr refused(object); // deleted here unless a counted holder has it
        return;
    }
    GEnumAttribute::append(object);
}

GObject* GMediaPool::deepCopy() const
{
    // The base copy is used only as a source of choices and is then wrapped, so the result is a
    // GMediaPool. Null is returned when the copy is not a list of choices.
    std::unique_ptr<GObject> copied(GEnumAttribute::deepCopy());
    auto* choices = dynamic_cast<GEnumAttribute*>(copied.get());
    if (!choices)
        return nullptr;
    // The pool shares the copied choices; the temporary lets go of its own references.
    return new GMediaPool(*choices);
}

// Restores the rule that members are media after a stored list was read. The list is rebuilt only
// when a member must go or the member class is wrong; otherwise nothing changes.
void GMediaPool::dropNonMedia()
{
    // Counted references keep the media alive while the assignment below replaces the pool's
    // members.
    std::vector<GCountedPtr> media;
    const int count = entries();
    media.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        GAttribute* child = at(static_cast<std::uint32_t>(i));
        if (child->isA() == GClassId::GMedia && dynamic_cast<GMedia*>(child))
            media.emplace_back(child);
    }
    // A stored member class other than media would make append refuse every medium.
    const bool memberSound =
        memberClassId() == GClassId::GMedia || (memberClassId() == 0 && media.empty());
    if (media.size() == static_cast<std::size_t>(count) && memberSound)
        return;
    // Both are noted before the assignment, which replaces the current choice along with the
    // members.
    const bool hadCurrent = current() != nullptr;
    GAttribute* kept = current() && current()->isA() == GClassId::GMedia ? current() : nullptr;

    // Rebuilt in one pass: the media keep their order and their objects.
    GMediaPool rebuilt;
    // An empty pool has no member class yet, so a temporary medium is appended to set it and then
    // removed.
    rebuilt.GEnumAttribute::append(new GMedia); // fixes the member class
    rebuilt.clear();                            // which clear keeps
    for (const GCountedPtr& medium : media)
        rebuilt.pushChild(static_cast<GAttribute*>(medium.get()));
    // Assignment would bring in the key, serial and changed flag of the temporary pool, so the
    // pool's own are saved and put back.
    const std::uint32_t ownKey = key();
    const std::uint32_t ownSerial = serial();
    const std::int32_t ownChanged = changed();
    GEnumAttribute::operator=(rebuilt);
    setKey(ownKey);
    setSerial(ownSerial);
    setChanged(ownChanged);
    if (kept)
        setCurrent(kept);
    // If the current choice was dropped, the first medium takes its place: from medium A, a
    // non-medium that was current, and medium B, the pool keeps A and B with A current. A pool
    // that had no current choice does not gain one here.
    if (hadCurrent && !current() && entries() > 0)
        setCurrent(at(0));
}

// ---- Stored form ------------------------------------------------------------

std::uint32_t GMediaPool::binaryStoreSize() const
{
    return GEnumAttribute::binaryStoreSize() + 4;
}

template <typename Out> void GMediaPool::saveParts(Out& out) const
{
    GEnumAttribute::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GMediaPool::restoreParts(In& in)
{
    GEnumAttribute::restoreGuts(in);
    // Counted before anything is dropped: an upper bound is all holders need.
    restoredTreeSize_ = GEnumAttribute::restoredTreeSize();
    // Runs even when the restore was refused, since members may have been read before that point.
    dropNonMedia();
    if (restoreRefused())
        return;
    // The version word is read to move past it, and its value has no effect on the result.
    std::uint32_t ignored = 0;
    gstored::get(in, ignored);
}

GSTORED_FORM_DEFINE(GMediaPool)

std::uint32_t GMediaPool::restoredTreeSize() const
{
    // The size noted by the last restore, so it still counts members that dropNonMedia removed.
    return restoredTreeSize_;
}

int GMediaPool::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    // A plain list of choices holding the same media is not equal to a pool, because the class ids
    // differ.
    if (!other || other->isA() != isA())
        return 0;
    return GEnumAttribute::equalTo(other);
}
