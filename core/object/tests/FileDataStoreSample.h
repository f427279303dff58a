#pragma once
// One fixed set of values and objects that a file data store is filled
// with in one process and checked in another (FileDataStoreTool and the
// store tests).

#include "GBinaryData.h"
#include "GFileDataStore.h"
#include "GPersistableLong.h"
#include "GPersistableULong.h"
#include "GSelectionString.h"
#include "MPersistentComposite.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace filestoresample {

/// The object stored under the number 406 and under the name "Layout".
inline std::unique_ptr<MPersistentComposite> layout()
{
    auto composite = std::make_unique<MPersistentComposite>(0x5150u);
    auto* n = new GPersistableLong(-5);
    n->setKey(1u);
    composite->append(n);
    composite->append(new GSelectionString("Letter", 2, 3u));
    composite->append(new GPersistableULong(0xFEDCBA98u));
    return composite;
}

/// Non-ASCII text with a surrogate pair.
inline RWWString ownerText()
{
    return RWWString(std::u16string(u"Zo\u00EB \u2211 \U0001F5A8 done"));
}

inline std::vector<std::uint8_t> blob()
{
    std::vector<std::uint8_t> bytes(300);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return bytes;
}

inline RWWString name(const char* ascii)
{
    return RWWString(ascii, RWWString::ascii);
}

/// Fills `store`; "Copies" is written twice so the replaced value is the
/// one that must survive. 1 when every setter succeeded.
inline bool write(GFileDataStore& store)
{
    const auto bytes = blob();
    const auto object = layout();
    return store.setDword(name("Copies"), 1) && store.setDword(name("Copies"), 42) &&
           store.setString(name("Owner"), ownerText()) &&
           store.setBinary(name("Blob"), bytes.data(), static_cast<std::uint32_t>(bytes.size())) &&
           store.setBinary(name("Empty"), nullptr, 0) && store.storeObject(406u, object.get()) &&
           store.storeObject(name("Layout"), object.get());
}

/// Empty when `store` holds exactly what write stored, else what differs.
inline std::string check(GFileDataStore& store)
{
    std::string problems;
    if (store.dword(name("Copies"), 7) != 42)
        problems += "Copies; ";
    if (store.string(name("Owner"), RWWString()) != ownerText())
        problems += "Owner; ";
    const auto bytes = blob();
    std::vector<std::uint8_t> got(bytes.size() + 8, 0);
    std::uint32_t size = 0;
    if (!store.binary(name("Blob"), got.data(), static_cast<std::uint32_t>(got.size()), size) ||
        size != bytes.size() || !std::equal(bytes.begin(), bytes.end(), got.begin()))
        problems += "Blob; ";
    if (!store.binary(name("Empty"), nullptr, 0, size) || size != 0)
        problems += "Empty; ";
    const auto expected = layout();
    const std::unique_ptr<GObject> byNumber(store.restoreObject(406u));
    if (!byNumber || !expected->equalTo(byNumber.get()))
        problems += "406; ";
    const std::unique_ptr<GObject> byName(store.restoreObject(name("Layout")));
    if (!byName || !expected->equalTo(byName.get()))
        problems += "Layout; ";
    if (store.dword(name("Never stored"), 7) != 7)
        problems += "Never stored; ";
    return problems;
}

} // namespace filestoresample
