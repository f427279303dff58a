// A font record that cannot be allocated fails the text that needed it with
// the back-end's memory code; the job and the process go on.

#include "FailingAllocator.h"
#include "GDownloadFace.h"
#include "GPostScriptDownloadedFont.h"
#include "PsFontSupport.h"

#include <gtest/gtest.h>

namespace {

using pstest::FontPlatform;
using pstest::textRun;

TEST(PostScriptFontRecordMemory, AFailedRecordFailsTheTextOnly)
{
    FontPlatform fonts;
    if (!fonts.hasDejaVu())
        GTEST_SKIP() << pstest::dejaVuPath() << " is missing";
    struct Case {
        const char* name;
        std::int16_t trueTypeMode; // setting 570
        bool downloadFace;
    };
    const Case cases[] = {
        {"Type 42 text", 0, false},
        {"Type 1 text", 1, false},
        {"a downloaded face", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pstest::PsPrinter printer;
        ASSERT_EQ(printer.start({{570, c.trueTypeMode}}), 0);
        ASSERT_EQ(printer.page(), 0);
        GTTFont* font = FontPlatform::font(1, 100);
        font->setFontNumber(4);
        GCommand* first = c.downloadFace ? static_cast<GCommand*>(new GDownloadFace(new GTTFont(*font), 0))
                                         : textRun(new GTTFont(*font), 16, {'A'}, {}, 100, 100);
        objtest::failAllocationsOfSize(sizeof(GPostScriptDownloadedFont), 1);
        EXPECT_EQ(printer.play(first), GPostScript::outOfMemory);
        objtest::failAllocations(0);
        // With memory back, the same font is made and used.
        EXPECT_EQ(printer.play(textRun(new GTTFont(*font), 16, {'B'}, {}, 100, 300)), 0);
        EXPECT_EQ(printer.pageEnd(), 0);
        EXPECT_EQ(printer.end(), 0);
        EXPECT_NE(printer.output().find("<42>"), std::string::npos) << "the second text is printed";
        delete font;
    }
}

} // namespace
