#pragma once
// What the printer-language back-ends (PCL XL, PCL 5e, PostScript) share
// beyond GPrinterLanguage: the way they play commands and take
// configuration changes, the printer-language operations that do nothing
// until their drawing and font output arrive, and the copy, assignment and
// stored form of their own fields.
//
// `Derived` names the back-end. It gives `version()`, the version word of
// its part of the stored form, `storedFields()` (const and non-const), a
// std::tie of its fields in stored order (every field fixed-width), and
// `comparedFields()`, a std::tie of the fields equality looks at.
// The class itself is not registered and writes nothing of its own: the
// back-end's class id and stored form are the back-end's.
//
// Stored form of the back-end's part (after the GPrinterLanguage part):
// u32 version; then each field of storedFields in order.
//
// Output goes through the back-end's GChannelSink: the first failure is
// kept and reported once, by takeWriteError. Work buffers whose size comes
// from the job (raster rows and blocks, point differences) are taken
// without throwing; a back-end that cannot have one leaves that drawing out
// and keeps GChannelSink::outOfMemory as its pending result.
//
// Threads: a back-end belongs to one job's printer chain and is used by the
// thread driving that job's render session, one call at a time; nothing in
// it is locked. What it shares with other jobs guards itself (the font-file
// pool by its lock, the id counters by atomics).

#include "GAttributeComposite.h"
#include "GChannelSink.h"
#include "GPrinterLanguage.h"
#include "GStateSharing.h"
#include "GStoredFields.h"

#include <cstdint>
#include <tuple>

