#pragma once
// The graphic state of a drawing command: a GState holding the seven
// current graphic attributes, each under a fixed key. Members of one family
// replace each other (GState::append matches family id and key), so a
// GNoBrush and a GBrush take turns under the brush key. The bundle's own key
// is always 244, the key under which peripherals keep their graphic state.
//
// Stored form: the GState part (members as its children), u32 version (1;
// read and not checked).

#include "GAttribute.h"
#include "GClassRegistration.h"
#include "GSettingKeys.h"
#include "GState.h"

#include <cstdint>

class GGraphicBundle : public GState {
    GOBJECT_DECLARE(GGraphicBundle)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Empty, key 244.
    GGraphicBundle();
    /// Empty, key 244: the argument is ignored.
    explicit GGraphicBundle(const std::uint32_t& key);
    /// Key, serial and changed flag; shares the other bundle's members.
    GGraphicBundle(const GGraphicBundle& other);
    GGraphicBundle& operator=(const GGraphicBundle& other);
    ~GGraphicBundle() override;

    // The setters write their member key into `attribute` and install it
    // with GState::append, which adopts it: it replaces a member of its
    // family under that key, is deleted when an equal one is there, or is
    // added. The class of the attribute is not checked. Null is ignored, and
    // so is an attribute that already is a member of this bundle (its key
    // stays as it is).
    virtual void setBrush(GAttribute* attribute);
    virtual void setCap(GAttribute* attribute);
    virtual void setClip(GAttribute* attribute);
    virtual void setFillMode(GAttribute* attribute);
    virtual void setJoint(GAttribute* attribute);
    virtual void setPen(GAttribute* attribute);
    virtual void setRasterOperation(GAttribute* attribute);

    // The removers take out the member under their key and hand it to the
    // caller (a copy when another holder still shares it), or null.
    virtual GAttribute* removeBrush();
    virtual GAttribute* removeCap();
    virtual GAttribute* removeClip();
    virtual GAttribute* removeFillMode();
    virtual GAttribute* removeJoint();
    virtual GAttribute* removePen();
    virtual GAttribute* removeRasterOperation();

    // The getters return the member under their key (depth-first, the first
    // match), owned by the bundle, or null.
    virtual GAttribute* brush() const;
    virtual GAttribute* cap() const;
    virtual GAttribute* clip() const;
    virtual GAttribute* fillMode() const;
    virtual GAttribute* joint() const;
    virtual GAttribute* pen() const;
    virtual GAttribute* rasterOperation() const;

    /// GState's + 4.
    std::uint32_t binaryStoreSize() const override;
    /// The key is 244 afterwards whatever was stored.
    GSTORED_FORM

private:
    void setMember(GAttribute* attribute, std::uint32_t memberKey);
    GAttribute* removeMember(std::uint32_t memberKey);
    GAttribute* member(std::uint32_t memberKey) const;
    bool holds(const GAttribute* attribute) const;
};
