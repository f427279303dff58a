// The document sheet end to end, by control id through the sheet tool: A4
// saved as a quick set and OK gives a DEVMODE whose private settings hold
// A4 and no sheet state; reopened from it the sheet shows A4 and the set;
// Cancel gives the DEVMODE back unchanged and keeps only the new quick set;
// the job tool prints each printer's DEVMODE on A4. Then the two runs: four
// pages a sheet on A4 with a watermark, and a two-sided Letter booklet,
// each with exactly its values, printed and read back from the interpreters.
#include "SheetToolSupport.h"

#include "GAttributeComposite.h"
#include "GDevMode.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"
#include "PageInterpreter.h"
#include "PrintedJobCheck.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace uisheet {
namespace {

class ReadOnlyDevMode : public GDriverDevMode {
public:
    ReadOnlyDevMode() : GDriverDevMode(nullptr) {}
    std::int32_t kindFlag() const override { return 1; }
    std::uint16_t specVersion() const override { return devmode::specVersion; }
};

/// The private settings of a DEVMODE file's DEVMODE.
std::unique_ptr<GAttributeComposite> privateSettings(const std::string& file)
{
    if (file.size() != 16 + devmode::totalSize)
        return nullptr;
    ReadOnlyDevMode dm;
    std::memcpy(dm.buffer(), file.data() + 16, devmode::totalSize);
    return std::unique_ptr<GAttributeComposite>(dm.restoreSettings());
}

/// The DEVMODE file with its private settings' first-pages source (364/258)
/// set to `source`, its public part as it was: what an older driver wrote.
std::string withPrivateSource(const std::string& file, std::int16_t source)
{
    if (file.size() != 16 + devmode::totalSize)
        return {};
    ReadOnlyDevMode dm;
    std::memcpy(dm.buffer(), file.data() + 16, devmode::totalSize);
    const std::unique_ptr<GAttributeComposite> settings(dm.restoreSettings());
    auto* job = settings ? dynamic_cast<GAttributeComposite*>(settings->findByKey(364)) : nullptr;
    auto* v = job ? dynamic_cast<GValueAttribute*>(job->findByKey(258)) : nullptr;
    if (v == nullptr)
        return {};
    v->setValue(source);
    devmode::PrivateData& data = dm.privateArea().data;
    const std::size_t n = dm.serializeSettings(data.data, devmode::dataCapacity, settings.get());
    if (n == 0)
        return {};
    data.length.set(static_cast<std::uint16_t>(n));
    std::string out = file.substr(0, 16);
    out.append(reinterpret_cast<const char*>(dm.buffer()), devmode::totalSize);
    return out;
}

const GObject* child(const GObject* parent, std::uint32_t key)
{
    return parent ? const_cast<GObject*>(parent)->findByKey(key) : nullptr;
}

std::int16_t value(const GObject* parent, std::uint32_t group, std::uint32_t key)
{
    const auto* v = dynamic_cast<const GValueAttribute*>(child(child(parent, group), key));
    return v ? v->value() : -1;
}

/// Every value and text of a settings tree by its key path ("362/329/266"),
/// a group's entries numbered where keys repeat.
void flatten(const GAttributeComposite& group, const std::string& path, std::map<std::string, std::string>& out)
{
    std::map<std::uint32_t, int> seen;
    for (int i = 0; i < group.entries(); ++i) {
        const GAttribute* a = group.at(static_cast<std::uint32_t>(i));
        if (a == nullptr)
            continue;
        std::string at = path + std::to_string(a->key());
        if (const int n = seen[a->key()]++; n > 0)
            at += "#" + std::to_string(n);
        if (const auto* v = dynamic_cast<const GValueAttribute*>(a))
            out[at] = std::to_string(v->value());
        else if (const auto* t = dynamic_cast<const GStringAttribute*>(a))
            out[at] = "\"" + std::string(t->value().view()) + "\"";
        else if (const auto* g = dynamic_cast<const GAttributeComposite*>(a))
            flatten(*g, at + "/", out);
        else
            out[at] = "?";
    }
}

/// The paths whose values differ between two DEVMODE files' private
/// settings, each as "path: before -> after".
std::vector<std::string> changes(const std::string& before, const std::string& after)
{
    std::map<std::string, std::string> a, b;
    if (const auto t = privateSettings(before))
        flatten(*t, "", a);
    if (const auto t = privateSettings(after))
        flatten(*t, "", b);
    std::vector<std::string> out;
    for (const auto& [path, value] : b)
        if (const auto it = a.find(path); it == a.end() || it->second != value)
            out.push_back(path + ": " + (it == a.end() ? "-" : it->second) + " -> " + value);
    for (const auto& [path, value] : a)
        if (b.find(path) == b.end())
            out.push_back(path + ": " + value + " -> -");
    return out;
}

/// The line of `dump` (sheet.txt) that starts with the item's id.
std::string itemLine(const std::string& dump, int id)
{
    const std::string start = "\n  " + std::to_string(id) + " ";
    const std::size_t at = dump.find(start);
    if (at == std::string::npos)
        return {};
    return dump.substr(at + 1, dump.find('\n', at + 1) - at - 1);
}

TEST(SheetEndToEnd, OkReopenAndCancelThroughTheDocumentSheet)
{
    drvtest::TempDir folder{"sheetend"};
    const std::string f = folder.path();
    const std::string state = " --state " + f + "/state";
    writeFile(f + "/a4.sheet", "page 2000\n"
                               "choose 2015 \"A4\"\n"
                               "page 3000\n"
                               "type 1011 \"Office A4\"\n"
                               "click 1012\n"
                               "ok\n");
    std::string said;
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " --pages " + f + "/a4 -o " + f + "/a4.dm " + f + "/a4.sheet", said), 0)
        << said;
    const std::string a4 = readFile(f + "/a4.dm");
    const std::unique_ptr<GAttributeComposite> settings = privateSettings(a4);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(value(settings.get(), 362, 260), 23) << "A4";
    EXPECT_EQ(child(settings.get(), 283), nullptr) << "the sheet's own state stays out of the DEVMODE";
    EXPECT_NE(itemLine(readFile(f + "/a4/sheet.txt"), 1011).find("\"Office A4\""), std::string::npos)
        << readFile(f + "/a4/sheet.txt");

    // Reopened from that DEVMODE: A4 and the saved set; Cancel keeps the DEVMODE.
    writeFile(f + "/look.sheet", "page 2000\ncancel\n");
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " --devmode " + f + "/a4.dm --pages " + f + "/look -o " + f +
                                           "/look.dm " + f + "/look.sheet",
                         said),
              0)
        << said;
    std::string dump = readFile(f + "/look/sheet.txt");
    EXPECT_NE(itemLine(dump, 2015).find("\"A4\""), std::string::npos) << dump;
    EXPECT_NE(itemLine(dump, 1011).find("Office A4"), std::string::npos) << dump;
    EXPECT_EQ(readFile(f + "/look.dm"), a4);

    // Letter saved as a second set, then Cancel: the DEVMODE comes back as it
    // went in, and only the quick sets were stored.
    writeFile(f + "/letter.sheet", "page 2000\n"
                                   "choose 2015 \"Letter\"\n"
                                   "page 3000\n"
                                   "type 1011 \"Plain letter\"\n"
                                   "click 1012\n"
                                   "cancel\n");
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " --devmode " + f + "/a4.dm -o " + f + "/letter.dm " + f +
                                           "/letter.sheet",
                         said),
              0)
        << said;
    EXPECT_EQ(readFile(f + "/letter.dm"), a4);
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " --devmode " + f + "/a4.dm --pages " + f + "/after " + f +
                                           "/look.sheet",
                         said),
              0)
        << said;
    dump = readFile(f + "/after/sheet.txt");
    EXPECT_NE(itemLine(dump, 2015).find("\"A4\""), std::string::npos) << dump;
    EXPECT_NE(itemLine(dump, 1011).find("Plain letter"), std::string::npos) << dump;
    EXPECT_NE(itemLine(dump, 1011).find("Office A4"), std::string::npos) << dump;
}

TEST(SheetEndToEnd, EachPrintersSheetSettingsPrintThroughTheJobTool)
{
    drvtest::TempDir folder{"sheetprint"};
    const std::string f = folder.path();
    writeFile(f + "/a4.sheet", "page 2000\nchoose 2015 \"A4\"\nok\n");
    writeFile(f + "/job.txt", "devmode \"a4.dm\"\n"
                              "document \"Sheet settings\"\n"
                              "page ; rect 300 300 1500 900 ; endpage\n"
                              "page ; ellipse 600 600 1800 1800 ; endpage\n"
                              "enddocument\n");
    using Language = drvtest::PageInterpreter::Language;
    const struct {
        const char* printer;
        const char* shown;
        Language language;
    } printers[] = {
        {"mono-pclxl", "MediaSize ubyte_array[2] \"A4\"", Language::pclXl},
        {"colour-pcl5e", "ESC &l26A", Language::pcl5e},
        {"postscript", "/PageSize [595 842]", Language::postScript},
    };
    for (const auto& p : printers) {
        SCOPED_TRACE(p.printer);
        const std::string printer = p.printer;
        std::string said;
        ASSERT_EQ(runProgram(UISHEET_PATH, "--printer " + printer + " -o " + f + "/a4.dm " + f + "/a4.sheet", said), 0)
            << said;
        ASSERT_EQ(runProgram(QVJOB_PATH, "run --state " + f + "/state --printer " + printer + " -o " + f + "/out.prn " +
                                             f + "/job.txt",
                             said),
                  0)
            << said;
        const drvtest::PrintedJobCheck check = drvtest::checkPrintedJob(p.language, readFile(f + "/out.prn"));
        EXPECT_TRUE(check.ok) << check.complaint;
        EXPECT_NE(check.dump.find(p.shown), std::string::npos) << check.dump.substr(0, 3000);

        // Printed by the interpreter: two pages in A4's proportions.
        bool mustFail = false;
        if (const std::string why = drvtest::PageInterpreter::unavailable(p.language, mustFail); !why.empty()) {
            if (mustFail) {
                ADD_FAILURE() << why;
            }
            continue;
        }
        const auto rendering = drvtest::PageInterpreter::render(p.language, f + "/out.prn", 30);
        EXPECT_TRUE(rendering.error.empty()) << rendering.error;
        EXPECT_TRUE(rendering.complaints.empty()) << rendering.output;
        ASSERT_EQ(rendering.pages.size(), 2u) << rendering.output;
        for (const drvtest::GreyPage& page : rendering.pages) {
            const double ratio = static_cast<double>(page.height()) / page.width();
            EXPECT_NEAR(ratio, 1169.0 / 827.0, 0.03) << page.width() << " x " << page.height();
        }
    }
}

/// Pixels of a raw colour map (P6, 8 bits) whose red stands well above its
/// green and blue, and pixels with any ink; -1 when it is no such map.
std::pair<long, long> redAndInk(const std::string& ppm, long* redTop = nullptr, long* redBottom = nullptr,
                                long* height = nullptr)
{
    std::size_t at = 0;
    std::vector<long> header;
    if (ppm.compare(0, 2, "P6") != 0)
        return {-1, -1};
    at = 2;
    while (header.size() < 3 && at < ppm.size()) {
        if (ppm[at] == '#') {
            at = ppm.find('\n', at);
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(ppm[at]))) {
            long v = 0;
            while (at < ppm.size() && std::isdigit(static_cast<unsigned char>(ppm[at])) && v < 100000)
                v = v * 10 + (ppm[at++] - '0');
            header.push_back(v);
        } else {
            ++at;
        }
    }
    if (header.size() != 3 || header[2] != 255 || at >= ppm.size())
        return {-1, -1};
    ++at;
    const std::size_t bytes = static_cast<std::size_t>(header[0]) * static_cast<std::size_t>(header[1]) * 3;
    if (ppm.size() - at < bytes)
        return {-1, -1};
    long red = 0, ink = 0, top = header[1], bottom = -1;
    for (std::size_t i = at; i < at + bytes; i += 3) {
        const int r = static_cast<unsigned char>(ppm[i]), g = static_cast<unsigned char>(ppm[i + 1]),
                  b = static_cast<unsigned char>(ppm[i + 2]);
        if (r > 160 && g < 100 && b < 100) {
            ++red;
            const long row = static_cast<long>((i - at) / 3) / header[0];
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
        ink += r < 250 || g < 250 || b < 250;
    }
    if (redTop)
        *redTop = top;
    if (redBottom)
        *redBottom = bottom;
    if (height)
        *height = header[1];
    return {red, ink};
}

