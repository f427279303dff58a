/*
 * Holds the alternative tray or bin sets of a paper-handling device, each a counted object under a
 * 16-bit id, in hash buckets with one id selected. Walking the device means walking the selected
 * set, while the smallest and largest entry counts look at all sets. Copies share the sets until
 * deepCopy gives them their own. Saving, sizing and restoring follow one field order and have to
 * be changed together. A restore gathers the sets in a temporary device and takes them over once
 * the whole list has been read.
 */
#include "GPaperHandlingDevice.h"

#include "GBin.h"
#include "GEmptyIterator.h"
#include "GObjectIterator.h"
#include "GStoredFields.h"
#include "GTray.h"
#include "PaperHandlingParts.h"
#include "RWByteOrder.h"

#include <algorithm>
#include <memory>
#include <utility>

GOBJECT_DEFINE(GPaperHandlingDevice)

namespace {

// Insertion and lookup both depend on this mapping. The bucket count also decides the order in
// which variants are listed and saved, but a restore files each id afresh, so stored data does not
// depend on it.
std::size_t bucketOf(std::uint16_t id) noexcept
{
    return id % GPaperHandlingDevice::bucketCount;
}

// A variant must hold trays (input) or bins (output) and nothing else:
// every reader of a device walks them as such.
bool holdsOnly(const GObject& variant, RWClassID entryClass)
{
    if (!variant.isComposite())
        return false;
    std::unique_ptr<GObjectIterator> it(variant.newIterator());
    if (!it)
        return false;
    // An empty container passes, since no entry fails the test. Each entry must match both by
    // class id and by C++ type, because a matching id alone does not prove that a cast to GTray or
    // GBin works.
    while ((*it)()) {
        const GObject* entry = it->key();
        if (!entry || !entry->isKindOf(entryClass))
            return false;
        if (entryClass == GClassId::GTray ? !dynamic_cast<const GTray*>(entry)
                                          : !dynamic_cast<const GBin*>(entry))
            return false;
    }
    return true;
}

} // namespace

GPaperHandlingDevice::GPaperHandlingDevice() = default;

// A device with optional 0 is a fixed part and counts as installed whatever the argument says:
// optional 0 with installed 0 gives installed_ 1. A null name becomes an empty one.
GPaperHandlingDevice::GPaperHandlingDevice(const char* name, std::int32_t type, std::int32_t optional,
                                           std::int32_t installed, std::int32_t matchMode,
                                           std::int32_t selectMode, const std::uint32_t& key)
    : GAttribute(key), name_(name ? name : ""), type_(type), optional_(optional),
      installed_(optional == 0 ? 1 : installed), matchMode_(matchMode), selectMode_(selectMode)
{
}

GPaperHandlingDevice::GPaperHandlingDevice(std::uint16_t stringId, const char* name, std::int32_t type,
                                           std::int32_t optional, std::int32_t installed, std::int32_t matchMode,
                                           std::int32_t selectMode, const char* displayText,
                                           const char* resourceLibrary, const std::uint32_t& key)
    : GPaperHandlingDevice(name, type, optional, installed, matchMode, selectMode, key)
{
    displayString_ = GDisplayString(stringId, displayText, resourceLibrary);
}

// Shares the variant objects through their counted pointers, so a change made inside one is seen
// through both devices.
GPaperHandlingDevice::GPaperHandlingDevice(const GPaperHandlingDevice& other) = default;

GPaperHandlingDevice& GPaperHandlingDevice::operator=(const GPaperHandlingDevice& other)
{
    if (this != &other) {
        GAttribute::operator=(other);
        name_ = other.name_;
        type_ = other.type_;
        optional_ = other.optional_;
        installed_ = other.installed_;
        selectedId_ = other.selectedId_;
        auto buckets = other.buckets_; // shares first, so a common variant survives the release
        releaseVariants();
        buckets_ = std::move(buckets);
        // Has to follow releaseVariants, which sets the count to 0.
        count_ = other.count_;
        matchMode_ = other.matchMode_;
        selectMode_ = other.selectMode_;
        displayString_ = other.displayString_;
    }
    return *this;
}

GPaperHandlingDevice::~GPaperHandlingDevice() = default;

