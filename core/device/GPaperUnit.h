#pragma once
// What a tray and a bin share: one paper input or output of the printer
// with a name, an id, two values nothing interprets, a capacity and fill
// level in sheets (-1 when unknown) and a display string for the user
// interface. The class is not registered and is never stored on its own:
// GTray and GBin keep their own class ids and stored forms, and write
// this part through the helpers below.
//
// Stored head (after the GAttribute part): u32 version, name, i16 id, i32
// aux value A, i32 aux value B, i32 capacity, i32 level. The display string
// closes the stored form as a polymorphic record from version 2 on.

#include "GAttribute.h"
#include "GDisplayString.h"
#include "RWCString.h"

#include <cstdint>

class GPaperUnit : public GAttribute {
public:
    /// The version word trays and bins write; they read versions up to it.
    static constexpr std::uint32_t version() noexcept { return 2; }

    const RWCString& name() const noexcept { return name_; }
    std::int16_t id() const noexcept { return id_; }
    /// Values carried with the unit; nothing interprets them.
    std::int32_t auxValueA() const noexcept { return auxValueA_; }
    void setAuxValueA(std::int32_t value) noexcept { auxValueA_ = value; }
    std::int32_t auxValueB() const noexcept { return auxValueB_; }
    void setAuxValueB(std::int32_t value) noexcept { auxValueB_ = value; }
    /// Sheets the unit holds; -1 unknown.
    std::int32_t capacity() const noexcept { return capacity_; }
    void setCapacity(std::int32_t capacity) noexcept { capacity_ = capacity; }
    /// Sheets in the unit; -1 unknown.
    std::int32_t level() const noexcept { return level_; }
    /// With percent 0, `value` is a sheet count, taken only when below the
    /// capacity. Otherwise a percentage: refused when the capacity is not
    /// positive or the value is above 100 (or negative); 0 gives level 0,
    /// else capacity x value / 100, truncated. 1 when set, 0 when refused
    /// (the level stays).
    std::int32_t setLevel(std::int32_t value, std::int32_t percent);
    /// The display string, owned by the unit.
    GDisplayString* displayString() noexcept { return &displayString_; }
    const GDisplayString* displayString() const noexcept { return &displayString_; }
    /// Replaces the display string by a copy of `value`.
    void setDisplayString(const GDisplayString& value);

protected:
    /// The fields read from a stored head, kept aside until the whole
    /// record has been read so that damaged input changes nothing.
    struct Head {
        std::uint32_t version = 0;
        RWCString name;
        std::int16_t id = 0;
        std::int32_t auxValueA = 0;
        std::int32_t auxValueB = 0;
        std::int32_t capacity = 0;
        std::int32_t level = 0;
    };

    /// Key 0, empty name, id 0, aux values 0, capacity and level -1, default
    /// display string.
    GPaperUnit() = default;
    /// Name (null: empty), id, aux values, capacity and level; default display string.
    GPaperUnit(const char* name, std::int16_t id, std::int32_t auxValueA, std::int32_t auxValueB,
               std::int32_t capacity, std::int32_t level, const std::uint32_t& key);
    GPaperUnit(const GPaperUnit& other) = default;
    GPaperUnit& operator=(const GPaperUnit& other) = default;

    void setName(const RWCString& name) { name_ = name; }
    void clearEmbeddedSerials() override;

    /// The bytes of the GAttribute part, the head and the display string.
    std::uint32_t unitStoreSize() const;
    /// Writes the GAttribute part and the head.
    template <typename Out> void saveHead(Out& out) const;
    /// Restores the GAttribute part and reads the head into `head`. False,
    /// with the restore refused, for a version above version(); false for
    /// a short read or a refused GAttribute part.
    template <typename In> bool restoreHead(In& in, Head& head);
    /// Takes the fields of a head read whole.
    void adoptHead(const Head& head);
    /// Writes the display string record.
    template <typename Out> void saveDisplayString(Out& out) const;
    /// Reads the display string record when `head` is of the current version.
    template <typename In> void restoreDisplayString(In& in, const Head& head);
    /// 1 when `other` has this class id, an equal GAttribute part and a
    /// byte-equal name, equal id, aux values, capacity, level and display
    /// string; else 0. A tray or bin compares its own fields after.
    int unitEqualTo(const GObject* other) const;

private:
    RWCString name_;
    std::int16_t id_ = 0;
    std::int32_t auxValueA_ = 0;
    std::int32_t auxValueB_ = 0;
    std::int32_t capacity_ = -1;
    std::int32_t level_ = -1;
    GDisplayString displayString_;
};
