#pragma once
// Which form (paper size code, see GPaperSizeCode.h) and which media type
// the user has loaded in one input tray, as three value attributes of
// key 0. The constructor takes the tray first; the fields and the stored
// form put the form first.
//
// Stored form: the GAttribute part, u32 version (1), then the form, tray
// and media type value attributes, each as a polymorphic record.

#include "GAttribute.h"
#include "GClassRegistration.h"
#include "GValueAttribute.h"

#include <cstdint>

class GFormToTrayAssociation : public GAttribute {
    GOBJECT_DECLARE(GFormToTrayAssociation)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0; tray, form and media type 0.
    GFormToTrayAssociation();
    /// Key 0 and the three ids, tray first.
    GFormToTrayAssociation(std::int16_t tray, std::int16_t form, std::int16_t mediaType);
    /// Key, serial, changed flag and the three attributes with their keys.
    GFormToTrayAssociation(const GFormToTrayAssociation& other);
    GFormToTrayAssociation& operator=(const GFormToTrayAssociation& other);
    ~GFormToTrayAssociation() override;

    std::int16_t tray() const noexcept { return tray_.value(); }
    std::int16_t form() const noexcept { return form_.value(); }
    std::int16_t mediaType() const noexcept { return mediaType_.value(); }

    /// GAttribute's + 4 + the three attributes' records: the bytes the part
    /// writes.
    std::uint32_t binaryStoreSize() const override;
    /// A version word other than 1 stops after the GAttribute part; the ids
    /// keep their values.
    GSTORED_FORM
    /// 1 for the same object; otherwise equal class ids and keys and equal
    /// form, tray and media type attributes.
    int equalTo(const GObject* other) const override;
    /// Visits nothing; always 1.
    std::int16_t accept(GPeripheral* peripheral) override;

protected:
    void clearEmbeddedSerials() override;

private:
    GValueAttribute form_{0, 0};
    GValueAttribute tray_{0, 0};
    GValueAttribute mediaType_{0, 0};
};
