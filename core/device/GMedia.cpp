/*
 * Describes one medium by its geometry, resolutions and names, and moves it to and from the stored
 * form. Far corner and far margins are computed on request from size, printable size and origin,
 * so they cannot drift from those fields. Assignment, comparison, saving, restoring and the size
 * calculation each list the fields by hand and have to be changed together when a field is added.
 */
#include "GMedia.h"

#include "GPeripheral.h"
#include "GSettingKeys.h"
#include "GStoredFields.h"

GOBJECT_DEFINE(GMedia)

namespace {

// Sums of 16-bit coordinates are formed as int and then reduced modulo 65536, so 40000 becomes
// -25536.
std::int16_t wrap16(int value) noexcept
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

} // namespace

GMedia::GMedia() : GAttribute(SettingKey::defaultMedium) {}

// A null `name` becomes the empty string, like the other two strings.
GMedia::GMedia(const char* name, const GPoint& size, const GPoint& printableSize, const GPoint& printableOrigin,
               std::int32_t orientation, std::int16_t sizeCode, std::uint16_t xResolution,
               std::uint16_t yResolution, const std::uint32_t& key, std::uint16_t auxValue, const char* auxName,
               const char* mediaTypeName)
    : GAttribute(key), name_(name ? name : ""), size_(size), printableSize_(printableSize),
      printableOrigin_(printableOrigin), orientation_(orientation), xResolution_(xResolution),
      yResolution_(yResolution), auxValue_(auxValue), auxName_(auxName ? auxName : ""),
      mediaTypeName_(mediaTypeName ? mediaTypeName : ""), sizeCode_(sizeCode)
{
}

GMedia::GMedia(const GMedia& other) = default;

// The copy constructor is defaulted but this list is not: a field missing here would be copied on
// construction and lost on assignment.
GMedia& GMedia::operator=(const GMedia& other)
{
    if (this != &other) {
        GAttribute::operator=(other);
        name_ = other.name_;
        size_ = other.size_;
        printableSize_ = other.printableSize_;
        printableOrigin_ = other.printableOrigin_;
        orientation_ = other.orientation_;
        xResolution_ = other.xResolution_;
        yResolution_ = other.yResolution_;
        auxValue_ = other.auxValue_;
        auxName_ = other.auxName_;
        mediaTypeName_ = other.mediaTypeName_;
        sizeCode_ = other.sizeCode_;
    }
    return *this;
}

GMedia::~GMedia() = default;

GRect& GMedia::printableRect(GRect& out) const noexcept
{
    out = GRect(printableOrigin_, printableFarCorner());
    return out;
}

GPoint GMedia::printableFarCorner() const noexcept
{
    // With an origin x of 100 and a printable width of 4760 the far x is 4860.
    return GPoint(wrap16(printableOrigin_.x() + printableSize_.x()),
                  wrap16(printableOrigin_.y() + printableSize_.y()));
}

GPoint GMedia::farMargins() const noexcept
{
    // A width of 4960 less a printable width of 4760 and a left margin of 100 leaves a right
    // margin of 100.
    return GPoint(wrap16(size_.x() - printableSize_.x() - printableOrigin_.x()),
                  wrap16(size_.y() - printableSize_.y() - printableOrigin_.y()));
}

void GMedia::setAuxName(const char* name)
{
    auxName_ = RWCString(name ? name : "");
}

void GMedia::setMediaTypeName(const char* name)
{
    mediaTypeName_ = RWCString(name ? name : "");
}

// ---- Stored form ------------------------------------------------------------

std::uint32_t GMedia::binaryStoreSize() const
{
    // The fixed parts are the version word (4), six coordinates (12), orientation (4), two
    // resolutions and the aux value (6), and the size code (2). The strings report their own size,
    // length word included.
    return GAttribute::binaryStoreSize() + 4 + name_.binaryStoreSize() + 12 + 4 + 6 +
           auxName_.binaryStoreSize() + mediaTypeName_.binaryStoreSize() + 2;
}

template <typename Out> void GMedia::saveParts(Out& out) const
{
    GAttribute::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, name_);
    // Three points go out as x then y; restoreParts reads them back by position into one array of
    // six.
    for (const GPoint* p : {&size_, &printableSize_, &printableOrigin_}) {
        gstored::put(out, p->x());
        gstored::put(out, p->y());
    }
    gstored::put(out, orientation_);
    gstored::put(out, xResolution_);
    gstored::put(out, yResolution_);
    gstored::put(out, auxValue_);
    gstored::put(out, auxName_);
    gstored::put(out, mediaTypeName_);
    gstored::put(out, sizeCode_);
}

template <typename In> void GMedia::restoreParts(In& in)
{
    GAttribute::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // Fields are read into a copy, so input that breaks off halfway leaves this medium's own
    // fields untouched.
    GMedia read(*this);
    std::int16_t pairs[6] = {};
    bool ok = gstored::get(in, read.name_);
    // Once a read fails, `ok &&` keeps the later ones from running, so nothing is taken from a
    // stream already out of step.
    for (std::int16_t& v : pairs)
        ok = ok && gstored::get(in, v);
    ok = ok && gstored::get(in, read.orientation_) && gstored::get(in, read.xResolution_) &&
         gstored::get(in, read.yResolution_) && gstored::get(in, read.auxValue_) &&
         gstored::get(in, read.auxName_) && gstored::get(in, read.mediaTypeName_) &&
         gstored::get(in, read.sizeCode_);
    if (!ok)
        return;
    read.size_ = GPoint(pairs[0], pairs[1]);
    read.printableSize_ = GPoint(pairs[2], pairs[3]);
    read.printableOrigin_ = GPoint(pairs[4], pairs[5]);
    // Only the fields of this part: the GAttribute part is already in place.
    name_ = read.name_;
    size_ = read.size_;
    printableSize_ = read.printableSize_;
    printableOrigin_ = read.printableOrigin_;
    orientation_ = read.orientation_;
    xResolution_ = read.xResolution_;
    yResolution_ = read.yResolution_;
    auxValue_ = read.auxValue_;
    auxName_ = read.auxName_;
    mediaTypeName_ = read.mediaTypeName_;
    sizeCode_ = read.sizeCode_;
}

GSTORED_FORM_DEFINE(GMedia)

int GMedia::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    // Class ids must match exactly, so an object of a derived class with its own id is never equal
    // to a plain medium.
    if (!other || other->isA() != isA() || !GAttribute::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GMedia*>(other);
    return o && o->name_ == name_ && o->size_ == size_ && o->printableSize_ == printableSize_ &&
                   o->printableOrigin_ == printableOrigin_ && o->orientation_ == orientation_ &&
                   o->xResolution_ == xResolution_ && o->yResolution_ == yResolution_ &&
                   o->auxValue_ == auxValue_ && o->auxName_ == auxName_ && o->mediaTypeName_ == mediaTypeName_ &&
                   o->sizeCode_ == sizeCode_
               ? 1
               : 0;
}

std::int16_t GMedia::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitMedia(this) : 0;
}

std::int32_t normalizeDegrees(std::int32_t angle) noexcept
{
    // The remainder keeps the sign of `angle` and lies between -359 and 359, so adding 360 once is
    // enough: -450 gives -90 and then 270.
    std::int32_t a = angle % 360;
    if (a < 0)
        a += 360;
    return a;
}