// The colour printer's finishing page offers colour and greys; each choice
// reaches the DEVMODE, and the job printed with it has red ink or none.
TEST(SheetEndToEnd, ColourChosenInTheSheetPrintsInColour)
{
    drvtest::TempDir folder{"sheetcolour"};
    const std::string f = folder.path();
    writeFile(f + "/job.txt", "document \"Red\"\n"
                              "page ; nopen ; brush rgb 255 0 0 ; rect 600 600 1800 1800 ; endpage\n"
                              "enddocument\n");
    const struct {
        const char* name;
        int item;
        std::int16_t stored;
        bool red;
    } choices[] = {{"colour", 3042, 0, true}, {"grey", 3043, 1, false}};
    for (const auto& c : choices) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        std::string said;
        writeFile(f + "/" + name + ".sheet", "page 3000\nclick " + std::to_string(c.item) + "\nok\n");
        ASSERT_EQ(runProgram(UISHEET_PATH, "--printer colour-pcl5e --pages " + f + "/" + name + " -o " + f + "/" +
                                               name + ".dm " + f + "/" + name + ".sheet",
                             said),
                  0)
            << said;
        const std::unique_ptr<GAttributeComposite> settings = privateSettings(readFile(f + "/" + name + ".dm"));
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(value(settings.get(), 362, 296), c.stored);
        const std::string dump = readFile(f + "/" + name + "/sheet.txt");
        EXPECT_NE(itemLine(dump, c.item).find("checked"), std::string::npos) << itemLine(dump, c.item);

        ASSERT_EQ(runProgram(QVJOB_PATH, "run --state " + f + "/state --printer colour-pcl5e --devmode " + f + "/" +
                                             name + ".dm -o " + f + "/" + name + ".prn " + f + "/job.txt",
                             said),
                  0)
            << said;
        DRV_REQUIRE_INTERPRETER(drvtest::PageInterpreter::Language::pcl5e);
        const std::string gpcl6 = drvtest::PageInterpreter::program(drvtest::PageInterpreter::Language::pcl5e);
        ASSERT_EQ(runProgram(gpcl6, "-q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r30 -sOutputFile=" + f + "/" + name +
                                        ".ppm " + f + "/" + name + ".prn",
                             said),
                  0)
            << said;
        const auto [red, ink] = redAndInk(readFile(f + "/" + name + ".ppm"));
        ASSERT_GT(ink, 100) << "the square prints";
        if (c.red)
            EXPECT_GT(red, ink / 2) << "red ink";
        else
            EXPECT_EQ(red, 0) << "greys only";
    }
}

// Run 1: A4, four pages a sheet and the "Draft" watermark, saved as a quick set.
constexpr const char* fourUpScript = "page 2000\n"
                                     "choose 2015 \"A4\"\n"
                                     "page 3000\n"
                                     "spin 3016 1\n"
                                     "spin 3016 1\n"
                                     "page 6000\n"
                                     "choose 6011 \"Draft\"\n"
                                     "type 1011 \"Four up draft\"\n"
                                     "click 1012\n"
                                     "ok\n";

// Run 2, from run 1's DEVMODE: two-sided printing leaves the booklet
// disabled while four pages go on a sheet (its indicator says why); then one
// page a sheet, Letter, a booklet and no watermark.
constexpr const char* bookletScript = "page 3000\n"
                                      "check 3011\n"
                                      "answer ok\n"
                                      "click 3026\n"
                                      "spin 3016 -1\n"
                                      "spin 3016 -1\n"
                                      "page 2000\n"
                                      "choose 2015 \"Letter\"\n"
                                      "page 3000\n"
                                      "choose 3025 \"Left binding, Letter\"\n"
                                      "page 6000\n"
                                      "choose 6011 \"<none>\"\n"
                                      "ok\n";

TEST(SheetEndToEnd, FourUpWatermarkThenBookletByControlId)
{
    drvtest::TempDir folder{"sheetruns"};
    const std::string f = folder.path();
    const std::string state = " --state " + f + "/state";
    std::string said;
    const auto sheet = [&](const std::string& name, const std::string& script, const std::string& from) {
        writeFile(f + "/" + name + ".sheet", script);
        const std::string start = from.empty() ? std::string() : " --devmode " + f + "/" + from + ".dm";
        return runProgram(UISHEET_PATH, state + start + " --pages " + f + "/" + name + " -o " + f + "/" + name +
                                            ".dm " + f + "/" + name + ".sheet",
                          said);
    };
    ASSERT_EQ(sheet("plain", "ok\n", ""), 0) << said;
    const std::string plain = readFile(f + "/plain.dm");

    // Run 1: exactly A4, four up and the watermark's selection.
    ASSERT_EQ(sheet("run1", fourUpScript, ""), 0) << said;
    const std::string run1 = readFile(f + "/run1.dm");
    const std::unique_ptr<GAttributeComposite> settings1 = privateSettings(run1);
    ASSERT_NE(settings1, nullptr);
    EXPECT_EQ(child(settings1.get(), 283), nullptr);
    EXPECT_EQ(changes(plain, run1),
              (std::vector<std::string>{"362/260: 1 -> 23", "362/329/266: 1 -> 4", "364/379/383: \"\" -> \"Draft\"",
                                        "376: \"Defaults\" -> \"Four up draft\""}));

    // Reopened from it: the sheet shows those values and the saved set.
    ASSERT_EQ(sheet("look1", "cancel\n", "run1"), 0) << said;
    std::string dump = readFile(f + "/look1/sheet.txt");
    EXPECT_NE(itemLine(dump, 2015).find("\"A4\""), std::string::npos) << dump;
    EXPECT_NE(itemLine(dump, 3015).find("\"4\""), std::string::npos) << dump;
    EXPECT_NE(itemLine(dump, 6011).find("\"Draft\" sel=1"), std::string::npos) << dump;
    EXPECT_NE(itemLine(dump, 1011).find("Four up draft"), std::string::npos) << dump;
    EXPECT_EQ(readFile(f + "/look1.dm"), run1);

    // Changes and a second set, then Cancel: the DEVMODE comes back as it
    // went in; only the quick set was stored.
    ASSERT_EQ(sheet("dropped",
                    "page 6000\nchoose 6011 \"Confidential\"\npage 3000\nspin 3016 1\ntype 1011 \"Six up\"\n"
                    "click 1012\ncancel\n",
                    "run1"),
              0)
        << said;
    EXPECT_EQ(readFile(f + "/dropped.dm"), run1);
    ASSERT_EQ(sheet("look2", "cancel\n", "run1"), 0) << said;
    dump = readFile(f + "/look2/sheet.txt");
    EXPECT_NE(itemLine(dump, 1011).find("Six up"), std::string::npos) << dump;
    EXPECT_NE(itemLine(dump, 3015).find("\"4\""), std::string::npos) << dump;
    EXPECT_NE(itemLine(dump, 6011).find("\"Draft\""), std::string::npos) << dump;

    // Run 2: first the booklet disabled while four pages go on a sheet.
    ASSERT_EQ(sheet("fourduplex", "page 3000\ncheck 3011\ncancel\n", "run1"), 0) << said;
    dump = readFile(f + "/fourduplex/sheet.txt");
    EXPECT_NE(itemLine(dump, 3011).find("checked"), std::string::npos) << dump;
    EXPECT_NE(itemLine(dump, 3025).find("disabled"), std::string::npos) << dump;
    EXPECT_EQ(itemLine(dump, 3026).find("hidden"), std::string::npos) << dump;
    ASSERT_EQ(sheet("run2", bookletScript, "run1"), 0) << said;
    dump = readFile(f + "/run2/sheet.txt");
    EXPECT_NE(dump.find("\"Not available while several pages are printed on one sheet.\""), std::string::npos)
        << dump;
    const std::string run2 = readFile(f + "/run2.dm");
    const std::unique_ptr<GAttributeComposite> settings2 = privateSettings(run2);
    ASSERT_NE(settings2, nullptr);
    EXPECT_EQ(child(settings2.get(), 283), nullptr);
    EXPECT_EQ(changes(plain, run2),
              (std::vector<std::string>{"362/253: 0 -> 1", "362/279: 0 -> 1", "362/280: 0 -> 1",
                                        "376: \"Defaults\" -> \"Untitled\"", "377: 0 -> 1"}));
    ASSERT_EQ(sheet("look3", "cancel\n", "run2"), 0) << said;
    dump = readFile(f + "/look3/sheet.txt");
    EXPECT_NE(itemLine(dump, 2015).find("\"Letter\""), std::string::npos) << dump;
    EXPECT_NE(itemLine(dump, 3015).find("\"1\""), std::string::npos) << dump;
    EXPECT_NE(itemLine(dump, 3011).find("checked"), std::string::npos) << dump;
    EXPECT_NE(itemLine(dump, 3025).find("\"Left binding, Letter\""), std::string::npos) << dump;
    EXPECT_EQ(readFile(f + "/look3.dm"), run2);
}

/// A job of `pages` pages at `dpi` taking the DEVMODE file `devMode`: page k
/// holds a block and k bars below it, so a run of ink across them counts k + 1.
std::string countedPages(const std::string& devMode, int pages, int dpi, const std::string& extra = {})
{
    const auto at = [dpi](double inches) { return std::to_string(static_cast<int>(inches * dpi)); };
    std::string job = "devmode \"" + devMode + "\"\n" + extra + "document \"Sheet runs\"\n";
    for (int k = 1; k <= pages; ++k) {
        job += "page ; nopen ; brush rgb 0 0 0 ; rect " + at(1) + " " + at(1) + " " + at(4) + " " + at(3);
        for (int bar = 0; bar < k; ++bar)
            job += " ; rect " + at(1) + " " + at(4 + bar * 0.6) + " " + at(5) + " " + at(4.3 + bar * 0.6);
        job += " ; endpage\n";
    }
    return job + "enddocument\n";
}

/// The most runs of ink a row or a column of `box` crosses.
int inkRuns(const drvtest::GreyPage& page, drvtest::PixelBox box)
{
    int most = 0;
    for (int x = box.left; x < box.right; ++x) {
        int runs = 0;
        for (int y = box.top; y < box.bottom; ++y)
            runs += page.ink(x, y) && (y == box.top || !page.ink(x, y - 1)) ? 1 : 0;
        most = std::max(most, runs);
    }
    for (int y = box.top; y < box.bottom; ++y) {
        int runs = 0;
        for (int x = box.left; x < box.right; ++x)
            runs += page.ink(x, y) && (x == box.left || !page.ink(x - 1, y)) ? 1 : 0;
        most = std::max(most, runs);
    }
    return most;
}

/// The pixels of `box` clearly darker on `page` than on `plain` (a
/// watermark may be grey).
int inkAdded(const drvtest::GreyPage& page, const drvtest::GreyPage& plain, drvtest::PixelBox box)
{
    int added = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            added += page.at(x, y) + 48 < plain.at(x, y) ? 1 : 0;
    return added;
}

/// The part of `box` between the given fractions of its width and height.
drvtest::PixelBox part(drvtest::PixelBox box, double left, double top, double right, double bottom)
{
    const int w = box.right - box.left;
    const int h = box.bottom - box.top;
    return {box.left + static_cast<int>(w * left), box.top + static_cast<int>(h * top),
            box.left + static_cast<int>(w * right), box.top + static_cast<int>(h * bottom)};
}

/// The page cut in `across` x `down` equal boxes, left to right, then down.
std::vector<drvtest::PixelBox> cells(const drvtest::GreyPage& page, int across, int down)
{
    std::vector<drvtest::PixelBox> out;
    for (int r = 0; r < down; ++r)
        for (int c = 0; c < across; ++c)
            out.push_back({page.width() * c / across, page.height() * r / down, page.width() * (c + 1) / across,
                           page.height() * (r + 1) / down});
    return out;
}

void expectFourUpWithWatermark(const drvtest::PageInterpreter::Rendering& markedRun,
                               const drvtest::PageInterpreter::Rendering& plainRun)
{
    // Run 1: eight pages on two A4 sheets, four a sheet right, then down,
    // each with the watermark across its middle. The pages' marks are
    // counted down a strip left of the watermark; the watermark is the
    // ink the same job without it lacks.
    const auto& marked = markedRun.pages;
    const auto& plain = plainRun.pages;
    ASSERT_EQ(marked.size(), 2u) << markedRun.output;
    ASSERT_EQ(plain.size(), 2u) << plainRun.output;
    for (int sheet = 0; sheet < 2; ++sheet) {
        const drvtest::GreyPage& page = marked[static_cast<std::size_t>(sheet)];
        EXPECT_NEAR(static_cast<double>(page.height()) / page.width(), 1169.0 / 827.0, 0.03);
        const std::vector<drvtest::PixelBox> quarters = cells(page, 2, 2);
        for (int q = 0; q < 4; ++q) {
            SCOPED_TRACE("sheet " + std::to_string(sheet + 1) + ", quarter " + std::to_string(q + 1));
            const drvtest::PixelBox quarter = quarters[static_cast<std::size_t>(q)];
            EXPECT_EQ(inkRuns(page, part(quarter, 0.15, 0.0, 0.32, 1.0)), sheet * 4 + q + 2);
            EXPECT_GT(inkAdded(page, plain[static_cast<std::size_t>(sheet)], part(quarter, 0.3, 0.3, 0.7, 0.7)),
                      20);
        }
    }
}