template <typename Derived> class GPrinterBackEnd : public GPrinterLanguage {
public:
    using GPrinterLanguage::GPrinterLanguage;

    // ---- Collectable protocol ------------------------------------------------

    /// The printer-language part's + 4 + the fields' widths.
    std::uint32_t binaryStoreSize() const override
    {
        return GPrinterLanguage::binaryStoreSize() + 4 +
               std::apply([](const auto&... field) { return (0u + ... + sizeof(field)); },
                          self().storedFields());
    }
    void saveGuts(RWvostream& s) const override { saveParts(s); }
    void saveGuts(RWFile& f) const override { saveParts(f); }
    /// A version word other than the back-end's stops after the
    /// printer-language part; a short read leaves every field as it was.
    void restoreGuts(RWvistream& s) override { restoreParts(s); }
    void restoreGuts(RWFile& f) override { restoreParts(f); }
    /// 1 for the same object; otherwise equal printer-language parts, the
    /// same back-end class and equal comparedFields.
    int equalTo(const GObject* other) const override
    {
        if (other == this)
            return 1;
        if (!GPrinterLanguage::equalTo(other))
            return 0;
        const auto* o = dynamic_cast<const Derived*>(other);
        return o && o->comparedFields() == self().comparedFields() ? 1 : 0;
    }

    // ---- Output ----------------------------------------------------------------------

    /// The kept output failure (or outOfMemory), cleared: what a visit
    /// returns. A back-end may first turn failures of its own writer into
    /// one (its settleOutput).
    std::int16_t takeWriteError() noexcept
    {
        self().settleOutput();
        return static_cast<std::int16_t>(sink_.takeError());
    }

    // ---- Peripheral ----------------------------------------------------------------

    /// Plays a command as the back-ends do (GPrinterLanguage::processAsBackEnd).
    GCommand* process(GCommand* command) override { return processAsBackEnd(command); }
    /// Rebuilds the view and shares merged states with the children.
    void configurationChanged(GPeripheral*) override
    {
        rebuildConfigurationView();
        GStateSharing::shareMergedStates(*this);
    }

    // ---- Printer-language operations -------------------------------------------
    // Do nothing until the back-end's drawing and font output arrive.

    void removeFont(const RWCString&) override {}
    void setPenPattern(GRasterPaint*) override {}
    void setPenColor(GColorPaint*) override {}
    void setBrushPattern(GRasterPaint*) override {}
    void setBrushColor(GColorPaint*) override {}

protected:
    /// Nothing: a back-end whose writer fails on its own hides this.
    void settleOutput() noexcept {}

    /// Marks an attribute and, through composites, every member changed.
    static void markAllChanged(GAttribute* attribute)
    {
        if (!attribute)
            return;
        attribute->setChanged(1);
        // Every attribute composite says it is one; the cast is left to those.
        if (auto* composite = attribute->isComposite()
                                  ? kindCast<GAttributeComposite>(attribute, GClassId::GAttributeComposite)
                                  : nullptr)
            for (int i = 0, n = composite->entries(); i < n; ++i)
                markAllChanged(composite->at(static_cast<std::uint32_t>(i)));
    }

    /// `attribute` as an attribute composite, or null. A drawing's bundle and
    /// the states it is merged into answer by their class ids alone.
    static GAttributeComposite* asComposite(GAttribute* attribute)
    {
        if (const RWClassID id = attribute->isA(); id == GClassId::GGraphicBundle || id == GClassId::GState)
            return static_cast<GAttributeComposite*>(attribute);
        return kindCast<GAttributeComposite>(attribute, GClassId::GAttributeComposite);
    }

    /// After a merge: a bundle of `state` installed whole in the back-end's
    /// state (itself or one of its members) goes out member by member. Its
    /// members were compared with nothing the printer holds: a bundle equal
    /// to one sent before keeps members marked sent, though another
    /// bundle's pen or brush (an N-up border's) went out since.
    void markInstalledBundlesChanged(GAttribute* state)
    {
        // Asked after every drawing's merge: the plain tests come first.
        if (!state || !state->isComposite())
            return;
        GAttribute* held = stateFor(state->key());
        if (!held || held == state)
            return;
        auto* incoming = asComposite(state);
        auto* target = asComposite(held);
        if (!incoming || !target)
            return;
        const int members = target->GAttributeComposite::entries();
        const auto installed = [target, members](const GAttribute* member) {
            for (int j = 0; j < members; ++j)
                if (target->at(static_cast<std::uint32_t>(j)) == member)
                    return true;
            return false;
        };
        if (installed(incoming))
            markAllChanged(incoming);
        for (int i = 0, n = incoming->GAttributeComposite::entries(); i < n; ++i)
            if (GAttribute* member = incoming->at(static_cast<std::uint32_t>(i));
                member->isComposite() && installed(member))
                markAllChanged(member);
    }

    /// Nothing when `other` is this object or equal; else the
    /// printer-language assignment and every field.
    Derived& assignFrom(const Derived& other)
    {
        if (this != &other && !self().equalTo(&other)) {
            GPrinterLanguage::operator=(other);
            self().storedFields() = other.storedFields();
        }
        return self();
    }

    /// The output path; the kept failure and usable flag are stored with
    /// the back-end's fields (its storedFields names them).
    GChannelSink sink_;

private:
    Derived& self() noexcept { return static_cast<Derived&>(*this); }
    const Derived& self() const noexcept { return static_cast<const Derived&>(*this); }

    template <typename Out> void saveParts(Out& out) const
    {
        GPrinterLanguage::saveGuts(out);
        gstored::put(out, Derived::version());
        std::apply([&out](const auto&... field) { (gstored::put(out, field), ...); }, self().storedFields());
    }

    template <typename In> void restoreParts(In& in)
    {
        GPrinterLanguage::restoreGuts(in);
        if (!acceptVersion(in, Derived::version(), OnFailedRead::refuse))
            return;
        // Read into a copy so that a short input changes no field.
        auto fields = self().storedFields();
        auto values = std::apply([](const auto&... field) { return std::tuple{field...}; }, fields);
        if (std::apply([&in](auto&... value) { return (gstored::get(in, value) && ...); }, values))
            fields = values;
    }
};
