#pragma once
// An ordered dictionary from 32-bit ids to persistable objects, with a
// stored form of its own and a callback that decides what happens when a
// restored entry meets one already held. The font database keeps a
// session's font implementations in one, the font-file pool its TrueType
// readers in another; both write it into the font-state files of spooled
// pages.
//
// The dictionary deletes values only on a restore conflict and in purge;
// otherwise values belong to whoever inserted them (restored values to the
// dictionary's owner), and the destructor deletes none.
//
// Stored form: u32 count of the entries written, then for each, in
// ascending id order, u32 id and the object as a polymorphic record.
// Not persistable itself.

#include "RWByteOrder.h"

#include <cstdint>
#include <map>
#include <vector>

class GObject;
class RWFile;
class RWvistream;
class RWvostream;

class GIdDictionary {
public:
    /// Operation numbers of the conflict callback.
    static constexpr int purgeQuery = 1; ///< (null, held): 1 removes and deletes the entry
    static constexpr int inserted = 3;   ///< (restored, null): notification
    static constexpr int conflict = 5;   ///< (read, held): 1 replaces the held entry
    /// Operation numbers of the save filter.
    static constexpr int filterCount = 0;  ///< 1: the entry will be written
    static constexpr int filterBefore = 1; ///< 1: write the entry now
    static constexpr int filterAfter = 2;  ///< the entry was written

    using ConflictCallback = int (*)(GObject* first, GObject* second, int operation);
    using SaveFilter = int (*)(GObject* value, int operation, void* userData);

    /// Empty; `callback` may be null.
    explicit GIdDictionary(ConflictCallback callback = nullptr) noexcept;
    GIdDictionary(const GIdDictionary&) = delete;
    GIdDictionary& operator=(const GIdDictionary&) = delete;
    /// Deletes no value.
    ~GIdDictionary();

    /// Stores the pair and returns 1; 0 and no change when `id` is held.
    int insert(std::uint32_t id, GObject* value);
    /// Takes the entry out and hands its value to the caller; null when absent.
    GObject* remove(std::uint32_t id);
    GObject* find(std::uint32_t id) const;
    int contains(std::uint32_t id) const;
    std::uint32_t entries() const noexcept { return rwbytes::clampTo<std::uint32_t>(tree_.size()); }
    /// A new array (delete[] by the caller) of the ids in ascending order in
    /// `out`, null when empty; the count.
    std::uint32_t ids(std::uint32_t*& out) const;
    /// The ids in ascending order.
    std::vector<std::uint32_t> ids() const;

    /// Writes the stored form; with a filter only the entries it accepts.
    /// The file variant writes nothing more after the first file error and
    /// returns 0 then, else 1; the stream variant returns 1.
    int save(RWFile& f, SaveFilter filter = nullptr, void* userData = nullptr) const;
    int save(RWvostream& s, SaveFilter filter = nullptr, void* userData = nullptr) const;
    /// Reads entries into the dictionary (conflicts as the callback decides;
    /// without one a read entry replaces a held one, whose value is
    /// deleted). A count the input cannot hold is refused. An entry whose
    /// object cannot be restored is skipped. 0 when the input failed or an
    /// entry was skipped; the entries read before stay.
    int restore(RWFile& f);
    int restore(RWvistream& s);
    /// Removes and deletes the entries the callback selects; nothing
    /// without a callback.
    void purge();
    /// Moves every entry of `from` here in ascending id order, entering
    /// each as restore enters what it reads (conflicts as the callback
    /// decides). The values let go of (a refused incoming one, a replaced
    /// held one) are appended to `dropped` for the caller to delete, so that
    /// it can do so outside its own locks. `from` is left empty.
    void absorb(GIdDictionary& from, std::vector<GObject*>& dropped);

private:
    /// Enters a value read or absorbed under `id`: null when nothing was
    /// let go of, `value` when it was refused, else the held value it
    /// replaced (which the caller deletes).
    GObject* enter(std::uint32_t id, GObject* value);
    template <typename Out> int saveTo(Out& out, SaveFilter filter, void* userData) const;
    template <typename In> int restoreFrom(In& in);

    ConflictCallback callback_;
    std::map<std::uint32_t, GObject*> tree_;
};