void expectBookletSides(const drvtest::PageInterpreter::Rendering& bookletRun)
{
    // Run 2: one Letter sheet (upright or turned), two-sided: pages 1
    // and 4 on its halves in front, 3 and 2 behind, in the same places.
    const auto& booklet = bookletRun.pages;
    ASSERT_EQ(booklet.size(), 2u) << bookletRun.output;
    const int expected[2][2] = {{2, 5}, {4, 3}};
    for (int side = 0; side < 2; ++side) {
        const drvtest::GreyPage& page = booklet[static_cast<std::size_t>(side)];
        const bool wide = page.width() > page.height();
        EXPECT_NEAR(wide ? static_cast<double>(page.width()) / page.height()
                         : static_cast<double>(page.height()) / page.width(),
                    11.0 / 8.5, 0.03);
        const std::vector<drvtest::PixelBox> halves = wide ? cells(page, 2, 1) : cells(page, 1, 2);
        SCOPED_TRACE("side " + std::to_string(side + 1));
        const int first = inkRuns(page, halves[0]);
        const int second = inkRuns(page, halves[1]);
        // The halves of a turned sheet may come in either order; the
        // sides keep theirs.
        if (first == expected[side][0] || !wide) {
            EXPECT_EQ(first, expected[side][0]);
            EXPECT_EQ(second, expected[side][1]);
        } else {
            EXPECT_EQ(first, expected[side][1]);
            EXPECT_EQ(second, expected[side][0]);
        }
    }
}

TEST(SheetEndToEnd, BothRunsPrintThroughTheJobTool)
{
    drvtest::TempDir folder{"sheetrunprint"};
    const std::string f = folder.path();
    writeFile(f + "/run1.sheet", fourUpScript);
    writeFile(f + "/run2.sheet", bookletScript);
    using Language = drvtest::PageInterpreter::Language;
    const struct {
        const char* printer;
        int dpi;
        const char* duplex;
        Language language;
    } printers[] = {
        {"mono-pclxl", 600, "DUPLEX=ON", Language::pclXl},
        {"colour-pcl5e", 300, "DUPLEX=ON", Language::pcl5e},
        {"postscript", 600, "/Duplex true", Language::postScript},
    };
    for (const auto& p : printers) {
        SCOPED_TRACE(p.printer);
        const std::string printer = p.printer;
        const std::string state = " --state " + f + "/state-" + printer + " --printer " + printer;
        std::string said;
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " -o " + f + "/run1.dm " + f + "/run1.sheet", said), 0) << said;
        ASSERT_EQ(runProgram(UISHEET_PATH,
                             state + " --devmode " + f + "/run1.dm -o " + f + "/run2.dm " + f + "/run2.sheet", said),
                  0)
            << said;
        writeFile(f + "/run1.txt", countedPages("run1.dm", 8, p.dpi));
        writeFile(f + "/plain1.txt", countedPages("run1.dm", 8, p.dpi, "set 364/379/382 2\n"));
        writeFile(f + "/run2.txt", countedPages("run2.dm", 4, p.dpi));

        // Each job goes through the checker; the booklet's is two-sided.
        std::vector<drvtest::PageInterpreter::Rendering> rendered;
        for (const char* job : {"run1", "plain1", "run2"}) {
            SCOPED_TRACE(job);
            const std::string out = f + "/" + job + ".prn";
            ASSERT_EQ(runProgram(QVJOB_PATH, "run --state " + f + "/state --printer " + printer + " -o " + out + " " +
                                                 f + "/" + job + ".txt",
                                 said),
                      0)
                << said;
            const drvtest::PrintedJobCheck check = drvtest::checkPrintedJob(p.language, readFile(out));
            EXPECT_TRUE(check.ok) << check.complaint;
            EXPECT_EQ(check.dump.find(p.duplex) != std::string::npos, std::string(job) == "run2")
                << check.dump.substr(0, 2000);

            bool mustFail = false;
            if (const std::string why = drvtest::PageInterpreter::unavailable(p.language, mustFail); !why.empty()) {
                if (mustFail) {
                    ADD_FAILURE() << why;
                }
                continue;
            }
            rendered.push_back(drvtest::PageInterpreter::render(p.language, out, 40));
            EXPECT_TRUE(rendered.back().error.empty()) << rendered.back().error;
            EXPECT_TRUE(rendered.back().complaints.empty()) << rendered.back().output;
        }
        if (rendered.size() != 3)
            continue;

        expectFourUpWithWatermark(rendered[0], rendered[1]);
        expectBookletSides(rendered[2]);
    }
}

// A quick set's name keeps every character typed: in the stored printer
// data, and in the sheet opened again.
TEST(SheetEndToEnd, AQuickSetKeepsItsNameAsTyped)
{
    drvtest::TempDir folder{"sheetname"};
    const std::string f = folder.path();
    const std::string state = " --state " + f + "/state";
    const std::string name = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xCE\xA9";
    writeFile(f + "/save.sheet", "page 3000\ntype 1011 \"" + name + "\"\nclick 1012\nok\n");
    std::string said;
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " -o " + f + "/save.dm " + f + "/save.sheet", said), 0) << said;
    writeFile(f + "/look.sheet", "page 3000\ncancel\n");
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " --devmode " + f + "/save.dm --pages " + f + "/look " + f +
                                           "/look.sheet",
                         said),
              0)
        << said;
    const std::string dump = readFile(f + "/look/sheet.txt");
    EXPECT_NE(itemLine(dump, 1011).find(name), std::string::npos) << dump;
}

/// The text under a key path of a settings tree; "-" when it is absent.
std::string text(const GObject* parent, std::uint32_t group, std::uint32_t key)
{
    const auto* t = dynamic_cast<const GStringAttribute*>(child(child(parent, group), key));
    return t ? std::string(t->value().view()) : "-";
}

/// dmCopies of a DEVMODE file's public part.
int publicCopies(const std::string& file)
{
    if (file.size() < 16 + 88)
        return -1;
    return static_cast<unsigned char>(file[16 + 86]) | static_cast<unsigned char>(file[16 + 87]) << 8;
}

// A quick set brings back every document setting it was saved with, and the
// stock "Defaults" every default: two-sided off and one copy, in the
// DEVMODE's settings and its public part alike.
TEST(SheetEndToEnd, AQuickSetBringsBackEveryDocumentSetting)
{
    drvtest::TempDir folder{"sheetsets"};
    const std::string f = folder.path();
    const std::string state = " --state " + f + "/state";
    writeFile(f + "/save.sheet", "page 2000\nchoose 2015 \"A4\"\n"
                                 "page 3000\ncheck 3011\n"
                                 "page 6000\nchoose 6011 \"Draft\"\n"
                                 "page 1000\ntype 1021 \"2\"\nleave 1021\n"
                                 "page 3000\ntype 1011 \"Office\"\nclick 1012\nok\n");
    writeFile(f + "/defaults.sheet", "page 3000\nchoose 1011 \"Defaults\"\nok\n");
    writeFile(f + "/office.sheet", "page 3000\nchoose 1011 \"Office\"\nok\n");
    std::string said;
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " -o " + f + "/saved.dm " + f + "/save.sheet", said), 0) << said;
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " --devmode " + f + "/saved.dm -o " + f + "/defaults.dm " + f +
                                           "/defaults.sheet",
                         said),
              0)
        << said;
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " --devmode " + f + "/defaults.dm -o " + f + "/office.dm " + f +
                                           "/office.sheet",
                         said),
              0)
        << said;
    const struct {
        const char* file;
        std::int16_t paper, twoSided, copies;
        const char* watermark;
    } expected[] = {{"saved.dm", 23, 1, 2, "Draft"}, {"defaults.dm", 1, 0, 1, ""}, {"office.dm", 23, 1, 2, "Draft"}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.file);
        const std::string file = readFile(f + "/" + e.file);
        const std::unique_ptr<GAttributeComposite> settings = privateSettings(file);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(value(settings.get(), 362, 260), e.paper);
        EXPECT_EQ(value(settings.get(), 362, 253) != 0, e.twoSided != 0);
        EXPECT_EQ(value(settings.get(), 364, 291), e.copies);
        EXPECT_EQ(publicCopies(file), e.copies);
        EXPECT_EQ(text(child(settings.get(), 364), 379, 383), e.watermark);
    }
}

/// A printer of each language.
constexpr struct {
    const char* printer;
    drvtest::PageInterpreter::Language language;
} languagePrinters[] = {{"mono-pclxl", drvtest::PageInterpreter::Language::pclXl},
                        {"colour-pcl5e", drvtest::PageInterpreter::Language::pcl5e},
                        {"postscript", drvtest::PageInterpreter::Language::postScript}};

// A media type chosen on the paper page is kept by the DEVMODE and named by
// the job in each language; the source the printer then picks (the manual
// feed, the one source that takes it) is shown as such rather than an empty
// box.
TEST(SheetEndToEnd, MediaTypeReachesTheDevModeAndTheJob)
{
    drvtest::TempDir folder{"sheetmedia"};
    const std::string f = folder.path();
    writeFile(f + "/media.sheet", "page 2000\nanswer ok\nchoose 2018 \"Transparency\"\nok\n");
    writeFile(f + "/job.txt", "devmode \"media.dm\"\ndocument \"Media\"\npage ; rect 300 300 900 900 ; endpage\n"
                              "enddocument\n");
    for (const auto& p : languagePrinters) {
        SCOPED_TRACE(p.printer);
        const std::string printer = p.printer;
        const std::string state = " --state " + f + "/state-" + printer + " --printer " + printer;
        std::string said;
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " --pages " + f + "/pages -o " + f + "/media.dm " + f +
                                               "/media.sheet",
                             said),
                  0)
            << said;
        const std::string dump = readFile(f + "/pages/sheet.txt");
        EXPECT_NE(itemLine(dump, 2018).find("\"Transparency\""), std::string::npos) << itemLine(dump, 2018);
        EXPECT_NE(itemLine(dump, 2020).find("\"Manual feed\""), std::string::npos) << itemLine(dump, 2020);
        const std::unique_ptr<GAttributeComposite> settings = privateSettings(readFile(f + "/media.dm"));
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(text(settings.get(), 364, 261), "Transparency");

        ASSERT_EQ(runProgram(QVJOB_PATH, "run" + state + " -o " + f + "/out.prn " + f + "/job.txt", said), 0) << said;
        const std::string printed = readFile(f + "/out.prn");
        EXPECT_NE(printed.find("Transparency"), std::string::npos) << "the job names the media type";
        const drvtest::PrintedJobCheck check = drvtest::checkPrintedJob(p.language, printed);
        EXPECT_TRUE(check.ok) << check.complaint;
    }
}

// Check boxes whose settings the printer's defaults hold stay checked and
// reach the DEVMODE (the document sheet) or the printer (the device sheet).
TEST(SheetEndToEnd, CheckedBoxesStayChecked)
{
    drvtest::TempDir folder{"sheetchecks"};
    const std::string f = folder.path();
    const std::string state = " --state " + f + "/state";
    const struct {
        bool device;
        const char* page;
        int item;
        std::uint32_t group, key;
    } boxes[] = {
        {false, "2000", 2022, 364, 264},
        {false, "6000", 6024, 362, 270},
        {true, "7000", 7022, 0, 0},
        {true, "7000", 7039, 0, 0},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.item);
        const std::string item = std::to_string(b.item);
        writeFile(f + "/check.sheet", std::string("page ") + b.page + "\ncheck " + item + "\nok\n");
        std::string said;
        ASSERT_EQ(runProgram(UISHEET_PATH, state + (b.device ? " --device" : "") + " --pages " + f + "/pages -o " + f +
                                               "/check.dm " + f + "/check.sheet",
                             said),
                  0)
            << said;
        EXPECT_NE(itemLine(readFile(f + "/pages/sheet.txt"), b.item).find("checked"), std::string::npos);
        if (b.device) {
            // Reopened, the device sheet shows what its OK stored.
            writeFile(f + "/look.sheet", std::string("page ") + b.page + "\ncancel\n");
            ASSERT_EQ(runProgram(UISHEET_PATH, state + " --device --pages " + f + "/look " + f + "/look.sheet", said),
                      0)
                << said;
            EXPECT_NE(itemLine(readFile(f + "/look/sheet.txt"), b.item).find("checked"), std::string::npos);
            continue;
        }
        const std::unique_ptr<GAttributeComposite> settings = privateSettings(readFile(f + "/check.dm"));
        ASSERT_NE(settings, nullptr);
        const auto* v = dynamic_cast<const GValueAttribute*>(settings->findByKey(b.key));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->value(), 1);
    }
}

