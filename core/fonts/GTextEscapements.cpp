/*
 * Turns the widths of a text run into per-character x and y advances for a line at a given angle,
 * and stores, restores and compares the result. Each axis has its own owned array, and a missing
 * array reads as zeros, so a horizontal or vertical run needs just one. The setters create a
 * missing array on the first non-zero value.
 */
#include "GTextEscapements.h"

#include "GStoredFields.h"
#include "RWByteOrder.h"

#include <cmath>
#include <type_traits>
#include <vector>

GOBJECT_DEFINE(GTextEscapements)

namespace {

void negate(GArrayBuffer<std::int16_t>& w)
{
    for (std::uint32_t i = 0; i < w.count(); ++i)
        w.set(i, static_cast<std::int16_t>(-static_cast<std::int32_t>(w.at(i))));
}

// The destructor deletes both arrays, so a copied object needs its own; a missing array stays
// missing.
GArrayBuffer<std::int16_t>* copyOf(const GArrayBuffer<std::int16_t>* a)
{
    return a ? GArrayBuffer<std::int16_t>::copyOf(a->data(), a->count()) : nullptr;
}

// A missing array differs from one full of zeros, although both read as 0 through the accessors.
bool sameArray(const GArrayBuffer<std::int16_t>* a, const GArrayBuffer<std::int16_t>* b)
{
    if (a == b)
        return true;
    if (!a || !b || a->count() != b->count())
        return false;
    for (std::uint32_t i = 0; i < a->count(); ++i)
        if (a->at(i) != b->at(i))
            return false;
    return true;
}

} // namespace

GTextEscapements::GTextEscapements() noexcept = default;

GTextEscapements::GTextEscapements(Advances* x, Advances* y, std::uint16_t count) noexcept
    : x_(x), y_(y), count_(count)
{
}

// The object owns the widths array from here on and reuses it as one of its own arrays. At 0
// degrees it becomes x and at 270 y, both unchanged; at 180 it becomes x and at 90 y, both
// negated. A width of 10 at 180 degrees thus gives an x advance of -10.
GTextEscapements::GTextEscapements(const GAngle& angle, Advances* widths)
    : count_(widths ? rwbytes::clampTo<std::uint16_t>(widths->count()) : std::uint16_t{0})
{
    if (!widths)
        return;
    const float degrees = angle.degrees();
    if (degrees == 0.0f) {
        x_ = widths;
        return;
    }
    if (degrees == 270.0f) {
        y_ = widths;
        return;
    }
    if (degrees == 90.0f || degrees == 180.0f) {
        widths->makePrivate();
        negate(*widths);
        (degrees == 90.0f ? y_ : x_) = widths;
        return;
    }

    // The sum is signed and wide, so negative widths (kerning, right-to-left
    // runs) move backwards instead of wrapping around.
    const double s = static_cast<float>(angle.sin());
    const double c = static_cast<float>(angle.cos());
    // Comes before the loop because the widths are overwritten in place with the x advances.
    widths->makePrivate();
    x_ = widths;
    y_ = Advances::zeros(count_);
    std::int64_t sum = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
    for (std::uint32_t i = 0; i < count_; ++i) {
        // The width has to be read before the set call below replaces the same element.
        sum += widths->at(i);
        // Rounds the position reached so far, not the single width, so rounding errors do not add
        // up. At 45 degrees, widths 5, 5, 5 reach 3.54, 7.07 and 10.61, rounded to 4, 7 and 11,
        // which gives x advances 4, 3, 4 and y advances -4, -3, -4.
        const auto nx = static_cast<std::int64_t>(std::trunc(static_cast<double>(sum) * c + 0.5));
        const auto ny = static_cast<std::int64_t>(std::trunc(-(static_cast<double>(sum) * s + 0.5)));
        widths->set(i, static_cast<std::int16_t>(nx - x));
        if (y_)
            y_->set(i, static_cast<std::int16_t>(ny - y));
        x = nx;
        y = ny;
    }
}

GTextEscapements::GTextEscapements(const GTextEscapements& other)
    : GObject(other), x_(copyOf(other.x_)), y_(copyOf(other.y_)), count_(other.count_)
{
}

GTextEscapements::~GTextEscapements()
{
    delete x_;
    delete y_;
}

// Serves both axes; the array pointer is passed by reference so that a newly made array lands in
// the member.
void GTextEscapements::setAt(Advances*& array, std::uint16_t count, std::uint32_t i, std::int16_t value)
{
    if (!array) {
        if (value == 0)
            return;
        array = Advances::zeros(count);
        if (!array)
            return;
    }
    array->set(i, value);
}

void GTextEscapements::setXAt(std::uint32_t i, std::int16_t value)
{
    setAt(x_, count_, i, value);
}

void GTextEscapements::setYAt(std::uint32_t i, std::int16_t value)
{
    setAt(y_, count_, i, value);
}

std::uint32_t GTextEscapements::binaryStoreSize() const
{
    // The 14 bytes are version (4), count (2) and two presence flags (4 each). Three characters
    // with x advances alone take 14 + 6 = 20.
    return GObject::binaryStoreSize() + 14 + (x_ ? 2u * count_ : 0u) + (y_ ? 2u * count_ : 0u);
}

template <typename Out> void GTextEscapements::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, count_);
    for (const Advances* a : {x_, y_}) {
        gstored::put(out, std::int32_t{a ? 1 : 0});
        if (!a)
            continue;
        // A file takes the advances in one write (the same little-endian bytes).
        if constexpr (std::is_same_v<Out, RWFile>) {
            // An array shorter than the count goes through the loop below instead, where at()
            // yields 0 for the places it lacks, so the stored form still holds count values.
            if (count_ != 0 && a->count() >= count_) {
                out.Write(a->data(), count_);
                continue;
            }
        }
        for (std::uint32_t i = 0; i < count_; ++i)
            gstored::put(out, a->at(i));
    }
}

template <typename In> void GTextEscapements::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    std::uint16_t count = 0;
    if (!gstored::get(in, count))
        return;
    // Both arrays are built aside and replace the members only once everything has been read; a
    // failure before that leaves the old arrays and count in place.
    Advances* arrays[2] = {nullptr, nullptr};
    bool ok = true;
    for (Advances*& a : arrays) {
        std::int32_t present = 0;
        if (!gstored::get(in, present)) {
            ok = false;
            break;
        }
        if (present != 1)
            continue;
        // Checked before the vector is sized, so a count that the input cannot satisfy allocates
        // nothing.
        if (!gstored::fits(in, count, 2)) {
            ok = false;
            break;
        }
        std::vector<std::int16_t> values(count);
        if constexpr (std::is_same_v<In, RWFile>) {
            ok = count == 0 || in.Read(values.data(), count);
        } else {
            for (auto& v : values)
                if (!gstored::get(in, v)) {
                    ok = false;
                    break;
                }
        }
        if (!ok)
            break;
        a = Advances::copyOf(values.data(), count);
    }
    if (!ok) {
        delete arrays[0];
        delete arrays[1];
        return;
    }
    // The old arrays are freed only now, and the count changes together with them because saving
    // and sizing rely on it for both axes.
    delete x_;
    delete y_;
    x_ = arrays[0];
    y_ = arrays[1];
    count_ = count;
}

GSTORED_FORM_DEFINE(GTextEscapements)

int GTextEscapements::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GObject::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GTextEscapements*>(other);
    if (!o || o->count_ != count_)
        return 0;
    return sameArray(x_, o->x_) && sameArray(y_, o->y_) ? 1 : 0;
}
