// Font-image bytes loaded by the installer's image class through the
// core's reader, written back and read again: whatever the input, the
// rewritten file holds the fonts the image loaded, in the same order, each
// with its selection string and record (past the string lengths and
// offsets, which the writer lays out anew), and the vendor and title.
#include "GFontImageFile.h"

#include "GMassStorage.h"
#include "TestDriverInstance.h"
#include "TestPlatformFactory.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Seen {
    explicit Seen(const GFontImageFile::Font& font)
        : face(font.faceName.str()), selection(font.selectionString.str()), size(font.record.size()),
          rest(font.record.begin() + std::min<std::size_t>(font.record.size(), layoutBytes), font.record.end())
    {
    }
    std::u16string face, selection;
    std::size_t size;
    std::vector<std::uint8_t> rest;
    bool operator==(const Seen&) const = default;
    // Lengths and offsets of the two strings.
    static constexpr std::size_t layoutBytes = 16;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16))
        return 0;
    drvtest::TestPlatformFactory platform;
    drvtest::TestDriverInstance printer;
    std::ofstream(platform.driverHostDirectory() + "/qvdim001.qvd", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (enableMassStorageDevice(&printer, 6, 1) != 1 ||
        setMassStorageFontPath(&printer, 6, RWWString(u"qvdim001.qvd")) != 1)
        return 0;
    std::vector<Seen> loaded;
    std::u16string vendor, title;
    {
        GFontImageFile image(6, &printer);
        for (const auto& font : image.fonts())
            loaded.emplace_back(font);
        vendor = image.vendor().str();
        title = image.title().str();
        image.setVendor(image.vendor());
        image.saveIfDirty();
        if (image.writeFailed())
            return 0; // strings too long for their length fields
    }
    GFontImageFile again(6, &printer);
    std::vector<Seen> reread;
    for (const auto& font : again.fonts())
        reread.emplace_back(font);
    if (reread != loaded || again.vendor().str() != vendor || again.title().str() != title)
        std::abort();
    return 0;
}