// With a form assigned to a tray, a job leaving the source to the printer
// is fed from that tray; manual feed asked by the DEVMODE or by the job's
// own setting stands. A DEVMODE whose settings still say tray 3, the manual
// slot's number before, asks for it by its public bin: without assignments
// that bin is the manual feed (sheet and job); with them a DEVMODE's bin is
// refused and the stale tray, one the printer lacks, is left to the form.
TEST(SheetEndToEnd, AnExplicitSourceStandsOverTheFormsTray)
{
    drvtest::TempDir folder{"sheetsource"};
    const std::string f = folder.path();
    const std::string state = " --state " + f + "/state";
    std::string said;
    writeFile(f + "/manual.sheet", "page 2000\nchoose 2015 \"A4\"\nchoose 2020 \"Manual feed\"\nok\n");
    writeFile(f + "/a4.sheet", "page 2000\nchoose 2015 \"A4\"\nok\n");
    writeFile(f + "/look.sheet", "page 2000\ncancel\n");
    writeFile(f + "/assign.sheet", "page 12000\nselect 12003 1\nchoose 12006 \"A4\"\nok\n");
    const auto printedSource = [&](const std::string& lines) {
        writeFile(f + "/job.txt", lines + "document \"Source\"\npage ; rect 300 300 900 900 ; endpage\nenddocument\n");
        std::string trace;
        EXPECT_EQ(runProgram(QVJOB_PATH, "--trace" + state + " --printer mono-pclxl " + f + "/job.txt", trace), 0)
            << trace;
        const std::size_t page = trace.find("PageStart media=A4");
        const std::size_t at = trace.find(" source=", page);
        return page == std::string::npos || at == std::string::npos
                   ? trace
                   : trace.substr(at + 1, trace.find_first_of(" \n", at + 1) - at - 1);
    };
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " -o " + f + "/manual.dm " + f + "/manual.sheet", said), 0) << said;
    const std::unique_ptr<GAttributeComposite> manual = privateSettings(readFile(f + "/manual.dm"));
    EXPECT_EQ(value(manual.get(), 364, 258), 6);
    const std::string old = withPrivateSource(readFile(f + "/manual.dm"), 3);
    ASSERT_FALSE(old.empty());
    writeFile(f + "/old.dm", old);
    EXPECT_EQ(printedSource("devmode \"old.dm\"\n"), "source=6");
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " --devmode " + f + "/old.dm --pages " + f + "/old " + f +
                                           "/look.sheet",
                         said),
              0)
        << said;
    EXPECT_NE(itemLine(readFile(f + "/old/sheet.txt"), 2020).find("\"Manual feed\""), std::string::npos);

    ASSERT_EQ(runProgram(UISHEET_PATH, state + " --device " + f + "/assign.sheet", said), 0) << said;
    // Made with the assignment in place: the sheet leaves the source to the printer.
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " -o " + f + "/a4.dm " + f + "/a4.sheet", said), 0) << said;
    const struct {
        const char* name;
        const char* lines;
        const char* source;
    } jobs[] = {
        {"manual DEVMODE", "devmode \"manual.dm\"\n", "source=6"},
        {"job's own source", "devmode \"a4.dm\"\nset 364/258 6\n", "source=6"},
        {"printer's choice", "devmode \"a4.dm\"\n", "source=3"},
        {"older DEVMODE's stale tray", "devmode \"old.dm\"\n", "source=3"},
    };
    for (const auto& j : jobs) {
        SCOPED_TRACE(j.name);
        EXPECT_EQ(printedSource(j.lines), j.source);
    }
}

// A form assigned to a tray is what later jobs print on from the moment the
// device sheet stores it, and the document sheet's source box says the
// printer chooses; OK or Cancel on the device sheet afterwards without a
// change leaves the printer's stored settings, and so the jobs, as they are.
TEST(SheetEndToEnd, ATrayAssignmentPrintsAtOnceAndAnUnchangedSheetKeepsIt)
{
    drvtest::TempDir folder{"sheetassign"};
    const std::string f = folder.path();
    const std::string state = " --state " + f + "/state --printer mono-pclxl";
    writeFile(f + "/assign.sheet", "page 12000\nselect 12003 1\nchoose 12006 \"A4\"\nok\n");
    writeFile(f + "/job.txt", "document \"Tray\"\npage ; rect 300 300 900 900 ; endpage\nenddocument\n");
    std::string said;
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " --device " + f + "/assign.sheet", said), 0) << said;
    const auto printedMedia = [&] {
        std::string trace;
        EXPECT_EQ(runProgram(QVJOB_PATH, "--trace" + state + " " + f + "/job.txt", trace), 0) << trace;
        const std::size_t at = trace.find("PageStart media=");
        return at == std::string::npos ? trace : trace.substr(at, trace.find(' ', at + 10) - at);
    };
    EXPECT_EQ(printedMedia(), "PageStart media=A4/0");
    // The document sheet's source box names the choice the assignment leaves
    // to the printer, rather than showing nothing.
    writeFile(f + "/paper.sheet", "page 2000\ncancel\n");
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " --pages " + f + "/paper " + f + "/paper.sheet", said), 0) << said;
    const std::string sourceBox = itemLine(readFile(f + "/paper/sheet.txt"), 2020);
    EXPECT_NE(sourceBox.find("\"Automatically select\" sel="), std::string::npos) << sourceBox;
    const std::string printer = f + "/state/spool/printers/qv mono-pclxl/";
    const std::string devmode = readFile(printer + "devmode.bin");
    const std::string data = readFile(printer + "data.txt");
    ASSERT_FALSE(devmode.empty());
    for (const char* end : {"ok", "cancel"}) {
        SCOPED_TRACE(end);
        writeFile(f + "/again.sheet", std::string("page 12000\n") + end + "\n");
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " --device " + f + "/again.sheet", said), 0) << said;
        EXPECT_EQ(readFile(printer + "devmode.bin"), devmode);
        EXPECT_EQ(readFile(printer + "data.txt"), data);
        EXPECT_EQ(printedMedia(), "PageStart media=A4/0");
    }
}

// The Confidential watermark edited to red and diagonal on a colour
// printer's sheet prints so: red ink across the page's diagonal, not one
// grey band. The PostScript printer names its colour with the core's value
// of the capability, which the watermark dialog must read as colour too.
TEST(SheetEndToEnd, AnEditedWatermarkPrintsAsEdited)
{
    using Language = drvtest::PageInterpreter::Language;
    const struct {
        const char* printer;
        Language language;
    } printers[] = {{"colour-pcl5e", Language::pcl5e}, {"postscript", Language::postScript}};
    drvtest::TempDir folder{"sheetwatermark"};
    const std::string f = folder.path();
    writeFile(f + "/mark.sheet", "page 3000\nclick 3042\npage 6000\nchoose 6011 \"Confidential\"\n"
                                 "dialog 5000\nchoose 5027 \"Red\"\nclick 5009\nclick 5008\nok\nend\n"
                                 "click 6013\nok\n");
    writeFile(f + "/job.txt", "devmode \"mark.dm\"\ndocument \"Mark\"\npage ; rect 300 300 900 900 ; endpage\n"
                              "enddocument\n");
    for (const auto& p : printers) {
        SCOPED_TRACE(p.printer);
        const std::string state = " --state " + f + "/state-" + p.printer + " --printer " + p.printer;
        std::string said;
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " -o " + f + "/mark.dm " + f + "/mark.sheet", said), 0) << said;
        ASSERT_EQ(runProgram(QVJOB_PATH, "run" + state + " -o " + f + "/mark.prn " + f + "/job.txt", said), 0)
            << said;
        // Each printer's page on its own: a missing interpreter skips its language only.
        bool mustFail = false;
        if (const std::string why = drvtest::PageInterpreter::unavailable(p.language, mustFail); !why.empty()) {
            EXPECT_FALSE(mustFail) << why;
            continue;
        }
        const std::string program = drvtest::PageInterpreter::program(p.language);
        ASSERT_EQ(runProgram(program, "-q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r20 -sOutputFile=" + f +
                                          "/mark.ppm " + f + "/mark.prn",
                             said),
                  0)
            << said;
        long top = 0, bottom = 0, height = 0;
        const auto [red, ink] = redAndInk(readFile(f + "/mark.ppm"), &top, &bottom, &height);
        EXPECT_GT(red, 150) << "red ink of " << ink;
        // Along the diagonal the text climbs over a third of the page; level,
        // it would stay within a line's height.
        EXPECT_GT(bottom - top, height / 3) << top << " to " << bottom << " of " << height;
    }
}

/// The printed file read back by the language's interpreter is one page of
/// 5 x 7 inches (where the interpreter is missing, a failure only where it
/// must be there).
void expectFiveBySevenPage(drvtest::PageInterpreter::Language language, const std::string& file)
{
    bool mustFail = false;
    if (const std::string why = drvtest::PageInterpreter::unavailable(language, mustFail); !why.empty()) {
        if (mustFail) {
            ADD_FAILURE() << why;
        }
        return;
    }
    const auto rendering = drvtest::PageInterpreter::render(language, file, 20);
    EXPECT_TRUE(rendering.error.empty()) << rendering.error;
    EXPECT_TRUE(rendering.complaints.empty()) << rendering.output;
    ASSERT_EQ(rendering.pages.size(), 1u) << rendering.output;
    EXPECT_EQ(rendering.pages[0].width(), 100);
    EXPECT_EQ(rendering.pages[0].height(), 140);
}

// A custom size typed in the custom-size dialog and confirmed with OK is the
// paper at once; saved as "Card" and chosen again later, it prints 5 x 7
// inches in each language. OK without a change keeps the paper as it was.
TEST(SheetEndToEnd, ACustomSizePrintsAtItsSize)
{
    drvtest::TempDir folder{"sheetcustom"};
    const std::string f = folder.path();
    writeFile(f + "/look.sheet", "page 2000\ndialog 8000\nok\nend\nclick 2016\nok\n");
    writeFile(f + "/card.sheet", "page 2000\ndialog 8000\ntype 2050 \"Card\"\ntype 11411 \"5\"\nleave 11411\n"
                                 "type 11421 \"7\"\nleave 11421\nok\nend\nanswer ok\nclick 2016\nok\n");
    writeFile(f + "/again.sheet", "page 2000\nchoose 2015 \"Letter\"\nanswer ok\nchoose 2015 \"Card\"\nok\n");
    writeFile(f + "/job.txt", "devmode \"card.dm\"\ndocument \"Card\"\npage ; rect 300 300 900 900 ; endpage\n"
                              "enddocument\n");
    for (const auto& p : languagePrinters) {
        SCOPED_TRACE(p.printer);
        const std::string printer = p.printer;
        const std::string state = " --state " + f + "/state-" + printer + " --printer " + printer;
        std::string said;
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " --pages " + f + "/look " + f + "/look.sheet", said), 0) << said;
        EXPECT_NE(itemLine(readFile(f + "/look/sheet.txt"), 2015).find("\"Letter\""), std::string::npos);
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " --pages " + f + "/typed " + f + "/card.sheet", said), 0) << said;
        EXPECT_NE(itemLine(readFile(f + "/typed/sheet.txt"), 2015).find("\"Card\""), std::string::npos);
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " --pages " + f + "/again -o " + f + "/card.dm " + f +
                                               "/again.sheet",
                             said),
                  0)
            << said;
        EXPECT_NE(itemLine(readFile(f + "/again/sheet.txt"), 2014).find("5.00 x 7.00 in"), std::string::npos);
        ASSERT_EQ(runProgram(QVJOB_PATH, "run" + state + " -o " + f + "/card.prn " + f + "/job.txt", said), 0) << said;
        expectFiveBySevenPage(p.language, f + "/card.prn");
    }
}

// The manual feed takes every paper: a "Card" of 5 x 7 inches typed with it,
// or chosen with it later on the paper page, asks nothing, and the job prints 5 x 7 fed from
// the manual slot in each language (PCL XL media source 2, PCL 5e paper
// source 2, PostScript manual feed).
TEST(SheetEndToEnd, ACustomSizeFromTheManualFeed)
{
    drvtest::TempDir folder{"sheetmanual"};
    const std::string f = folder.path();
    writeFile(f + "/save.sheet", "page 2000\nchoose 2020 \"Manual feed\"\ndialog 8000\ntype 2050 \"Card\"\n"
                                 "type 11411 \"5\"\nleave 11411\ntype 11421 \"7\"\nleave 11421\nok\nend\nclick 2016\nok\n");
    writeFile(f + "/card.sheet", "page 2000\nchoose 2020 \"Manual feed\"\nchoose 2015 \"Card\"\nok\n");
    writeFile(f + "/job.txt", "devmode \"card.dm\"\ndocument \"Card\"\npage ; rect 300 300 900 900 ; endpage\n"
                              "enddocument\n");
    writeFile(f + "/own.txt", "set 364/258 6\ndocument \"Own\"\npage ; rect 300 300 900 900 ; endpage\nenddocument\n");
    const struct {
        const char* printer;
        drvtest::PageInterpreter::Language language;
        std::vector<std::string> manualSlot;
    } printers[] = {
        {"mono-pclxl", drvtest::PageInterpreter::Language::pclXl, {std::string("\xC0\x02\xF8\x26", 4)}},
        {"colour-pcl5e", drvtest::PageInterpreter::Language::pcl5e, {"\x1B&l2H"}},
        {"postscript", drvtest::PageInterpreter::Language::postScript, {"/ManualFeed true", "/MediaPosition 3"}},
    };
    for (const auto& p : printers) {
        SCOPED_TRACE(p.printer);
        const std::string printer = p.printer;
        const std::string state = " --state " + f + "/state-" + printer + " --printer " + printer;
        std::string said;
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " " + f + "/save.sheet", said), 0) << said;
        EXPECT_EQ(said.find("message box"), std::string::npos) << said;
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " --pages " + f + "/pages -o " + f + "/card.dm " + f +
                                               "/card.sheet",
                             said),
                  0)
            << said;
        EXPECT_EQ(said.find("message box"), std::string::npos) << said;
        const std::string dump = readFile(f + "/pages/sheet.txt");
        EXPECT_NE(itemLine(dump, 2020).find("\"Manual feed\""), std::string::npos) << itemLine(dump, 2020);
        EXPECT_NE(itemLine(dump, 2014).find("5.00 x 7.00 in"), std::string::npos) << itemLine(dump, 2014);
        const std::unique_ptr<GAttributeComposite> settings = privateSettings(readFile(f + "/card.dm"));
        EXPECT_EQ(value(settings.get(), 364, 258), 6);

        ASSERT_EQ(runProgram(QVJOB_PATH, "run" + state + " -o " + f + "/card.prn " + f + "/job.txt", said), 0) << said;
        const std::string printed = readFile(f + "/card.prn");
        for (const std::string& request : p.manualSlot)
            EXPECT_NE(printed.find(request), std::string::npos) << "the job asks for the manual slot";
        // A job's own choice of the manual feed is asked for alike.
        ASSERT_EQ(runProgram(QVJOB_PATH, "run" + state + " -o " + f + "/own.prn " + f + "/own.txt", said), 0) << said;
        const std::string own = readFile(f + "/own.prn");
        for (const std::string& request : p.manualSlot)
            EXPECT_NE(own.find(request), std::string::npos) << "the job's own source asks for the manual slot";
        expectFiveBySevenPage(p.language, f + "/card.prn");
    }
}