// Keeps the constructor's rule that a fixed device is installed. Other values leave the installed
// flag as it was.
void GPaperHandlingDevice::setOptional(std::int32_t optional) noexcept
{
    optional_ = optional;
    if (optional == 0)
        installed_ = 1;
}

// Only a device whose optional value is exactly 1 can change; 0 tells the caller that nothing was
// set. After setOptional(0), setInstalled(0) returns 0 and the device stays installed.
std::int32_t GPaperHandlingDevice::setInstalled(std::int32_t flag) noexcept
{
    if (optional_ != 1)
        return 0;
    installed_ = flag;
    return 1;
}

// Returns the mode held before the call, as setSelectMode does.
std::int32_t GPaperHandlingDevice::setMatchMode(std::int32_t mode) noexcept
{
    return std::exchange(matchMode_, mode);
}

std::int32_t GPaperHandlingDevice::setSelectMode(std::int32_t mode) noexcept
{
    return std::exchange(selectMode_, mode);
}

// ---- Variants ----------------------------------------------------------------

template <typename Fn> void GPaperHandlingDevice::forEachVariant(Fn fn) const
{
    // Goes bucket by bucket and by insertion within a bucket, so the order is not that of the ids.
    // The callback must not add or remove variants, as that would upset the loops.
    for (const Bucket& bucket : buckets_)
        for (const Variant& v : bucket)
            fn(v);
}

// The result points into a bucket, so it must not be kept across addVariant or removeVariant.
const GPaperHandlingDevice::Variant* GPaperHandlingDevice::findVariant(std::uint16_t id) const noexcept
{
    for (const Variant& v : buckets_[bucketOf(id)])
        if (v.id == id)
            return &v;
    return nullptr;
}

// Leaves selectedId_ alone; code that goes on using the device has to set it.
void GPaperHandlingDevice::releaseVariants() noexcept
{
    for (Bucket& bucket : buckets_)
        bucket.clear();
    count_ = 0;
}

// An unknown id returns 0 and keeps the current selection.
std::int32_t GPaperHandlingDevice::select(std::uint16_t id) noexcept
{
    if (!findVariant(id))
        return 0;
    selectedId_ = id;
    return 1;
}

std::int32_t GPaperHandlingDevice::contains(std::uint16_t id) const noexcept
{
    return findVariant(id) ? 1 : 0;
}

// Null means either no such id or an entry without an object; contains tells the two apart.
GObject* GPaperHandlingDevice::variant(std::uint16_t id) const noexcept
{
    const Variant* v = findVariant(id);
    return v ? v->object.get() : nullptr;
}

void GPaperHandlingDevice::addVariant(std::uint16_t id, GObject* object)
{
    GCountedPtr held(object); // before the old entry goes, in case it is the same object
    Bucket& bucket = buckets_[bucketOf(id)];
    auto old = std::find_if(bucket.begin(), bucket.end(), [id](const Variant& v) { return v.id == id; });
    // Replacing keeps the count but moves the id to the end of its bucket, which can change the
    // listing order.
    if (old != bucket.end())
        bucket.erase(old);
    else
        ++count_;
    bucket.push_back(Variant{id, std::move(held)});
    // Id 0 stands for no selection, so the first variant added becomes the selected one: adding 5
    // and then 7 to an empty device leaves 5 selected.
    if (selectedId_ == 0)
        selectedId_ = id;
}

GObject* GPaperHandlingDevice::removeVariant(std::uint16_t id)
{
    Bucket& bucket = buckets_[bucketOf(id)];
    auto it = std::find_if(bucket.begin(), bucket.end(), [id](const Variant& v) { return v.id == id; });
    if (it == bucket.end())
        return nullptr;
    GCountedPtr object = std::move(it->object);
    bucket.erase(it);
    --count_;
    GObject* result = object.release();
    // Removing the selected variant passes the selection to the first remaining one that has an
    // object, in bucket order, or to 0 if there is none. The test inside the callback keeps the
    // first hit, as forEachVariant cannot stop early.
    if (id == selectedId_) {
        selectedId_ = 0;
        forEachVariant([this](const Variant& v) {
            if (selectedId_ == 0 && v.object)
                selectedId_ = v.id;
        });
    }
    return result;
}

void GPaperHandlingDevice::ids(std::vector<std::uint16_t>& out) const
{
    out.clear();
    forEachVariant([&out](const Variant& v) { out.push_back(v.id); });
}

