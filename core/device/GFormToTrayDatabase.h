#pragma once
// Which form (paper size code, see GPaperSizeCode.h) and media type the
// user has loaded in each input tray: a list of GFormToTrayAssociation,
// at most one per tray, in the order they were added. A tray without an
// association, or with form 0 and media type 11913, counts as unassigned.
// Every lookup walks the list in order and the first match wins.
//
// Stored form: the GAttribute part, u32 version (1), then the association
// composite's own stored form (its part alone, with no record header). The
// two defaults are not stored.

#include "GAttribute.h"
#include "GAttributeComposite.h"
#include "GClassRegistration.h"

#include <cstdint>

class GFormToTrayAssociation;

class GFormToTrayDatabase : public GAttribute {
    GOBJECT_DECLARE(GFormToTrayDatabase)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// The form of a tray without association: none.
    static constexpr std::int16_t defaultFormId = 0;
    /// The media type of a tray without association: no particular type.
    static constexpr std::int16_t defaultMediaTypeId = 11913;

    /// Key 0, no associations.
    GFormToTrayDatabase();
    explicit GFormToTrayDatabase(const std::uint32_t& key);
    /// Key, serial, changed flag; the associations are shared.
    GFormToTrayDatabase(const GFormToTrayDatabase& other);
    GFormToTrayDatabase& operator=(const GFormToTrayDatabase&) = delete;
    ~GFormToTrayDatabase() override;

    /// The defaults; every constructor sets them and nothing changes them.
    std::int16_t defaultForm() const noexcept { return defaultForm_; }
    std::int16_t defaultMediaType() const noexcept { return defaultMediaType_; }

    /// Removes the tray's association(s), then appends a new one with the ids.
    void assign(std::int16_t tray, std::int16_t form, std::int16_t mediaType);
    /// Removes the tray's association(s); 1 when one was removed, else 0.
    std::int32_t removeTray(std::int16_t tray);
    /// Assigns the tray the default form and media type.
    void resetTray(std::int16_t tray);
    /// Removes every association.
    void clear() override;

    /// 1 when the tray has an association.
    std::int32_t hasTray(std::int16_t tray) const;
    /// The tray's form, or the default form.
    std::int16_t formForTray(std::int16_t tray) const;
    /// The tray's media type, or the default media type.
    std::int16_t mediaTypeForTray(std::int16_t tray) const;
    /// The media type of the first association with the form, or the default.
    std::int16_t mediaTypeForForm(std::int16_t form) const;
    /// The form of the first association with the media type, or the default.
    std::int16_t formForMediaType(std::int16_t mediaType) const;
    /// The first form other than the default, else the default.
    std::int16_t firstAssignedForm() const;
    /// The first media type other than the default, else the default.
    std::int16_t firstAssignedMediaType() const;
    bool isFormAssigned(std::int16_t form) const;
    bool isMediaTypeAssigned(std::int16_t mediaType) const;
    /// True when one association has both.
    bool isFormAndTypeAssigned(std::int16_t form, std::int16_t mediaType) const;
    /// True when some association differs from the defaults in either id.
    bool hasAssignments() const;
    /// The first association with the id, owned by the database; null when none.
    GFormToTrayAssociation* findByTray(std::int16_t tray) const;
    GFormToTrayAssociation* findByForm(std::int16_t form) const;
    GFormToTrayAssociation* findByMediaType(std::int16_t mediaType) const;
    /// The associations, in order (owned by the database).
    const GAttributeComposite& associations() const noexcept { return associations_; }

    /// GAttribute's + 4 + the composite's stored size.
    std::uint32_t binaryStoreSize() const override;
    /// A version word other than 1 stops after the GAttribute part and
    /// leaves the associations. Restored children that are not
    /// associations are dropped.
    GSTORED_FORM
    /// 1 for the same object; otherwise equal class ids and keys and equal
    /// association composites.
    int equalTo(const GObject* other) const override;
    /// The node count of the association composite as last restored.
    std::uint32_t restoredTreeSize() const override;
    /// Visits nothing; always 1.
    std::int16_t accept(GPeripheral* peripheral) override;

protected:
    void clearEmbeddedSerials() override;

private:
    template <typename Match> GFormToTrayAssociation* findFirst(Match match) const;
    void dropNonAssociations();

    std::int16_t defaultMediaType_ = defaultMediaTypeId;
    std::int16_t defaultForm_ = defaultFormId;
    GAttributeComposite associations_;
};
