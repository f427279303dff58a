#pragma once
// Test doubles of the download bookkeeping: a reference that clones itself
// and a list whose findFor matches by face name alone.

#include "GDownloadedFontList.h"
#include "GDownloadedFontRef.h"

namespace fonttest {

class TestFontRef : public GDownloadedFontRef {
public:
    using GDownloadedFontRef::GDownloadedFontRef;
    GDownloadedFontRef* clone() const override { return new TestFontRef(font()); }
};

class TestFontList : public GDownloadedFontList {
public:
    GDownloadedFontRef* findFor(const GFontInfo& info, const GFontRequest&) override
    {
        for (const Entry& e : entryList())
            if (e.info.faceName == info.faceName)
                return e.reference.get();
        return nullptr;
    }
};

} // namespace fonttest