std::int32_t GPaperHandlingDevice::selectedEntryCount() const
{
    const GObject* selected = variant(selectedId_);
    return selected ? selected->entries() : 0;
}

std::int32_t GPaperHandlingDevice::minEntryCount() const
{
    // 0 doubles as "none found yet", and empty variants are passed over: counts of 0, 3 and 2 give
    // 2. The result is 0 only when no variant has entries.
    std::int32_t smallest = 0;
    forEachVariant([&smallest](const Variant& v) {
        const std::int32_t n = v.object ? v.object->entries() : 0;
        if (n > 0 && (smallest == 0 || n < smallest))
            smallest = n;
    });
    return smallest;
}

std::int32_t GPaperHandlingDevice::maxEntryCount() const
{
    std::int32_t largest = 0;
    forEachVariant([&largest](const Variant& v) {
        if (v.object)
            largest = std::max(largest, rwbytes::clampTo<std::int32_t>(v.object->entries()));
    });
    return largest;
}

void GPaperHandlingDevice::setDisplayString(const GDisplayString& value)
{
    displayString_ = value;
}

GObjectIterator* GPaperHandlingDevice::newIterator() const
{
    // The result is never null: with nothing selected, or a variant that offers no iterator, the
    // caller gets one that yields nothing. The caller owns it.
    const GObject* selected = variant(selectedId_);
    if (GObjectIterator* it = selected ? selected->newIterator() : nullptr)
        return it;
    return new GEmptyIterator;
}

GObject* GPaperHandlingDevice::deepCopy() const
{
    // The copy first shares each variant, then swaps every shared pointer for a copy of its
    // target, so the original's objects are left untouched.
    auto* result = new GPaperHandlingDevice(*this);
    for (Bucket& bucket : result->buckets_)
        for (Variant& v : bucket)
            if (v.object)
                v.object = v.object.deepCopyTarget();
    return result;
}

void GPaperHandlingDevice::clearEmbeddedSerials()
{
    displayString_.clearSerials();
    // Reaches all variants, not just the selected one.
    forEachVariant([](const Variant& v) {
        if (v.object)
            v.object->clearSerials();
    });
}

// ---- Stored form ------------------------------------------------------------

std::uint32_t GPaperHandlingDevice::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    std::uint32_t variants = 0;
    forEachVariant([&variants](const Variant& v) {
        variants += 2 + RWCollectable::recordStoreSize(v.object.get());
    });
    // Must match saveParts field by field: 4 for the version, 12 for type, optional and installed,
    // 2 for the selected id, 4 for the count and 8 for the two modes. That is 30 bytes besides the
    // base part, the name, the variants and the display string.
    return GAttribute::binaryStoreSize() + 4 + name_.binaryStoreSize() + 12 + 2 + 4 + variants + 8 +
           RWCollectable::recordStoreSize(&displayString_);
}

template <typename Out> void GPaperHandlingDevice::saveParts(Out& out) const
{
    GAttribute::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, name_);
    gstored::put(out, type_);
    gstored::put(out, optional_);
    gstored::put(out, installed_);
    gstored::put(out, selectedId_);
    gstored::put(out, count_);
    // An entry without an object is written as well, so the number of records agrees with the
    // count stored before them.
    forEachVariant([&out](const Variant& v) {
        gstored::put(out, v.id);
        out << static_cast<const RWCollectable*>(v.object.get());
    });
    gstored::put(out, matchMode_);
    gstored::put(out, selectMode_);
    displayString_.recursiveSaveOn(out);
}

template <typename In> GObject* GPaperHandlingDevice::restoreVariant(In& in, std::int32_t type)
{
    // Taken before the record is read, so that a refused object can be dropped back to this point.
    // Null can mean a nil record, refused contents or a failed read; the caller has to check the
    // stream to tell the last from the others.
    const std::size_t mark = RWCollectable::restoreMark(in);
    GObject* object = GObject::restoreChild(in, GObject::Holding::counted);
    if (!object)
        return nullptr;
    if (holdsOnly(*object, type == outputDevice ? GClassId::GBin : GClassId::GTray))
        return object;
    GObject::dropRestored(in, mark, object);
    return nullptr;
}

