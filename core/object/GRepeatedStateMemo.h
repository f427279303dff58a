#pragma once
// The drawing commands of a spooled page mostly carry the same graphic
// state, record after record. While a store reads its records back, this
// memo keeps the last graphic bundle read with the bytes it was read from:
// a command whose state has the very same bytes gets a copy of it, sharing
// its members as the commands of a job share them when they are drawn,
// instead of parsing them again. Only a bundle whose record refers to
// nothing outside itself is kept, so equal bytes stand for an equal object.

#include "GCountedPtr.h"

#include <cstdint>
#include <vector>

class GObject;
class RWCollectable;
class RWFile;

class GRepeatedStateMemo {
public:
    GRepeatedStateMemo() = default;
    GRepeatedStateMemo(const GRepeatedStateMemo&) = delete;
    GRepeatedStateMemo& operator=(const GRepeatedStateMemo&) = delete;

    /// Puts a memo in force on this thread while it lives; the memo in
    /// force before comes back afterwards.
    class Scope {
    public:
        explicit Scope(GRepeatedStateMemo& memo) noexcept;
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        GRepeatedStateMemo* previous_;
    };

    /// The state record of a command being restored from `f`, as
    /// GObject::restoreChild reads it for a counted holder; through the
    /// memo in force, if any.
    static GObject* restoreState(RWFile& f);
    /// Forgets the bundle kept.
    void clear() noexcept;

private:
    GObject* restore(RWFile& f);
    void keep(RWFile& f, GObject& read, std::int64_t start, std::size_t mark);

    std::vector<std::uint8_t> bytes_;
    GCountedPtr kept_;
    // The objects numbered inside the kept bundle's record, in order.
    std::vector<RWCollectable*> inner_;
};
