#pragma once
// What every shape class adds to GPointListGraphic: its own version word
// after the point-list part of the stored form. `Derived` is the shape and
// provides `static constexpr std::uint32_t version()`.
//
// Stored form: the point-list part, then u32 version, which restore reads
// and does not check.

#include "GPointListGraphic.h"
#include "GStoredFields.h"

#include <cstdint>

template <typename Derived> class PointListShape : public GPointListGraphic {
public:
    /// The point-list part's + 4.
    std::uint32_t binaryStoreSize() const override { return GPointListGraphic::binaryStoreSize() + 4; }
    void saveGuts(RWvostream& s) const override { saveParts(s); }
    void saveGuts(RWFile& f) const override { saveParts(f); }
    void restoreGuts(RWvistream& s) override { restoreParts(s); }
    void restoreGuts(RWFile& f) override { restoreParts(f); }
    /// The point-list comparison, which includes the class id.
    int equalTo(const GObject* other) const override { return GPointListGraphic::equalTo(other); }

protected:
    using GPointListGraphic::GPointListGraphic;
    PointListShape(const PointListShape& other) = default;
    PointListShape& operator=(const PointListShape& other) = default;
    ~PointListShape() override = default;
    /// For the shapes whose list opens with their start and end points
    /// (arc, chord, pie): takes both out of the list ((0, 0) for a point the
    /// list does not have).
    void takeStartAndEndPoints() noexcept
    {
        setStartPoint(leadingPoint(0));
        setEndPoint(leadingPoint(1));
        takeLeadingPoints(2);
    }

private:
    template <typename Out> void saveParts(Out& out) const
    {
        GPointListGraphic::saveGuts(out);
        gstored::put(out, Derived::version());
    }
    template <typename In> void restoreParts(In& in)
    {
        GPointListGraphic::restoreGuts(in);
        if (this->restoreRefused())
            return;
        std::uint32_t ignored = 0;
        (void)gstored::get(in, ignored);
    }
};