template <typename In> void GPaperHandlingDevice::restoreParts(In& in)
{
    GAttribute::restoreGuts(in);
    if (restoreRefused())
        return;
    std::uint32_t stored = 0;
    if (!gstored::get(in, stored))
        return;
    // A newer form is refused because its layout is unknown here; older ones are read and
    // completed with defaults at the end.
    if (stored > version()) {
        refuseRestore();
        return;
    }
    RWCString name;
    std::int32_t type = 0, optional = 0, installed = 0;
    std::uint16_t selected = 0;
    std::uint32_t count = 0;
    if (!gstored::get(in, name) || !gstored::get(in, type) || !gstored::get(in, optional) ||
        !gstored::get(in, installed) || !gstored::get(in, selected) || !gstored::get(in, count))
        return;
    // Each variant takes at least its id and a reference record.
    if (!gstored::fits(in, count, 2 + RWCollectable::nilStoreSize))
        return;

    // Read into a fresh device, so damaged input leaves this one as it was.
    GPaperHandlingDevice read;
    // Running size of the restored tree, starting with this device itself and kept in
    // restoredTreeSize_ on success.
    std::uint32_t treeSize = 1;
    const std::size_t firstMark = RWCollectable::restoreMark(in);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint16_t id = 0;
        if (!gstored::get(in, id))
            return;
        const std::size_t mark = RWCollectable::restoreMark(in);
        GObject* object = restoreVariant(in, type);
        // Checked before the null test, so that a failed read is not mistaken for a variant to
        // skip.
        if (!gstored::good(in)) {
            GObject::dropRestored(in, mark, object);
            return;
        }
        if (!object)
            continue; // nil or not a variant of this device's type
        if (read.contains(id)) {
            // Keep the first: replacing it would free an object a later
            // record of this restore may still refer to.
            GObject::dropRestored(in, mark, object);
            continue;
        }
        if (!GObject::addRestoredTreeSize(treeSize, *object)) {
            // Uses firstMark rather than mark, since the whole variant list is given up here and
            // not only the latest object.
            GObject::dropRestored(in, firstMark, object);
            read.releaseVariants();
            gstored::fail(in);
            return;
        }
        read.addVariant(id, object);
    }

    name_ = name;
    type_ = type;
    optional_ = optional;
    installed_ = installed;
    releaseVariants();
    buckets_ = std::move(read.buckets_);
    // Taken from what was kept, not from the stored count, which also includes skipped records.
    count_ = read.count_;
    // The id may belong to a skipped variant; variant then returns null and newIterator gives an
    // empty walk.
    selectedId_ = selected; // as stored, whatever adding selected
    restoredTreeSize_ = treeSize;
    if (stored == version()) {
        std::int32_t matchMode = 0, selectMode = 0;
        if (!gstored::get(in, matchMode) || !gstored::get(in, selectMode))
            return;
        matchMode_ = matchMode;
        selectMode_ = selectMode;
        paperhandling::restoreDisplayString(in, displayString_);
    } else {
        // Older forms end after the variants, so both modes are derived: three variants give
        // select mode 1, a single one gives 0.
        matchMode_ = 1;
        selectMode_ = count_ > 1 ? 1 : 0;
    }
}

GSTORED_FORM_DEFINE(GPaperHandlingDevice)

std::uint32_t GPaperHandlingDevice::restoredTreeSize() const
{
    // The total from the restore; adding or removing variants later does not update it.
    return restoredTreeSize_;
}

int GPaperHandlingDevice::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    // The class ids must be identical, so an object of a derived class with its own id is never
    // equal to a plain device.
    if (!other || other->isA() != isA() || !GAttribute::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GPaperHandlingDevice*>(other);
    return o && o->name_ == name_ && o->type_ == type_ && o->optional_ == optional_ &&
                   o->installed_ == installed_ && o->selectedId_ == selectedId_ && o->matchMode_ == matchMode_ &&
                   o->selectMode_ == selectMode_ && displayString_.equalTo(&o->displayString_) &&
                   o->count_ == count_
               ? 1
               : 0;
}

// Calls no visit method on the peripheral and just reports 1; GPJL's process, for one, treats a
// non-zero accept result as an error code.
std::int16_t GPaperHandlingDevice::accept(GPeripheral*)
{
    return 1;
}