// A size typed beyond the printer's limits in the custom-size dialog is
// brought within them, and the dialog says so with the limits.
TEST(SheetEndToEnd, ACustomSizeBeyondTheLimitsIsSaid)
{
    drvtest::TempDir folder{"sheetlimits"};
    const std::string f = folder.path();
    const std::string state = " --state " + f + "/state --printer mono-pclxl";
    std::string said;
    writeFile(f + "/big.sheet", "page 2000\ndialog 8000\ntype 11411 \"20\"\nanswer ok\nleave 11411\n"
                                "type 11421 \"30\"\nanswer ok\nleave 11421\ncancel\nend\nclick 2016\nok\n");
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " --pages " + f + "/big " + f + "/big.sheet", said), 0) << said;
    EXPECT_NE(said.find("\"The width of a custom paper size must lie between 3.00 in and 8.50 in; it is set to "
                        "8.50 in.\""),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("\"The height of a custom paper size must lie between 5.00 in and 14.00 in; it is set to "
                        "14.00 in.\""),
              std::string::npos)
        << said;
    const std::string dialog = readFile(f + "/big/sheet.txt");
    EXPECT_NE(itemLine(dialog, 11411).find("\"8.50\""), std::string::npos) << itemLine(dialog, 11411);
    EXPECT_NE(itemLine(dialog, 11421).find("\"14.00\""), std::string::npos) << itemLine(dialog, 11421);
}

// More options on the device sheet: the memory edit shows each printer's
// installed memory in megabytes, its arrows move what it shows, and the
// memory and "Use DIMM fonts" are what the sheet shows when it opens again.
TEST(SheetEndToEnd, MoreOptionsKeepTheMemoryAndDimmFonts)
{
    drvtest::TempDir folder{"sheetmore"};
    const std::string f = folder.path();
    const struct {
        const char* printer;
        const char* shown;   // the memory the sheet opens with
        const char* stepped; // three steps up
        bool dimmFonts;      // the printer offers DIMM fonts
    } printers[] = {
        {"mono-pclxl", "8.00", "8.03", true},
        {"colour-pcl5e", "4.00", "4.03", true},
        {"postscript", "16.00", "16.03", false},
    };
    writeFile(f + "/look.sheet", "page 7000\ndialog 7500\ncancel\nend\nclick 7049\ncancel\n");
    for (const auto& p : printers) {
        SCOPED_TRACE(p.printer);
        const std::string state = " --state " + f + "/state-" + p.printer + " --printer " + p.printer + " --device";
        std::string said;
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " --pages " + f + "/before " + f + "/look.sheet", said), 0) << said;
        std::string dump = readFile(f + "/before/sheet.txt");
        EXPECT_NE(itemLine(dump, 7041).find(std::string("\"") + p.shown + "\""), std::string::npos)
            << itemLine(dump, 7041);
        writeFile(f + "/more.sheet", std::string("page 7000\ndialog 7500\nspin 7042 3\n") +
                                         (p.dimmFonts ? "dialog 7100\ncancel\nend\ncheck 7047\n" : "") +
                                         "ok\nend\nclick 7049\nok\n");
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " --pages " + f + "/more " + f + "/more.sheet", said), 0) << said;
        dump = readFile(f + "/more/sheet.txt");
        EXPECT_NE(itemLine(dump, 7041).find(std::string("\"") + p.stepped + "\""), std::string::npos)
            << itemLine(dump, 7041);
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " --pages " + f + "/after " + f + "/look.sheet", said), 0) << said;
        dump = readFile(f + "/after/sheet.txt");
        EXPECT_NE(itemLine(dump, 7041).find(std::string("\"") + p.stepped + "\""), std::string::npos)
            << itemLine(dump, 7041);
        EXPECT_EQ(itemLine(dump, 7047).find("checked") != std::string::npos, p.dimmFonts) << itemLine(dump, 7047);
    }
}

// Hold jobs on the device sheet stays ticked, leaves the printer's memory as
// it was and offers job storage on the Destination page: a job stored there
// is held by the printer (its PJL header says so), and one that is not is
// printed at once.
TEST(SheetEndToEnd, HoldJobsOffersJobStorageAndAHeldJobSaysSo)
{
    drvtest::TempDir folder{"sheethold"};
    const std::string f = folder.path();
    const std::string state = " --state " + f + "/state --printer mono-pclxl";
    writeFile(f + "/look.sheet", "page 4000\ncancel\n");
    writeFile(f + "/hold.sheet", "page 7000\ndialog 7500\ncheck 7046\nok\nend\nclick 7049\nok\n");
    writeFile(f + "/more.sheet", "page 7000\ndialog 7500\ncancel\nend\nclick 7049\ncancel\n");
    writeFile(f + "/store.sheet", "page 4000\ndialog 11000\nclick 11005\ntype 11009 \"report\"\nleave 11009\nok\nend\n"
                                  "click 4019\nok\n");
    writeFile(f + "/job.txt", "devmode \"held.dm\"\ndocument \"Held\"\npage ; rect 300 300 900 900 ; endpage\nenddocument\n");
    std::string said;
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " --pages " + f + "/before " + f + "/look.sheet", said), 0) << said;
    EXPECT_NE(itemLine(readFile(f + "/before/sheet.txt"), 4019).find("hidden"), std::string::npos)
        << "no job storage before the printer can hold jobs";
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " --device " + f + "/hold.sheet", said), 0) << said;
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " --device --pages " + f + "/more " + f + "/more.sheet", said), 0)
        << said;
    const std::string more = readFile(f + "/more/sheet.txt");
    EXPECT_NE(itemLine(more, 7046).find("checked"), std::string::npos) << more;
    EXPECT_NE(itemLine(more, 7041).find("\"8.00\""), std::string::npos) << more;
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " -o " + f + "/held.dm " + f + "/store.sheet", said), 0) << said;
    ASSERT_EQ(runProgram(QVJOB_PATH, "run" + state + " -o " + f + "/held.prn " + f + "/job.txt", said), 0) << said;
    const std::string held = readFile(f + "/held.prn");
    EXPECT_NE(held.find("@PJL SET HOLD=PROOF"), std::string::npos) << held.substr(0, 400);
    EXPECT_NE(held.find("JOBNAME=\"REPORT\""), std::string::npos) << held.substr(0, 400);
}

/// A state folder in `f` whose `printer` has `accessory` installed through
/// its device sheet, and `f`/job.txt printing one page with the DEVMODE file
/// `devMode` there; answers the tools' options for that printer.
std::string withOutputAccessory(const std::string& f, const std::string& printer, const std::string& accessory,
                                const std::string& devMode)
{
    const std::string state = " --state " + f + "/state --printer " + printer;
    writeFile(f + "/install.sheet", "page 7000\nchoose 7033 \"" + accessory + "\"\nok\n");
    writeFile(f + "/job.txt", "devmode \"" + devMode +
                                  "\"\ndocument \"Bin\"\npage ; rect 300 300 900 900 ; endpage\nenddocument\n");
    std::string said;
    EXPECT_EQ(runProgram(UISHEET_PATH, state + " --device " + f + "/install.sheet", said), 0) << said;
    return state;
}

// With the stapler installed, stapling sends the job to the stapling bin and
// choosing that bin staples: either way the sheet shows the bin and the
// staple, and the job names the bin beside the staple.
TEST(SheetEndToEnd, StaplingAndTheStaplerBinGoTogether)
{
    drvtest::TempDir folder{"sheetstaple"};
    const std::string f = folder.path();
    const std::string state = withOutputAccessory(f, "mono-pclxl", "R6218 stapler", "staple.dm");
    std::string said;
    for (const char* act : {"page 3000\ncheck 3027\n", "page 4000\nchoose 4022 \"Stapler bin\"\n"}) {
        SCOPED_TRACE(act);
        writeFile(f + "/staple.sheet", std::string(act) + "ok\n");
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " --pages " + f + "/pages -o " + f + "/staple.dm " + f +
                                               "/staple.sheet",
                             said),
                  0)
            << said;
        const std::string dump = readFile(f + "/pages/sheet.txt");
        EXPECT_NE(itemLine(dump, 4022).find("\"Stapler bin\""), std::string::npos) << itemLine(dump, 4022);
        EXPECT_NE(itemLine(dump, 3027).find("checked"), std::string::npos) << itemLine(dump, 3027);
        ASSERT_EQ(runProgram(QVJOB_PATH, "run" + state + " -o " + f + "/staple.prn " + f + "/job.txt", said), 0)
            << said;
        const std::string printed = readFile(f + "/staple.prn");
        EXPECT_NE(printed.find("@PJL SET FINISH=STAPLE"), std::string::npos);
        EXPECT_NE(printed.find("@PJL SET OUTBIN=OPTIONALOUTBIN7"), std::string::npos) << printed.substr(0, 400);
    }
}

// The stacker's two bins are listed by their names, as --help names them,
// and each stays chosen and reaches the job as a bin of its own.
TEST(SheetEndToEnd, TheStackerBinsAreTwoBinsByTheirNames)
{
    drvtest::TempDir folder{"sheetstacker"};
    const std::string f = folder.path();
    const std::string state = withOutputAccessory(f, "colour-pcl5e", "Stacker", "bin.dm");
    std::string said;
    const struct {
        const char* bin;
        const char* printed;
    } bins[] = {{"Stacker bin 1", "OUTBIN=OPTIONALOUTBIN1"}, {"Stacker bin 2", "OUTBIN=OPTIONALOUTBIN2"}};
    for (const auto& b : bins) {
        SCOPED_TRACE(b.bin);
        writeFile(f + "/bin.sheet", std::string("page 4000\nchoose 4022 \"") + b.bin + "\"\nok\n");
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " --pages " + f + "/pages -o " + f + "/bin.dm " + f + "/bin.sheet",
                             said),
                  0)
            << said;
        const std::string line = itemLine(readFile(f + "/pages/sheet.txt"), 4022);
        EXPECT_NE(line.find(std::string("combobox \"") + b.bin + "\""), std::string::npos) << line;
        EXPECT_NE(line.find("items=[Face down|Stacker bin 1|Stacker bin 2]"), std::string::npos) << line;
        ASSERT_EQ(runProgram(QVJOB_PATH, "run" + state + " -o " + f + "/bin.prn " + f + "/job.txt", said), 0) << said;
        EXPECT_NE(readFile(f + "/bin.prn").find(b.printed), std::string::npos);
    }
}

// The envelope feeder is one installed option: its check box installs it
// (the paper page then offers its tray) and the input-accessory list does not
// offer it a second time; unchecked, the tray is gone again.
TEST(SheetEndToEnd, TheEnvelopeFeederIsOneOption)
{
    drvtest::TempDir folder{"sheetenvelope"};
    const std::string f = folder.path();
    const std::string state = " --state " + f + "/state --printer mono-pclxl";
    writeFile(f + "/paper.sheet", "page 2000\ncancel\n");
    writeFile(f + "/look.sheet", "page 7000\ncancel\n");
    for (const char* act : {"check", "uncheck"}) {
        SCOPED_TRACE(act);
        const bool installed = std::string(act) == "check";
        writeFile(f + "/feeder.sheet", std::string("page 7000\n") + act + " 7022\nok\n");
        std::string said;
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " --device " + f + "/feeder.sheet", said), 0) << said;
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " --device --pages " + f + "/device " + f + "/look.sheet", said),
                  0)
            << said;
        const std::string device = readFile(f + "/device/sheet.txt");
        EXPECT_EQ(itemLine(device, 7022).find("checked") != std::string::npos, installed) << itemLine(device, 7022);
        EXPECT_EQ(itemLine(device, 7037).find("Envelope"), std::string::npos) << itemLine(device, 7037);
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " --pages " + f + "/document " + f + "/paper.sheet", said), 0)
            << said;
        const std::string sources = itemLine(readFile(f + "/document/sheet.txt"), 2020);
        EXPECT_EQ(sources.find("Envelope feeder") != std::string::npos, installed) << sources;
    }
}

