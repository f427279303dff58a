#pragma once
// The table in which the rendering module keeps the driver objects that
// stand for its drawing objects: two object maps and a font map from
// pointer-sized handles to shared objects, a 16-bit counter, a number
// counter and makers of the default brush and pen. Nothing in the driver
// calls it; the rendering module constructs it with its render session.
//
// Each map hashes a handle to one of 64 buckets ((handle >> 3) mod 64); a
// bucket keeps its entries in insertion order. An entry may hold no object:
// the lookups, the add operations and takeFont insert an empty entry for an
// unknown handle, and the contains operations only test that an entry
// exists. Held objects are shared through counted references: the table
// takes one when it stores an object and releases it when the entry goes.
//
// Not thread-safe: one thread at a time.

#include "GCountedPtr.h"

#include <array>
#include <cstdint>
#include <forward_list>
#include <functional>

class GFont;
class GObject;
class GRenderSession;

class GGraphicObjectTable {
public:
    /// A handle of the rendering module (pointer-sized).
    using Handle = std::uintptr_t;

    /// Three empty maps, counter 1, number counter 0.
    explicit GGraphicObjectTable(GRenderSession* session) noexcept;
    GGraphicObjectTable(const GGraphicObjectTable&) = delete;
    GGraphicObjectTable& operator=(const GGraphicObjectTable&) = delete;
    /// Releases every object still held.
    virtual ~GGraphicObjectTable();

    /// The entry for `handle` (made when absent) holds `object` (one
    /// reference taken); an object held there before is released.
    virtual void addFirst(const Handle& handle, GObject* object);
    /// Sets the font's download number to 0, then as addFirst on the font map.
    virtual void addFont(const Handle& handle, GFont* font);
    virtual void addSecond(const Handle& handle, GObject* object);

    /// 1 when takeFirst removed an object, else 0.
    virtual int removeFirst(const Handle& handle);
    /// When the font map holds a font for `handle`: its platform font handle
    /// becomes 0, the entry is removed (the table's reference released) and
    /// 1 is returned; else 0.
    virtual int removeFont(const Handle& handle);
    virtual int removeSecond(const Handle& handle);

    // The take operations remove an entry that holds an object, release the
    // table's reference and return the object's address. When the table held
    // the last reference the object is already deleted, so the result is an
    // identity only: a caller that needs the object takes its own reference
    // before taking it out. An absent entry, or one without object, gives
    // null and stays as it was (takeFont inserts an empty entry for an
    // absent handle).
    virtual GObject* takeFirst(const Handle& handle);
    virtual GFont* takeFont(const Handle& handle);
    virtual GObject* takeSecond(const Handle& handle);

    /// A copy of the object held for `handle`, owned by the caller, or null
    /// (an absent handle gets an empty entry).
    virtual GObject* copyFirst(const Handle& handle);
    virtual GFont* copyFont(const Handle& handle);
    virtual GObject* copySecond(const Handle& handle);

    /// The object held for `handle`, still the table's, or null (an absent
    /// handle gets an empty entry).
    virtual GObject* lookupSecond(const Handle& handle);
    virtual GObject* lookupFirst(const Handle& handle);

    /// A new GNoBrush, owned by the caller.
    virtual GObject* newDefaultBrush();
    /// A new GNoPen, owned by the caller.
    virtual GObject* newDefaultPen();

    /// Releases and removes every entry of the three maps.
    virtual void clear();

    /// 1 when the map has an entry for `handle`, with or without object.
    virtual int containsFont(const Handle& handle) const;
    virtual int containsFirst(const Handle& handle) const;
    virtual int containsSecond(const Handle& handle) const;

    /// copySecondTo, copyFirstTo and swapFonts with `other`, then clear: the
    /// other table gets the union of both object maps (this table's objects
    /// win on equal handles) and this table's fonts, bound to its session.
    virtual void transferTo(GGraphicObjectTable& other);

    virtual std::uint16_t counter() const { return counter_; }
    virtual void incrementCounter() { ++counter_; }
    virtual void resetCounter() { counter_ = 1; }

    /// Puts every entry of this first map into `other`'s as addFirst does
    /// (the objects are shared).
    virtual void copyFirstTo(GGraphicObjectTable& other) const;
    /// Exchanges the two font maps, then binds every font now in `other` to
    /// `other`'s session.
    virtual void swapFonts(GGraphicObjectTable& other);
    virtual void copySecondTo(GGraphicObjectTable& other) const;

    /// Adds 1 to the number counter and returns the new value.
    std::uint32_t nextNumber() noexcept { return ++numberCounter_; }

    /// The render session given to the constructor.
    GRenderSession* session() const noexcept { return session_; }
    /// Number of entries of each map, with or without object.
    std::uint32_t firstCount() const noexcept { return first_.count; }
    std::uint32_t fontCount() const noexcept { return fonts_.count; }
    std::uint32_t secondCount() const noexcept { return second_.count; }

private:
    struct Entry {
        Handle handle;
        GCountedPtr object;
    };
    struct Map {
        static constexpr std::size_t bucketCount = 64;
        std::array<std::forward_list<Entry>, bucketCount> buckets;
        std::uint32_t count = 0;

        static std::size_t bucketOf(Handle handle) noexcept { return (handle >> 3) % bucketCount; }
        Entry* find(Handle handle);
        const Entry* find(Handle handle) const;
        /// The entry for `handle`, appended at its bucket's end when absent.
        Entry& findOrInsert(Handle handle);
        /// Removes the entry for `handle`, releasing its object.
        void erase(Handle handle);
        void clear();
        void forEach(const std::function<void(const Entry&)>& visit) const;
    };

    static GObject* take(Map& map, Handle handle);
    static GObject* copyOf(Map& map, Handle handle);

    Map first_;
    Map fonts_;
    Map second_;
    GRenderSession* session_;
    std::uint16_t counter_ = 1;
    std::uint32_t numberCounter_ = 0;
};
