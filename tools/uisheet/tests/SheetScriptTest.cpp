// The sheet tool's script: what a sound script reads as, and every fault
// refused with its line before anything is played.
#include "SheetScript.h"

#include <gtest/gtest.h>

#include <string>

namespace uisheet {
namespace {

using Kind = Act::Kind;

// One sound script is read whole and its tree of acts is then checked. Control ids and signed
// arguments land in separate fields, id and number, and a dialog act holds its block in its own
// acts.
TEST(SheetScript, ActsWithTheirArgumentsAndNestedDialogBlocks)
{
    // The script mixes in what the reader has to skip: a comment line, a blank line, a CRLF
    // ending, indentation and a trailing comment.
    const Script good = readScript("# a comment\n"
                                   "page 3000\r\n"
                                   "  check 3011   # trailing comment\n"
                                   "\n"
                                   "choose 6011 \"Draft \\\"x\\\" \\\\ \xC3\xA9\xF0\x9F\x98\x80\"\n"
                                   "dialog 6700\n"
                                   "  type 6701 \"CONFIDENTIAL\"\n"
                                   "  dialog 11511\n"
                                   "    ok\n"
                                   "  end\n"
                                   "  spin 6703 -3\n"
                                   "  cancel\n"
                                   "end\n"
                                   "answer no\n"
                                   "select 3041 2\n"
                                   "leave 3015\n"
                                   "file \"fonts/Tall \\\"A\\\".qvd\"\n"
                                   "cancel\n");
    ASSERT_EQ(good.error, "");
    // Only the sheet's own acts count here: page, check, choose, dialog, answer, select, leave,
    // file and cancel. The size is asserted because the lines below index into the list.
    ASSERT_EQ(good.acts.size(), 9u);
    EXPECT_EQ(good.acts[0].kind, Kind::page);
    EXPECT_EQ(good.acts[0].id, 3000);
    // The two escapes are undone and the UTF-8 bytes become UTF-16, so the four bytes F0 9F 98 80
    // turn into a surrogate pair.
    EXPECT_EQ(good.acts[2].text, u"Draft \"x\" \\ \u00E9\U0001F600");
    const Act& dialog = good.acts[3];
    EXPECT_EQ(dialog.kind, Kind::dialog);
    EXPECT_EQ(dialog.line, 6u);
    ASSERT_EQ(dialog.acts.size(), 4u);
    EXPECT_EQ(dialog.acts[1].kind, Kind::dialog);
    ASSERT_EQ(dialog.acts[1].acts.size(), 1u);
    EXPECT_EQ(dialog.acts[1].acts[0].kind, Kind::ok) << "inside a block ok is the dialog's";
    EXPECT_EQ(dialog.acts[2].number, -3);
    EXPECT_EQ(dialog.acts[3].kind, Kind::cancel);
    EXPECT_EQ(good.acts[4].number, 7) << "IDNO";
    EXPECT_EQ(good.acts[5].number, 2);
    EXPECT_EQ(good.acts[6].kind, Kind::leave);
    EXPECT_EQ(good.acts[6].id, 3015);
    EXPECT_EQ(good.acts[7].kind, Kind::file);
    EXPECT_EQ(good.acts[7].text, u"fonts/Tall \"A\".qvd");
    EXPECT_EQ(good.acts.back().kind, Kind::cancel);
}

TEST(SheetScript, FaultsAreRefusedWithTheirLine)
{
    // The loop runs to maxDepth inclusive, one block more than allowed: with a limit of 8 the
    // ninth line is the one refused, ahead of the missing ends.
    const std::string deep = [] {
        std::string text;
        for (std::size_t i = 0; i <= maxDepth; ++i)
            text += "dialog 100\n";
        return text;
    }();
    // Faults found only at the end still name a line: an unclosed block that of its dialog act, an
    // unclosed sheet that of its last act. An empty or oversized script has no line to name. The
    // text is a std::string because one case holds a NUL, which needs its length of 12 given. The
    // bytes ED A0 80 would encode a surrogate, which UTF-8 forbids.
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "the script does not close the sheet with ok or cancel"},
        {"click 1\n", "line 1: the script does not close the sheet with ok or cancel"},
        {"press 1\nok\n", "line 1: unknown act \"press\""},
        {"click 0\nok\n", "line 1: the control id must be a number from 1 to 65535"},
        {"click 65536\nok\n", "line 1: the control id must be a number from 1 to 65535"},
        {"click 12x\nok\n", "line 1: the control id must be a number from 1 to 65535"},
        {"page\nok\n", "line 1: the template id must be a number from 1 to 65535"},
        {"leave\nok\n", "line 1: the control id must be a number from 1 to 65535"},
        {"select 10 -1\nok\n", "line 1: the index must be a number from 0 to 32767"},
        {"spin 10 1001\nok\n", "line 1: the delta must be a number from -1000 to 1000"},
        {"file fonts/a.qvd\nok\n", "line 1: a quoted text is expected"},
        {"file \"\"\nok\n", "line 1: the path is empty"},
        {"type 10 CONFIDENTIAL\nok\n", "line 1: a quoted text is expected"},
        {"type 10 \"open\nok\n", "line 1: the text has no closing quote"},
        {"type 10 \"a\\nb\"\nok\n", "line 1: only \\\" and \\\\ are escapes"},
        {"type 10 \"\xC3\"\nok\n", "line 1: the text is not UTF-8"},
        {"type 10 \"\xED\xA0\x80\"\nok\n", "line 1: the text is not UTF-8"},
        {"type 10 \"" + std::string(maxTextLength + 1, 'x') + "\"\nok\n",
         "line 1: the text is longer than 1024 characters"},
        {"answer maybe\nok\n", "line 1: the answer must be ok, cancel, yes or no"},
        {"ok now\n", "line 1: unexpected text after the act"},
        {"click 1\n\nend\nok\n", "line 3: end without a dialog block"},
        {"dialog 100\nclick 1\nok\n", "line 1: the dialog block has no end"},
        {"dialog 100\npage 3000\nend\nok\n", "line 2: page is an act of the sheet, not of a dialog"},
        {deep + "ok\n", "line 9: dialog blocks nest deeper than 8"},
        {"ok\nclick 1\n", "line 2: nothing may follow the sheet's ok or cancel"},
        {std::string("click 1\0\nok\n", 12), "line 1: the line holds a NUL byte"},
        {"select 3041 2 ;\nok\n", "line 1: unexpected text after the act"},
        {std::string(maxLineLength + 1, ' ') + "\nok\n", "line 1: the line is longer than 4096 characters"},
        {std::string(maxBytes + 1, '\n'), "the script is larger than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        const Script s = readScript(c.text);
        // Some texts run to a megabyte, so a failure prints only the first 60 characters.
        EXPECT_EQ(s.error, c.error) << c.text.substr(0, 60);
        // Acts read before the fault are dropped too, as in "ok\nclick 1\n", where the first line
        // is sound.
        EXPECT_TRUE(s.acts.empty());
    }
    std::string many;
    for (std::size_t i = 0; i < maxActs; ++i)
        many += "click 1\n";
    EXPECT_EQ(readScript(many + "ok\n").error, "line 10001: more than 10000 acts");
}

} // namespace
} // namespace uisheet