// On Letter the booklet list offers Letter and Legal bindings, and a Legal
// booklet chosen there prints as one: the four pages on the halves of one
// Legal sheet, both sides. On Legal the list offers Legal bindings only.
TEST(SheetEndToEnd, ABookletOnLegalChosenOnTheSheetPrintsAsABooklet)
{
    drvtest::TempDir folder{"sheetbooklet"};
    const std::string f = folder.path();
    writeFile(f + "/legal.sheet", "page 3000\ncheck 3011\nchoose 3025 \"Left binding, Legal\"\nok\n");
    writeFile(f + "/onlegal.sheet", "page 2000\nchoose 2015 \"Legal\"\npage 3000\ncheck 3011\nok\n");
    for (const auto& p : languagePrinters) {
        SCOPED_TRACE(p.printer);
        const std::string printer = p.printer;
        const std::string state = " --state " + f + "/state-" + printer + " --printer " + printer;
        std::string said;
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " --pages " + f + "/onlegal " + f + "/onlegal.sheet", said), 0)
            << said;
        const std::string offered = itemLine(readFile(f + "/onlegal/sheet.txt"), 3025);
        EXPECT_NE(offered.find("Left binding, Legal"), std::string::npos) << offered;
        EXPECT_EQ(offered.find("A4"), std::string::npos) << offered;

        ASSERT_EQ(runProgram(UISHEET_PATH, state + " --pages " + f + "/legal -o " + f + "/legal.dm " + f +
                                               "/legal.sheet",
                             said),
                  0)
            << said;
        const std::string dump = readFile(f + "/legal/sheet.txt");
        EXPECT_NE(itemLine(dump, 3025).find("\"Left binding, Legal\""), std::string::npos) << itemLine(dump, 3025);
        const std::unique_ptr<GAttributeComposite> settings = privateSettings(readFile(f + "/legal.dm"));
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(value(settings.get(), 362, 279), 1);
        EXPECT_EQ(value(settings.get(), 362, 280), 6);
        EXPECT_EQ(value(settings.get(), 362, 260), 1);

        const int dpi = printer == "colour-pcl5e" ? 300 : 600;
        writeFile(f + "/job.txt", countedPages("legal.dm", 4, dpi));
        const std::string out = f + "/legal.prn";
        ASSERT_EQ(runProgram(QVJOB_PATH, "run" + state + " -o " + out + " " + f + "/job.txt", said), 0) << said;
        bool mustFail = false;
        if (const std::string why = drvtest::PageInterpreter::unavailable(p.language, mustFail); !why.empty()) {
            if (mustFail) {
                ADD_FAILURE() << why;
            }
            continue;
        }
        const auto rendering = drvtest::PageInterpreter::render(p.language, out, 40);
        EXPECT_TRUE(rendering.error.empty()) << rendering.error;
        ASSERT_EQ(rendering.pages.size(), 2u) << rendering.output;
        // Pages 1 and 4 in front, 3 and 2 behind, on a Legal sheet either way up.
        const int expected[2][2] = {{2, 5}, {4, 3}};
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE("side " + std::to_string(side + 1));
            const drvtest::GreyPage& page = rendering.pages[static_cast<std::size_t>(side)];
            const bool wide = page.width() > page.height();
            EXPECT_NEAR(wide ? static_cast<double>(page.width()) / page.height()
                             : static_cast<double>(page.height()) / page.width(),
                        14.0 / 8.5, 0.03);
            const std::vector<drvtest::PixelBox> halves = wide ? cells(page, 2, 1) : cells(page, 1, 2);
            const int first = inkRuns(page, halves[0]);
            const int second = inkRuns(page, halves[1]);
            EXPECT_EQ(std::min(first, second), std::min(expected[side][0], expected[side][1]));
            EXPECT_EQ(std::max(first, second), std::max(expected[side][0], expected[side][1]));
        }
    }
}

// A watermark made with New starts from the defaults (a size, a face of the
// screen's, grey) and, chosen, prints on every page in each language;
// picking in the list leaves its order alone.
TEST(SheetEndToEnd, ANewWatermarkWithItsDefaultsPrintsOnEveryPage)
{
    drvtest::TempDir folder{"sheetnewmark"};
    const std::string f = folder.path();
    // The colour printer in colour: in greys its back-end loses turned text.
    const std::string colour = "page 3000\nclick 3042\n";
    const struct {
        const char* name;
        const char* acts;
    } marks[] = {
        {"new", "page 6000\ndialog 5000\nclick 5003\nselect 5002 1\nselect 5002 0\nselect 5002 2\n"
                "ok\nend\nclick 6013\nok\n"},
    };
    const std::string twoPages = "document \"Mark\"\npage ; rect 300 300 900 900 ; endpage\n"
                                 "page ; rect 300 300 900 900 ; endpage\nenddocument\n";
    writeFile(f + "/plain.txt", "devmode \"plain.dm\"\n" + twoPages);
    for (const auto& p : languagePrinters) {
        const std::string printer = p.printer;
        const std::string first = printer == "colour-pcl5e" ? colour : std::string();
        writeFile(f + "/plain.sheet", first + "ok\n");
        for (const auto& m : marks) {
            SCOPED_TRACE(printer + ", " + m.name);
            const std::string state = " --state " + f + "/state-" + printer + "-" + m.name + " --printer " + printer;
            const std::string name = m.name;
            writeFile(f + "/" + name + ".sheet", first + m.acts);
            writeFile(f + "/" + name + ".txt", "devmode \"" + name + ".dm\"\n" + twoPages);
            std::string said;
            // The plain job first: the sheet's OK leaves the watermark to later jobs.
            ASSERT_EQ(runProgram(UISHEET_PATH, state + " -o " + f + "/plain.dm " + f + "/plain.sheet", said), 0)
                << said;
            ASSERT_EQ(runProgram(QVJOB_PATH, "run" + state + " -o " + f + "/plain.prn " + f + "/plain.txt", said), 0)
                << said;
            ASSERT_EQ(runProgram(UISHEET_PATH, state + " --pages " + f + "/" + name + " -o " + f + "/" + name +
                                                   ".dm " + f + "/" + name + ".sheet",
                                 said),
                      0)
                << said;
            if (name == "new") {
                const std::string dump = readFile(f + "/new/sheet.txt");
                EXPECT_NE(itemLine(dump, 6011).find("\"Untitled\""), std::string::npos) << itemLine(dump, 6011);
                EXPECT_NE(itemLine(dump, 5016).find("\"72\""), std::string::npos) << itemLine(dump, 5016);
                EXPECT_NE(itemLine(dump, 5012).find("\"Arial\""), std::string::npos) << itemLine(dump, 5012);
                EXPECT_NE(itemLine(dump, 5027).find("\"Grey\""), std::string::npos) << itemLine(dump, 5027);
                EXPECT_NE(itemLine(dump, 5002).find("items=[Draft|Confidential|Untitled]"), std::string::npos)
                    << itemLine(dump, 5002);
            }
            ASSERT_EQ(runProgram(QVJOB_PATH, "run" + state + " -o " + f + "/" + name + ".prn " + f + "/" + name +
                                                 ".txt",
                                 said),
                      0)
                << said;
            bool mustFail = false;
            if (const std::string why = drvtest::PageInterpreter::unavailable(p.language, mustFail); !why.empty()) {
                if (mustFail) {
                    ADD_FAILURE() << why;
                }
                continue;
            }
            const auto marked = drvtest::PageInterpreter::render(p.language, f + "/" + name + ".prn", 40);
            const auto plain = drvtest::PageInterpreter::render(p.language, f + "/plain.prn", 40);
            ASSERT_EQ(marked.pages.size(), 2u) << marked.output;
            ASSERT_EQ(plain.pages.size(), 2u) << plain.output;
            for (std::size_t page = 0; page < 2; ++page) {
                SCOPED_TRACE("page " + std::to_string(page + 1));
                const drvtest::GreyPage& a = marked.pages[page];
                const drvtest::GreyPage& b = plain.pages[page];
                int darker = 0;
                long level = 0;
                int top = a.height();
                int bottom = 0;
                for (int y = 0; y < a.height(); ++y)
                    for (int x = 0; x < a.width(); ++x)
                        if (a.at(x, y) + 3 < b.at(x, y)) { // light grey, halftoned
                            ++darker;
                            level += a.at(x, y);
                            top = std::min(top, y);
                            bottom = std::max(bottom, y);
                        }
                ASSERT_GT(darker, 100) << "no watermark";
                // Along the page's diagonal, as the definition's angle says: level, it
                // would stay within a line of 72 points.
                EXPECT_GT(bottom - top, a.height() / 5) << top << " to " << bottom;
                EXPECT_GT(level / darker, 128) << "light grey, not black";
            }
        }
    }
}

// ---- Paper, sources, media and finishing ----------------------------------------------------

/// The lines of a printed job's dump that hold `token`, in order, trimmed.
std::vector<std::string> linesWith(const std::string& dump, const std::string& token)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while ((at = dump.find(token, at)) != std::string::npos) {
        std::size_t start = dump.rfind('\n', at);
        start = start == std::string::npos ? 0 : start + 1;
        const std::size_t end = dump.find('\n', at);
        std::string line = dump.substr(start, end == std::string::npos ? std::string::npos : end - start);
        line.erase(0, line.find_first_not_of(' '));
        out.push_back(line);
        at = end == std::string::npos ? dump.size() : end;
    }
    return out;
}

/// The job's pages rendered at `dpi`; empty when the interpreter is missing
/// (a failure where the rules require it).
std::vector<drvtest::GreyPage> renderedPages(drvtest::PageInterpreter::Language language, const std::string& file,
                                             int dpi)
{
    bool mustFail = false;
    if (const std::string why = drvtest::PageInterpreter::unavailable(language, mustFail); !why.empty()) {
        if (mustFail)
            ADD_FAILURE() << why;
        return {};
    }
    const auto rendering = drvtest::PageInterpreter::render(language, file, dpi);
    EXPECT_TRUE(rendering.error.empty()) << rendering.error;
    EXPECT_TRUE(rendering.complaints.empty()) << rendering.output;
    return rendering.pages;
}

// Landscape turned by half a turn is kept by the DEVMODE, shown again by the
// sheet opened on it and printed turned: on each printer its page is plain
// landscape's page turned upside down.
TEST(SheetEndToEnd, LandscapeTurnedHalfWayIsKeptShownAndPrintedTurned)
{
    drvtest::TempDir folder{"sheetrotate"};
    const std::string f = folder.path();
    writeFile(f + "/90.sheet", "page 1000\nclick 1032\nok\n");
    writeFile(f + "/270.sheet", "page 1000\nclick 1032\ncheck 1033\nok\n");
    writeFile(f + "/look.sheet", "page 1000\ncancel\n");
    for (const char* angle : {"90", "270"})
        writeFile(f + "/" + angle + ".txt", std::string("devmode \"") + angle +
                                                ".dm\"\ndocument \"Turn\"\npage ; rect 300 300 900 600 ; endpage\n"
                                                "enddocument\n");
    for (const auto& p : languagePrinters) {
        SCOPED_TRACE(p.printer);
        const std::string state = " --state " + f + "/state-" + p.printer + " --printer " + p.printer;
        std::vector<drvtest::GreyPage> pages;
        for (const std::string angle : {"90", "270"}) {
            SCOPED_TRACE(angle);
            std::string said;
            ASSERT_EQ(runProgram(UISHEET_PATH, state + " -o " + f + "/" + angle + ".dm " + f + "/" + angle + ".sheet",
                                 said),
                      0)
                << said;
            const std::unique_ptr<GAttributeComposite> settings = privateSettings(readFile(f + "/" + angle + ".dm"));
            EXPECT_EQ(value(settings.get(), 362, 265), std::stoi(angle));
            ASSERT_EQ(runProgram(UISHEET_PATH, state + " --devmode " + f + "/" + angle + ".dm --pages " + f +
                                                   "/look " + f + "/look.sheet",
                                 said),
                      0)
                << said;
            const std::string dump = readFile(f + "/look/sheet.txt");
            EXPECT_NE(itemLine(dump, 1032).find("checked"), std::string::npos) << itemLine(dump, 1032);
            EXPECT_EQ(itemLine(dump, 1033).find("checked") != std::string::npos, angle == "270")
                << itemLine(dump, 1033);
            ASSERT_EQ(runProgram(QVJOB_PATH, "run" + state + " -o " + f + "/" + angle + ".prn " + f + "/" + angle +
                                                 ".txt",
                                 said),
                      0)
                << said;
            for (drvtest::GreyPage& page : renderedPages(p.language, f + "/" + angle + ".prn", 20))
                pages.push_back(std::move(page));
        }
        if (pages.empty())
            continue;
        ASSERT_EQ(pages.size(), 2u);
        const drvtest::PixelBox plain = pages[0].inkBounds();
        const drvtest::PixelBox turned = pages[1].inkBounds();
        ASSERT_LT(plain.left, plain.right) << "no ink";
        const int w = pages[0].width(), h = pages[0].height();
        EXPECT_EQ(pages[1].width(), w);
        EXPECT_EQ(pages[1].height(), h);
        EXPECT_NEAR(turned.left, w - plain.right, 1);
        EXPECT_NEAR(turned.right, w - plain.left, 1);
        EXPECT_NEAR(turned.top, h - plain.bottom, 1);
        EXPECT_NEAR(turned.bottom, h - plain.top, 1);
        EXPECT_GT(std::abs(turned.left - plain.left) + std::abs(turned.top - plain.top), 10) << "not turned";
    }
}

