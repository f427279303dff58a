#pragma once
// A paper-page session over a printer whose DIMM locations the font tests
// fill with images of their own.

#include "PaperPageSupport.h"

#include "GDriverInstance.h"
#include "GFontImageFile.h"
#include "GMassStorage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace papertest {

class FontImageTest : public PaperTest {
protected:
    GDriverInstance* printer = nullptr;

    void SetUp() override
    {
        PaperTest::SetUp();
        open();
        printer = session->host();
        ASSERT_NE(printer, nullptr);
    }
    /// Enables `location` and writes an image titled `title` holding `faces`.
    void makeImage(std::int32_t location, const char16_t* title, std::vector<const char16_t*> faces)
    {
        ASSERT_EQ(enableMassStorageDevice(printer, location, 1), 1);
        GFontImageFile image(location, printer);
        image.setTitle(RWWString(title));
        std::vector<std::uint8_t> record(28, 0);
        record[21] = 2;
        record[24] = 1;
        record[26] = 5;
        for (const char16_t* face : faces)
            ASSERT_TRUE(image.addFont(RWWString(face), RWWString(u"sel"), record.data(), record.size()));
        image.saveIfDirty();
        ASSERT_FALSE(image.writeFailed());
    }
};

} // namespace papertest
