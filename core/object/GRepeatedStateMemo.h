#pragma once
// The drawing commands of a spooled page mostly carry a few graphic states,
// again and again (a job's shapes take turns with a few brushes, and the
// job gives each turn the same bundle). While a store reads its records
// back, this memo keeps the bundles read last with the bytes they were read
// from: a command whose state has the very same bytes, at the same number
// in its record, gets a copy of it, sharing its members as the commands of
// a job share them when they are drawn, instead of parsing them again. Only
// a bundle whose record refers to nothing outside itself is kept, so equal
// bytes stand for an equal object.
//
// Shapes often change one member only (each with a brush of its own): a
// bundle whose bytes differ is read member by member, and a member whose
// record has the bytes of the same member of the bundle read before (and
// refers to nothing outside itself) is that member again, shared as the
// commands of a job share it.
//
// A member the record names as written once for the whole file
// (GStateWriteMemo::sharedTag) is the store's to give (Loader), shared by
// every record that names it.
//
// The store hands the memo to its file around each record it reads
// (RWFile::recordMemo); the command being restored and then its state find
// it there.

#include "GCountedPtr.h"
#include "KeptInTurns.h"
#include "RWRecordMemo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class GObject;
class RWCollectable;
class RWFile;

class GRepeatedStateMemo final : public RWRecordMemo {
public:
    GRepeatedStateMemo() = default;

    /// The state record of a command being restored from `f`, as
    /// GObject::restoreChild reads it for a counted holder; through the
    /// memo `f` carries, if any.
    static GObject* restoreState(RWFile& f);
    /// Reads the members records name by number.
    class Loader {
    public:
        /// The member written once under `number`, held by the store, and
        /// the objects inside it in the order its record numbers them; null
        /// when the file has none that reads back.
        virtual GObject* sharedMember(std::uint32_t number, const std::vector<RWCollectable*>*& inner) = 0;

    protected:
        ~Loader() = default;
    };
    void setLoader(Loader* loader) noexcept { loader_ = loader; }
    /// When the next bytes of `f` name a member written once for the file:
    /// reads the name, numbers the member's objects in the record being read
    /// and gives the member (null, `f` failed, when there is none to give),
    /// with `named` set. Otherwise nothing is read.
    static GObject* sharedMember(RWFile& f, bool& named);

    /// Forgets the bundles kept.
    void clear() noexcept;
    /// Forgets everything kept (the file's contents are no longer those read).
    void reset() noexcept;

    /// The memo `f` carries when `composite` is the state restoreState is
    /// reading (asked by the composite's own restore, which then reads its
    /// members through it); null otherwise.
    static GRepeatedStateMemo* claimMembers(RWFile& f, const GObject& composite) noexcept;
    /// Member `index` read before, when the next bytes of `f` are its
    /// record's; null otherwise. Nothing is read.
    GObject* memberAt(RWFile& f, std::size_t index);
    /// Takes the member memberAt gave as read: passes its record and
    /// numbers its objects as reading the record would have.
    void takeMember(RWFile& f, std::size_t index);
    /// Where a member's own reading starts.
    struct MemberRead {
        std::int64_t start = 0;
        std::size_t mark = 0;
        std::size_t lowestBefore = 0;
    };
    MemberRead beginMember(RWFile& f);
    /// After member `index` was read as `read` (null when refused).
    void endMember(RWFile& f, std::size_t index, const MemberRead& from, GObject* read);

private:
    static constexpr std::size_t keptBundles = 16;
    static constexpr std::size_t noBundle = KeptInTurns<keptBundles>::none;
    struct Bundle {
        // The number of the bundle in its record: equal bytes mean the same
        // objects only where the record numbers them from the same place.
        std::size_t mark = 0;
        std::vector<std::uint8_t> bytes;
        GCountedPtr object;
        // The objects numbered inside the bundle's record, in order.
        std::vector<RWCollectable*> inner;
    };

    GObject* restore(RWFile& f);
    /// The kept bundle whose bytes come next in `f` at `mark`, or noBundle.
    std::size_t findBundle(RWFile& f, std::size_t mark, std::size_t named) const;
    bool keep(RWFile& f, GObject& read, std::int64_t start, std::size_t mark);

    std::array<Bundle, keptBundles> bundles_;
    KeptInTurns<keptBundles> turns_;
    struct Member {
        // Numbers in a record are absolute: equal bytes mean the same
        // objects only where the record starts at the same number.
        std::size_t mark = 0;
        std::vector<std::uint8_t> bytes;
        GCountedPtr object;
        std::vector<RWCollectable*> inner;
    };
    // The members kept by position: those of the bundle read last, or of
    // an earlier one where that bundle's own could not be kept (a record
    // that refers to them).
    std::vector<Member> members_;
    // The state being read (the read table's entry at claimMark_) may read
    // its members through this memo; whether it did.
    bool claimPending_ = false;
    bool claimed_ = false;
    std::size_t claimMark_ = 0;
    // Keeping a bundle costs a copy of it: bundles are kept while kept ones
    // come again (each use earns two keeps; a memo starts with a few), and
    // where none did (each shape with a brush of its own) only now and then.
    static constexpr std::uint32_t keepProbe = 15;
    static constexpr std::uint32_t creditLimit = 4 * keptBundles;
    static constexpr std::uint32_t startCredit = 4;
    std::uint32_t credit_ = startCredit;
    std::uint32_t skippedKeeps_ = 0;
    Loader* loader_ = nullptr;
};