// The custom paper size dialog in millimetres: the unit button switches the
// labels and the values shown, A5 typed as 148 x 210 mm is saved as that
// paper, the sheet opened again shows it in millimetres, and each printer
// prints it at that size.
TEST(SheetEndToEnd, ACustomSizeTypedInMillimetres)
{
    drvtest::TempDir folder{"sheetmillimetres"};
    const std::string f = folder.path();
    writeFile(f + "/switch.sheet", "page 2000\ndialog 8000\nclick 2052\ncancel\nend\nclick 2016\ncancel\n");
    writeFile(f + "/a5.sheet", "page 2000\ndialog 8000\nclick 2052\ntype 2050 \"A5 typed\"\ntype 11411 \"148\"\n"
                               "leave 11411\ntype 11421 \"210\"\nleave 11421\nok\nend\nanswer ok\nclick 2016\nok\n");
    writeFile(f + "/look.sheet", "page 2000\ncancel\n");
    writeFile(f + "/job.txt", "devmode \"a5.dm\"\ndocument \"A5\"\npage ; rect 300 300 900 900 ; endpage\n"
                              "enddocument\n");
    for (const auto& p : languagePrinters) {
        SCOPED_TRACE(p.printer);
        const std::string state = " --state " + f + "/state-" + p.printer + " --printer " + p.printer;
        std::string said;
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " --pages " + f + "/switch " + f + "/switch.sheet", said), 0)
            << said;
        const std::string dialog = readFile(f + "/switch/sheet.txt");
        EXPECT_NE(itemLine(dialog, 2052).find("\"Inches\""), std::string::npos) << itemLine(dialog, 2052);
        EXPECT_NE(itemLine(dialog, 11411).find("\"216\""), std::string::npos) << itemLine(dialog, 11411);
        EXPECT_NE(itemLine(dialog, 11421).find("\"279\""), std::string::npos) << itemLine(dialog, 11421);
        for (const int mm : {11432, 11433})
            EXPECT_EQ(itemLine(dialog, mm).find("hidden"), std::string::npos) << itemLine(dialog, mm);
        for (const int in : {11430, 11431})
            EXPECT_NE(itemLine(dialog, in).find("hidden"), std::string::npos) << itemLine(dialog, in);

        ASSERT_EQ(runProgram(UISHEET_PATH, state + " -o " + f + "/a5.dm " + f + "/a5.sheet", said), 0) << said;
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " --devmode " + f + "/a5.dm --pages " + f + "/look " + f +
                                               "/look.sheet",
                             said),
                  0)
            << said;
        const std::string dump = readFile(f + "/look/sheet.txt");
        EXPECT_NE(itemLine(dump, 2015).find("\"A5 typed\""), std::string::npos) << itemLine(dump, 2015);
        EXPECT_NE(itemLine(dump, 2014).find("\"148 x 210 mm\""), std::string::npos) << itemLine(dump, 2014);
        ASSERT_EQ(runProgram(QVJOB_PATH, "run" + state + " -o " + f + "/a5.prn " + f + "/job.txt", said), 0) << said;
        const std::vector<drvtest::GreyPage> pages = renderedPages(p.language, f + "/a5.prn", 50);
        if (pages.empty())
            continue;
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_NEAR(pages[0].width(), 148 * 50 / 25.4, 1.0);
        EXPECT_NEAR(pages[0].height(), 210 * 50 / 25.4, 1.0);
    }
}

// The units switched and OK, nothing typed: the paper stays Letter from its
// tray, asking nothing then or when the sheet opens again.
TEST(SheetEndToEnd, TheUnitsAloneKeepThePaper)
{
    drvtest::TempDir folder{"sheetunits"};
    const std::string f = folder.path();
    writeFile(f + "/units.sheet", "page 2000\ndialog 8000\nclick 2052\nok\nend\nclick 2016\nok\n");
    writeFile(f + "/look.sheet", "page 2000\ncancel\n");
    for (const auto& p : languagePrinters) {
        SCOPED_TRACE(p.printer);
        const std::string state = " --state " + f + "/state-" + p.printer + " --printer " + p.printer;
        std::string said;
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " -o " + f + "/units.dm " + f + "/units.sheet", said), 0) << said;
        EXPECT_EQ(said.find("message box"), std::string::npos) << said;
        ASSERT_EQ(runProgram(UISHEET_PATH,
                             state + " --devmode " + f + "/units.dm --pages " + f + "/look " + f + "/look.sheet", said),
                  0)
            << said;
        EXPECT_EQ(said.find("message box"), std::string::npos) << said;
        const std::string dump = readFile(f + "/look/sheet.txt");
        EXPECT_NE(itemLine(dump, 2015).find("\"Letter\" sel=0"), std::string::npos) << itemLine(dump, 2015);
        EXPECT_NE(itemLine(dump, 2020).find("sel=0"), std::string::npos) << itemLine(dump, 2020);
    }
}

// A medium chosen on the paper page that moves the job to a tray (the
// manual slot for transparencies) or keeps it in the tray chosen (the upper
// tray for the printer's own heavy paper) goes out with that tray's bin in
// the DEVMODE, so the sheet opened on it asks nothing and shows that tray,
// and the job is fed from it.
TEST(SheetEndToEnd, AMediumsTrayIsTheTrayTheDevModeAndTheJobFeed)
{
    drvtest::TempDir folder{"sheetmediumtray"};
    const std::string f = folder.path();
    const struct {
        const char* printer;
        drvtest::PageInterpreter::Language language;
        const char* medium;
        const char* tray;
        std::int16_t bin; // the DEVMODE's dmDefaultSource
        const char* fed;  // the job's request for the tray
    } cases[] = {
        {"mono-pclxl", drvtest::PageInterpreter::Language::pclXl, "Transparency", "Manual feed", 4,
         "MediaSource ubyte 2"},
        {"colour-pcl5e", drvtest::PageInterpreter::Language::pcl5e, "Heavy", "Upper tray", 1, "ESC &l1H"},
    };
    writeFile(f + "/look.sheet", "page 2000\ncancel\n");
    writeFile(f + "/job.txt", "devmode \"medium.dm\"\ndocument \"Medium\"\npage ; rect 300 300 900 900 ; endpage\n"
                              "enddocument\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        const std::string state = std::string(" --state ") + f + "/state-" + c.printer + " --printer " + c.printer;
        const bool asks = std::string(c.medium) == "Transparency";
        writeFile(f + "/medium.sheet",
                  std::string("page 2000\n") + (asks ? "answer ok\n" : "") + "choose 2018 \"" + c.medium + "\"\nok\n");
        std::string said;
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " -o " + f + "/medium.dm " + f + "/medium.sheet", said), 0) << said;
        const std::string dm = readFile(f + "/medium.dm");
        ASSERT_EQ(dm.size(), 16 + devmode::totalSize);
        const auto bin = static_cast<std::int16_t>(static_cast<std::uint8_t>(dm[16 + 88]) |
                                                   static_cast<std::uint8_t>(dm[16 + 89]) << 8);
        EXPECT_EQ(bin, c.bin) << "dmDefaultSource";
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " --devmode " + f + "/medium.dm --pages " + f + "/look " + f +
                                               "/look.sheet",
                             said),
                  0)
            << said;
        EXPECT_EQ(said.find("message box"), std::string::npos) << said;
        const std::string dump = readFile(f + "/look/sheet.txt");
        EXPECT_NE(itemLine(dump, 2020).find(std::string("\"") + c.tray + "\""), std::string::npos)
            << itemLine(dump, 2020);
        EXPECT_NE(itemLine(dump, 2018).find(std::string("\"") + c.medium + "\""), std::string::npos)
            << itemLine(dump, 2018);
        ASSERT_EQ(runProgram(QVJOB_PATH, "run" + state + " -o " + f + "/medium.prn " + f + "/job.txt", said), 0)
            << said;
        const drvtest::PrintedJobCheck check = drvtest::checkPrintedJob(c.language, readFile(f + "/medium.prn"));
        EXPECT_TRUE(check.ok) << check.complaint;
        // Every tray the job asks for: PCL XL's media sources, PCL 5's paper sources.
        std::vector<std::string> fed;
        for (const std::string& line :
             linesWith(check.dump, c.language == drvtest::PageInterpreter::Language::pclXl ? "MediaSource" : "ESC &l"))
            if (c.language == drvtest::PageInterpreter::Language::pclXl || line.back() == 'H')
                fed.push_back(line);
        EXPECT_EQ(fed, std::vector<std::string>{c.fed}) << check.dump;
    }
}

// With transparencies assigned to the second tray, a job that asks for no
// special medium is never fed from it (the printer chooses) while one
// asking for transparencies is; once plain paper is assigned to the first
// tray, the plain job goes there.
TEST(SheetEndToEnd, APlainJobNeverGoesToATrayAssignedAMedium)
{
    drvtest::TempDir folder{"sheettraymedium"};
    const std::string f = folder.path();
    const std::string state = " --state " + f + "/state --printer mono-pclxl";
    const std::string page = "document \"Tray\"\npage ; rect 300 300 900 900 ; endpage\nenddocument\n";
    writeFile(f + "/plain.txt", page);
    writeFile(f + "/transparency.txt", "set 364/261 \"Transparency\"\n" + page);
    const auto fed = [&](const std::string& job) {
        std::string said;
        EXPECT_EQ(runProgram(QVJOB_PATH, "run" + state + " -o " + f + "/out.prn " + f + "/" + job, said), 0) << said;
        const drvtest::PrintedJobCheck check =
            drvtest::checkPrintedJob(drvtest::PageInterpreter::Language::pclXl, readFile(f + "/out.prn"));
        EXPECT_TRUE(check.ok) << check.complaint;
        return linesWith(check.dump, "MediaSource");
    };
    const auto assign = [&](const char* tray, const char* medium) {
        writeFile(f + "/assign.sheet", std::string("page 12000\nchoose 12003 \"") + tray + "\"\nchoose 12008 \"" +
                                           medium + "\"\nok\n");
        std::string said;
        EXPECT_EQ(runProgram(UISHEET_PATH, state + " --device " + f + "/assign.sheet", said), 0) << said;
    };
    using Fed = std::vector<std::string>;
    assign("Tray 2", "Transparency");
    EXPECT_EQ(fed("plain.txt"), Fed{"MediaSource ubyte 0"}) << "the printer's choice";
    EXPECT_EQ(fed("transparency.txt"), Fed{"MediaSource ubyte 5"});
    assign("Tray 1", "Plain");
    EXPECT_EQ(fed("plain.txt"), Fed{"MediaSource ubyte 4"});
    EXPECT_EQ(fed("transparency.txt"), Fed{"MediaSource ubyte 5"});
}

// With the envelope feeder installed the paper page offers the envelopes it
// feeds; one chosen while a tray that cannot feed it is the source goes to
// the feeder, and the job asks the feeder for that envelope (PCL XL media
// source 6, its size by name) and prints on it; on an envelope the feeder
// chosen as the source is taken. A printer without the feeder has no box
// for it.
TEST(SheetEndToEnd, EnvelopesFromTheEnvelopeFeeder)
{
    drvtest::TempDir folder{"sheetenvelopes"};
    const std::string f = folder.path();
    const std::string state = " --state " + f + "/state --printer mono-pclxl";
    writeFile(f + "/feeder.sheet", "page 7000\ncheck 7022\nok\n");
    writeFile(f + "/job.txt", "devmode \"envelope.dm\"\ndocument \"Envelope\"\npage ; rect 300 300 900 900 ; endpage\n"
                              "enddocument\n");
    writeFile(f + "/plain.sheet", "ok\n");
    std::string said;
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " --device " + f + "/feeder.sheet", said), 0) << said;
    // Each envelope is chosen on Letter from the first tray.
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " -o " + f + "/plain.dm " + f + "/plain.sheet", said), 0) << said;
    const struct {
        const char* paper;
        const char* size; // the PCL XL media size
        double width, height; // inches
    } envelopes[] = {
        {"Envelope #10", "COM10", 4.125, 9.5},  {"Envelope Monarch", "MONARCH", 3.875, 7.5},
        {"Envelope DL", "DL", 110 / 25.4, 220 / 25.4}, {"Envelope C5", "C5", 162 / 25.4, 229 / 25.4},
        {"Envelope B5", "B5", 176 / 25.4, 250 / 25.4},
    };
    for (const auto& e : envelopes) {
        SCOPED_TRACE(e.paper);
        writeFile(f + "/envelope.sheet", std::string("page 2000\nanswer ok\nchoose 2015 \"") + e.paper + "\"\nok\n");
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " --devmode " + f + "/plain.dm --pages " + f + "/pages -o " + f +
                                               "/envelope.dm " + f + "/envelope.sheet",
                             said),
                  0)
            << said;
        EXPECT_NE(itemLine(readFile(f + "/pages/sheet.txt"), 2020).find("\"Envelope feeder\""), std::string::npos)
            << itemLine(readFile(f + "/pages/sheet.txt"), 2020);
        ASSERT_EQ(runProgram(QVJOB_PATH, "run" + state + " -o " + f + "/envelope.prn " + f + "/job.txt", said), 0)
            << said;
        const drvtest::PrintedJobCheck check =
            drvtest::checkPrintedJob(drvtest::PageInterpreter::Language::pclXl, readFile(f + "/envelope.prn"));
        EXPECT_TRUE(check.ok) << check.complaint;
        EXPECT_EQ(linesWith(check.dump, "MediaSource"), std::vector<std::string>{"MediaSource ubyte 6"});
        const std::vector<std::string> size = linesWith(check.dump, "MediaSize");
        ASSERT_EQ(size.size(), 1u) << check.dump;
        EXPECT_NE(size[0].find(std::string("\"") + e.size + "\""), std::string::npos) << size[0];
        const std::vector<drvtest::GreyPage> pages =
            renderedPages(drvtest::PageInterpreter::Language::pclXl, f + "/envelope.prn", 50);
        if (pages.empty())
            continue;
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_NEAR(pages[0].width(), e.width * 50, 1.5);
        EXPECT_NEAR(pages[0].height(), e.height * 50, 1.5);
    }
    // On an envelope the feeder is taken when chosen, as the manual slot is.
    writeFile(f + "/choose.sheet", "page 2000\nchoose 2020 \"Manual feed\"\nchoose 2020 \"Envelope feeder\"\nok\n");
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " --devmode " + f + "/envelope.dm --pages " + f + "/chosen " + f +
                                           "/choose.sheet",
                         said),
              0)
        << said;
    EXPECT_EQ(said.find("message box"), std::string::npos) << said;
    EXPECT_NE(itemLine(readFile(f + "/chosen/sheet.txt"), 2020).find("\"Envelope feeder\""), std::string::npos);
    writeFile(f + "/look.sheet", "page 7000\ncancel\n");
    for (const char* printer : {"colour-pcl5e", "postscript"}) {
        SCOPED_TRACE(printer);
        ASSERT_EQ(runProgram(UISHEET_PATH, std::string("--printer ") + printer + " --device --pages " + f + "/" +
                                               printer + " " + f + "/look.sheet",
                             said),
                  0)
            << said;
        EXPECT_NE(itemLine(readFile(f + "/" + printer + "/sheet.txt"), 7022).find("hidden"), std::string::npos);
    }
}

// With a different source for the other pages, the paper page's "Other
// pages" tab is chosen as a person chooses it and takes its own source; the
// sheet opened again keeps both, and the job's first page comes from the
// first tray and the second from the manual slot in each language.
TEST(SheetEndToEnd, TheOtherPagesPrintFromTheirOwnSource)
{
    drvtest::TempDir folder{"sheetotherpages"};
    const std::string f = folder.path();
    writeFile(f + "/other.sheet",
              "page 2000\ncheck 2022\nchoose 2010 \"Other pages\"\nchoose 2020 \"Manual feed\"\nok\n");
    writeFile(f + "/look.sheet", "page 2000\nselect 2010 1\ncancel\n");
    writeFile(f + "/job.txt", "devmode \"other.dm\"\ndocument \"Other\"\npage ; rect 300 300 900 900 ; endpage\n"
                              "page ; rect 300 300 900 900 ; endpage\nenddocument\n");
    const struct {
        const char* printer;
        drvtest::PageInterpreter::Language language;
        const char* first;
        const char* later;
    } printers[] = {
        {"mono-pclxl", drvtest::PageInterpreter::Language::pclXl, "MediaSource ubyte 4", "MediaSource ubyte 2"},
        {"colour-pcl5e", drvtest::PageInterpreter::Language::pcl5e, "ESC &l1H", "ESC &l2H"},
        {"postscript", drvtest::PageInterpreter::Language::postScript, "/MediaPosition 0", "/MediaPosition 3"},
    };
    for (const auto& p : printers) {
        SCOPED_TRACE(p.printer);
        const std::string state = std::string(" --state ") + f + "/state-" + p.printer + " --printer " + p.printer;
        std::string said;
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " -o " + f + "/other.dm " + f + "/other.sheet", said), 0) << said;
        const std::unique_ptr<GAttributeComposite> settings = privateSettings(readFile(f + "/other.dm"));
        EXPECT_EQ(value(settings.get(), 364, 264), 1);
        EXPECT_EQ(value(settings.get(), 364, 258), 1);
        EXPECT_EQ(value(settings.get(), 364, 263), 6);
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " --devmode " + f + "/other.dm --pages " + f + "/look " + f +
                                               "/look.sheet",
                             said),
                  0)
            << said;
        const std::string dump = readFile(f + "/look/sheet.txt");
        EXPECT_NE(itemLine(dump, 2010).find("sel=1 tabs=[First page|Other pages]"), std::string::npos)
            << itemLine(dump, 2010);
        EXPECT_NE(itemLine(dump, 2020).find("\"Manual feed\""), std::string::npos) << itemLine(dump, 2020);
        ASSERT_EQ(runProgram(QVJOB_PATH, "run" + state + " -o " + f + "/other.prn " + f + "/job.txt", said), 0)
            << said;
        const drvtest::PrintedJobCheck check = drvtest::checkPrintedJob(p.language, readFile(f + "/other.prn"));
        EXPECT_TRUE(check.ok) << check.complaint;
        const std::size_t first = check.dump.find(p.first);
        ASSERT_NE(first, std::string::npos) << check.dump;
        EXPECT_NE(check.dump.find(p.later, first), std::string::npos) << check.dump;
        EXPECT_EQ(check.dump.find(p.later), check.dump.find(p.later, first)) << "the first page asks for its own";
    }
}

// Each staple option of the stapler's options dialog prints what its label
// says.
TEST(SheetEndToEnd, EachStapleOptionPrintsWhatItsLabelSays)
{
    drvtest::TempDir folder{"sheetstapleoptions"};
    const std::string f = folder.path();
    const std::string state = withOutputAccessory(f, "mono-pclxl", "R6218 stapler", "staple.dm");
    const struct {
        const char* acts; // in the options dialog
        int item;
        const char* label;
        const char* printed;
    } options[] = {
        {"click 3502\n", 3502, "One staple", "STAPLEOPTION=ONE\r"},
        {"click 3502\ncheck 3503\n", 3503, "Angled", "STAPLEOPTION=ONEANGLED\r"},
        {"click 3504\n", 3504, "Two staples", "STAPLEOPTION=TWO\r"},
        {"click 3505\n", 3505, "Three staples", "STAPLEOPTION=THREE\r"},
        {"click 3506\n", 3506, "Six staples", "STAPLEOPTION=SIX\r"},
        {"click 3507\n", 3507, "Custom", "STAPLEOPTION=CUSTOM\r"},
    };
    for (const auto& o : options) {
        SCOPED_TRACE(o.label);
        writeFile(f + "/staple.sheet", std::string("page 3000\ncheck 3027\ndialog 3500\n") + o.acts +
                                           "ok\nend\nclick 3029\nok\n");
        std::string said;
        ASSERT_EQ(runProgram(UISHEET_PATH, state + " --pages " + f + "/pages -o " + f + "/staple.dm " + f +
                                               "/staple.sheet",
                             said),
                  0)
            << said;
        EXPECT_NE(itemLine(readFile(f + "/pages/sheet.txt"), o.item).find(std::string("\"") + o.label + "\" checked"),
                  std::string::npos)
            << itemLine(readFile(f + "/pages/sheet.txt"), o.item);
        ASSERT_EQ(runProgram(QVJOB_PATH, "run" + state + " -o " + f + "/staple.prn " + f + "/job.txt", said), 0)
            << said;
        EXPECT_NE(readFile(f + "/staple.prn").find(std::string("@PJL SET ") + o.printed), std::string::npos)
            << readFile(f + "/staple.prn").substr(0, 400);
    }
}

// Transparencies chosen while the stapler staples ask once about each
// setting they conflict with (the bin, the tray, the stapling), never the
// same twice, and the job leaves stapling, the stapler's bin and the tray.
TEST(SheetEndToEnd, AMediumTheStaplerRefusesAsksOnceAboutEachSetting)
{
    drvtest::TempDir folder{"sheetstaplemedium"};
    const std::string f = folder.path();
    const std::string state = withOutputAccessory(f, "mono-pclxl", "R6218 stapler", "staple.dm");
    writeFile(f + "/staple.sheet", "page 3000\ncheck 3027\npage 2000\nanswer ok\nanswer ok\nanswer ok\n"
                                   "choose 2018 \"Transparency\"\nok\n");
    std::string said;
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " --pages " + f + "/pages -o " + f + "/staple.dm " + f +
                                           "/staple.sheet",
                         said),
              0)
        << said;
    const std::vector<std::string> asked = linesWith(readFile(f + "/pages/sheet.txt"), "message box");
    ASSERT_EQ(asked.size(), 3u) << said;
    for (std::size_t i = 0; i < asked.size(); ++i)
        for (std::size_t j = i + 1; j < asked.size(); ++j)
            EXPECT_NE(asked[i], asked[j]);
    const std::string dump = readFile(f + "/pages/sheet.txt");
    EXPECT_EQ(itemLine(dump, 3027).find("checked"), std::string::npos) << itemLine(dump, 3027);
    EXPECT_NE(itemLine(dump, 4022).find("\"Top bin\""), std::string::npos) << itemLine(dump, 4022);
    EXPECT_NE(itemLine(dump, 2020).find("\"Manual feed\""), std::string::npos) << itemLine(dump, 2020);
    ASSERT_EQ(runProgram(QVJOB_PATH, "run" + state + " -o " + f + "/staple.prn " + f + "/job.txt", said), 0) << said;
    const std::string printed = readFile(f + "/staple.prn");
    EXPECT_NE(printed.find("@PJL SET FINISH=NONE"), std::string::npos);
    EXPECT_NE(printed.find("@PJL SET OUTBIN=UPPER"), std::string::npos);
}

// The colour printer's own media type is offered once, after the standard
// ones (its other own type, named as a standard one, is that one), on the
// paper page and for the trays; chosen, the sheet keeps it and the job
// names it.
TEST(SheetEndToEnd, APrintersOwnMediaTypeIsOfferedKeptAndPrinted)
{
    drvtest::TempDir folder{"sheetownmedia"};
    const std::string f = folder.path();
    const std::string state = " --state " + f + "/state --printer colour-pcl5e";
    writeFile(f + "/heavy.sheet", "page 2000\nchoose 2018 \"Heavy\"\nok\n");
    writeFile(f + "/look.sheet", "page 2000\ncancel\n");
    writeFile(f + "/trays.sheet", "page 12000\ncancel\n");
    writeFile(f + "/job.txt", "devmode \"heavy.dm\"\ndocument \"Heavy\"\npage ; rect 300 300 900 900 ; endpage\n"
                              "enddocument\n");
    std::string said;
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " -o " + f + "/heavy.dm " + f + "/heavy.sheet", said), 0) << said;
    EXPECT_EQ(text(privateSettings(readFile(f + "/heavy.dm")).get(), 364, 261), "Heavy");
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " --devmode " + f + "/heavy.dm --pages " + f + "/look " + f +
                                           "/look.sheet",
                         said),
              0)
        << said;
    const std::string media = itemLine(readFile(f + "/look/sheet.txt"), 2018);
    EXPECT_NE(media.find("\"Heavy\" sel=12 items=[Any|Plain|Preprinted|Letterhead|Transparency|Prepunched|Labels|"
                         "Bond|Recycled|Color|Card Stock|Rough|Heavy]"),
              std::string::npos)
        << media;
    ASSERT_EQ(runProgram(UISHEET_PATH, state + " --device --pages " + f + "/trays " + f + "/trays.sheet", said), 0)
        << said;
    const std::string trays = itemLine(readFile(f + "/trays/sheet.txt"), 12008);
    EXPECT_NE(trays.find("|Rough|Heavy]"), std::string::npos) << trays;
    ASSERT_EQ(runProgram(QVJOB_PATH, "run" + state + " -o " + f + "/heavy.prn " + f + "/job.txt", said), 0) << said;
    const drvtest::PrintedJobCheck check =
        drvtest::checkPrintedJob(drvtest::PageInterpreter::Language::pcl5e, readFile(f + "/heavy.prn"));
    EXPECT_TRUE(check.ok) << check.complaint;
    EXPECT_NE(readFile(f + "/heavy.prn").find("\x1B&n6WdHeavy"), std::string::npos) << check.dump;
}

} // namespace
} // namespace uisheet
