// Jobs printed by real interpreters: each job text of jobs/ is played to
// the PCL XL, PCL 5e and PostScript printers of the fixture, every output
// is rendered by the printer's side (gpcl6, gs), and the pages are held
// against each other and against what the job drew. What each language
// must achieve today is its status in the table below: tightening a
// language is editing one word there.

#include "GreyPage.h"
#include "JobRunner.h"
#include "LetterCheck.h"
#include "PageInterpreter.h"
#include "SuiteJobEnvironment.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <utility>

namespace {

using drvtest::GreyPage;
using drvtest::PageInterpreter;
using drvtest::PixelBox;
using Language = PageInterpreter::Language;

/// pass: everything enforced. accepts: the interpreter takes the job
/// without a complaint and renders the page count; the rest is printed.
/// pending: everything printed, nothing enforced.
enum class Status { pass, accepts, pending };

struct Paper {
    const char* name;
    int width, height; ///< hundredths of an inch, portrait
    int origin;        ///< the printable area's corner, dots at 600 dpi in from the paper's
};
// The office papers keep 1/4 inch margins; the custom size has none.
constexpr Paper letter{"Letter", 850, 1100, 150};
constexpr Paper legal{"Legal", 850, 1400, 150};
constexpr Paper a4{"A4", 827, 1169, 150};
constexpr Paper indexCard{"Index card", 300, 500, 0};

/// Where a job draws, in job coordinates: dots at 600 dpi from the origin
/// of the printable area (the paper's `origin`).
struct NamedBox {
    const char* name;
    int left, top, right, bottom;
};

struct FidelityJob {
    const char* name; ///< jobs/<name>.job
    int pages;        ///< pages the interpreter renders
    Paper paper;
    bool landscape;
    /// The boxes of each rendered page; a page without boxes must be blank.
    std::vector<std::vector<NamedBox>> boxes;
    Status pclXl, pcl5e, postScript;
    /// The job text's path from the source folder when it is not jobs/<name>.job.
    const char* path = nullptr;
};

void PrintTo(const FidelityJob& job, std::ostream* os)
{
    *os << job.name;
}

constexpr Status pass = Status::pass, accepts = Status::accepts, pending = Status::pending;

// ---- The jobs and what each language achieves today ----------------------------------
const std::vector<FidelityJob> jobs = {
    // name, pages, paper, landscape, boxes per page,        PCL XL, PCL 5e, PostScript
    {"lines", 1, letter, false,
     {{{"miter corner", 270, 270, 1530, 1230},
       {"round corner", 2070, 270, 3330, 1230},
       {"bevel corner", 270, 1770, 1530, 2730},
       {"curve", 2080, 1780, 3320, 2720},
       {"arc", 580, 3280, 2420, 4220}}},
     pass, pass, pass},
    // Outlines in a grey pen, with and without a fill.
    {"grey-pen", 1, letter, false,
     {{{"rounded outline", 590, 590, 2410, 1810},
       {"square outline", 580, 2380, 2420, 3620},
       {"filled square", 580, 4180, 2420, 5420}}},
     pass, pass, pass},
    // Lines, an arc and a curve without a pen: only the square prints.
    {"lines-without-pen", 1, letter, false, {{{"square", 600, 4800, 1800, 6000}}}, pass, pass, pass},
    {"fills", 1, letter, false,
     {{{"black rect", 300, 300, 1500, 1200},
       {"black ellipse", 2100, 300, 3300, 1200},
       {"grey rounded rect", 300, 1800, 1500, 2700},
       {"grey chord", 2100, 1800, 3300, 2400},
       {"grey pie", 300, 3300, 1500, 3900},
       {"even-odd top", 2100, 3300, 3300, 3600},
       {"even-odd bottom", 2100, 4200, 3300, 4500},
       {"even-odd left", 2100, 3600, 2400, 4200},
       {"even-odd right", 3000, 3600, 3300, 4200},
       {"winding square", 2100, 4800, 3300, 6000},
       {"winding square's middle", 2400, 5100, 3000, 5700}}},
     pass, pass, pass},
    {"clips", 1, letter, false,
     {{{"clip rect", 600, 600, 1800, 1500}, {"clip ellipse", 600, 3000, 2400, 4800}}},
     pass, pass, pass},
    {"text-resident", 1, letter, false,
     {{{"Courier line", 300, 300, 3600, 800},
       {"Arial line", 300, 1200, 3600, 1700},
       {"Times line", 300, 2100, 3600, 2600}}},
     pass, pass, pass},
    // The same faces in their own codes (encoding 1): still the printer's fonts.
    {"text-resident-codes", 1, letter, false,
     {{{"Courier line", 300, 300, 3600, 800},
       {"Arial line", 300, 1200, 3600, 1700},
       {"Times line", 300, 2100, 3600, 2600}}},
     pass, pass, pass},
    // Spaced by the printer's widths: fixed advances run far past the boxes.
    {"resident-spacing", 1, letter, false,
     {{{"Arial line", 300, 400, 1600, 700},
       {"Times line", 300, 1300, 1600, 1600},
       {"Univers line", 300, 2200, 1600, 2500},
       {"CG Times Bold line", 300, 3100, 1600, 3400}}},
     pass, pass, pass},
    // The same faces placed glyph by glyph (16-bit codes of encoding 4).
    {"resident-placed", 1, letter, false,
     {{{"Courier letters", 250, 450, 1600, 1000}, {"Arial letters", 250, 1450, 1600, 2000}}},
     pass, pass, pass},
    {"text-truetype", 1, letter, false,
     {{{"24 pt line", 300, 300, 3600, 800}, {"48 pt line", 300, 1000, 3600, 1800}}},
     pass, pass, pass},
    {"text-bitmap", 1, letter, false,
     {{{"24 pt line", 300, 300, 3600, 800}, {"48 pt line", 300, 1000, 3600, 1800}}},
     pass, pass, pass},
    // Bitmap text read the other way up; the box is where the sheet, not
    // the reader, has it.
    {"text-bitmap-turned", 1, letter, true, {{{"18 pt line", 4600, 1900, 6200, 2100}}}, pass, pass, pass},
    {"text-brush", 1, letter, false,
     {{{"bitmap, no brush", 300, 300, 3600, 800},
       {"TrueType, no brush", 300, 1200, 3600, 1700},
       {"bitmap, black brush", 300, 2100, 3600, 2600},
       {"TrueType, black brush", 300, 3000, 3600, 3500}}},
     pass, pass, pass},
    {"image", 1, letter, false, {{{"image", 600, 600, 2520, 2520}}}, pass, pass, pass},
    {"image-offset", 1, letter, false, {{{"image's part on the printable area", 0, 0, 1440, 1440}}}, pass, pass,
     pass},
    // Cut through a source pixel at the printable area's edges: the bars
    // keep their places, nothing squeezed into the printable part.
    {"image-off-edge", 1, letter, false,
     {{{"bar below the top edge", 1200, 200, 1800, 600},
       {"bar right of the left edge", 200, 1200, 600, 1800},
       {"mirrored bar right of the left edge", 200, 2400, 600, 3000},
       {"mirrored bar below the top edge", 2400, 200, 3000, 600}}},
     pass, pass, pass},
    {"scan-grey-after-text", 1, letter, false,
     {{{"text", 500, 150, 2400, 500}, {"grey square", 600, 1200, 3000, 3000}}},
     pass, pass, pass},
    {"image-bare", 1, letter, false, {{{"image", 600, 600, 2520, 2520}}}, pass, pass, pass},
    {"pages", 3, letter, false,
     {{{"first", 300, 300, 1500, 1500}}, {{"second", 2100, 300, 3300, 1500}}, {{"third", 300, 3000, 1500, 4200}}},
     pass, pass, pass},
    {"landscape", 1, letter, true,
     {{{"top left", 0, 0, 1200, 600}, {"bottom right", 5100, 3900, 6300, 4800}}},
     pass, pass, pass},
    // Both sides of landscape sheets, bound at either edge: the back side
    // prints where the front does.
    {"landscape-duplex-short", 3, letter, true,
     {{{"top left", 0, 0, 1200, 600}, {"bottom right", 5100, 3900, 6300, 4800}},
      {{"top left", 0, 0, 1200, 600}, {"bottom right", 5100, 3900, 6300, 4800}},
      {{"top left", 0, 0, 1200, 600}, {"bottom right", 5100, 3900, 6300, 4800}}},
     pass, pass, pass},
    {"landscape-duplex-long", 3, letter, true,
     {{{"top left", 0, 0, 1200, 600}, {"bottom right", 5100, 3900, 6300, 4800}},
      {{"top left", 0, 0, 1200, 600}, {"bottom right", 5100, 3900, 6300, 4800}},
      {{"top left", 0, 0, 1200, 600}, {"bottom right", 5100, 3900, 6300, 4800}}},
     pass, pass, pass},
    // Reversed landscape: each drawing is its own picture turned half a
    // turn, so it lands in the same boxes whichever way a printer turns the
    // sheet.
    {"landscape-270", 1, letter, true,
     {{{"top left", 0, 0, 1200, 600}, {"middle", 2850, 2100, 3450, 2700}, {"bottom right", 5100, 4200, 6300, 4800}}},
     pass, pass, pass},
    {"turned-270", 1, letter, true,
     {{{"top left", 0, 0, 600, 600},
       {"bottom right", 5700, 4200, 6300, 4800},
       {"upper line", 2250, 1550, 4050, 1900},
       {"middle line", 2250, 2230, 4050, 2570},
       {"lower line", 2250, 2900, 4050, 3250}}},
     pass, pass, pass},
    {"paper-a4", 1, a4, false,
     {{{"top left", 0, 0, 1200, 600}, {"bottom right", 3762, 5814, 4662, 6714}}},
     pass, pass, pass},
    {"paper-legal", 1, legal, false,
     {{{"top left", 0, 0, 1200, 600}, {"bottom right", 3900, 7200, 4800, 8100}}},
     pass, pass, pass},
    // Half a turn: each rectangle lands in the opposite corner, 1/4 inch in.
    {"upside-down-legal", 1, legal, false,
     {{{"top left rect, turned", 3600, 7500, 4800, 8100}, {"bottom right square, turned", 0, 0, 900, 900}}},
     pass, pass, pass},
    {"paper-custom", 1, indexCard, false,
     {{{"top left", 0, 0, 1200, 600}, {"bottom right", 900, 2100, 1500, 2700}}},
     pass, pass, pass},
    // The custom size turned: text and blocks land in the same boxes.
    {"custom-upside-down", 1, indexCard, false,
     {{{"top left", 0, 0, 600, 300}, {"bottom right", 1200, 2700, 1800, 3000}, {"text", 200, 1200, 1600, 1800}}},
     pass, pass, pass},
    {"custom-turned-270", 1, indexCard, true,
     {{{"top left", 0, 0, 600, 300}, {"bottom right", 2400, 1500, 3000, 1800}, {"text", 800, 500, 2200, 1300}}},
     pass, pass, pass},
    // Sheets of the page filters (pages of jobs/nup-2.job: the whole area,
    // then its top left, bottom right and bottom left quarter); "lower rows"
    // boxes catch a page cut short at the bottom.
    {"nup-2", 2, letter, true,
     {{{"first page", 30, 390, 3090, 4390}, {"second page's quarter", 3186, 390, 4794, 2454}},
      {{"third page's quarter", 1494, 2334, 3090, 4390},
       {"third page's lower rows", 1554, 3600, 3030, 4326},
       {"fourth page's quarter", 3186, 2334, 4794, 4390},
       {"fourth page's lower rows", 3246, 3600, 4734, 4326}}},
     pass, pass, pass},
    // An image running into the second page's left margin: the margin is
    // inside the sheet's printable area, so it prints to the paper's edge.
    {"nup-image-margin", 1, letter, true,
     {{{"first page's block", 84, 444, 456, 816}, {"second page's image", 3156, 828, 3624, 1212}}},
     pass, pass, pass},
    // A pattern brush on each page of jobs/nup-pattern.job, opaque then
    // transparent: the tile shrinks with the page into its cell.
    {"nup-pattern", 1, letter, true,
     {{{"first page's pattern", 411, 771, 2697, 3438}, {"second page's pattern", 3567, 771, 5853, 3438}}},
     pass, pass, pass},
    // The same as a booklet: the first page on the front's right half, the
    // second on the back's left half.
    {"booklet-pattern", 2, letter, true,
     {{{"first page's pattern", 3567, 771, 5853, 3438}}, {{"second page's pattern", 411, 771, 2697, 3438}}},
     pass, pass, pass},
    // The card turned sideways for two pages: the sheet must carry them.
    {"nup-card", 1, indexCard, true, {{{"the sheet", 0, 0, 3000, 1800}}}, pass, pass, pass},
    // Four pages a card, upside down: the first page's quarter, turned, at
    // the card's top left; its text and image where the shapes put them.
    {"nup-card-upside-down", 1, indexCard, false,
     {{{"block, turned", 420, 1170, 900, 1490}, {"image, turned", 60, 280, 800, 1020}, {"text, turned", 480, 90, 850, 240}}},
     pass, pass, pass},
    // The back of a two-sided card sheet is registered like its front.
    {"booklet-card", 2, indexCard, true, {{{"the sheet", 0, 0, 3000, 1800}}, {{"the sheet", 0, 0, 3000, 1800}}},
     pass, pass, pass},
    // The same upside down: the back's image reaches the card's edge.
    {"booklet-card-upside-down", 2, indexCard, true,
     {{{"first page's block", 2410, 1420, 2800, 1800}},
      {{"second page's block", 900, 1420, 1300, 1800}, {"third page's image", 1730, 1400, 2690, 1800}}},
     pass, pass, pass},
    // After a clip back to the page, the first page's image is cut at the
    // page's left edge: nothing spills onto the blank page beside it.
    {"booklet-clip-page", 2, indexCard, true, {{{"first page's image", 1710, 355, 2080, 725}}, {}}, pass, pass, pass},
    // Text and images under the cells' transforms, on landscape pages whose
    // logical page begins 0.2 inch in (the printable area 1/4 inch), after
    // the border of the cell before.
    {"nup-text", 1, letter, true,
     {{{"first page's cell", 30, 390, 3090, 4390}, {"second page's cell", 3186, 390, 6246, 4390}}},
     pass, pass, pass},
    // Two pages a sheet upside down: images anywhere in the turned halves,
    // one mirrored.
    {"nup-2-upside-down", 1, legal, true,
     {{{"first page's block", 2680, 4350, 3400, 4720},
       {"first page's image", 2030, 1130, 2680, 1610},
       {"second page's mirrored image", 5400, 1640, 6050, 2120}}},
     pass, pass, pass},
    // The printer's own fonts on two pages a sheet upside down: lines cut by
    // the page's edges keep their face and size.
    {"nup-2-upside-down-resident", 1, legal, true,
     {{{"Courier cut at the page's edge", 2410, 4610, 3410, 4880},
       {"Arial cut at the page's edge", 420, 4610, 2310, 4880},
       {"Courier inside", 1280, 3990, 3230, 4200},
       {"Arial inside", 2070, 3140, 3230, 3380},
       {"block", 3010, 3480, 3420, 3720},
       {"second page's line", 6070, 3960, 7120, 4190}}},
     pass, pass, pass},
    // Four pages a sheet upside down: the first page's quarter, turned, its
    // image and text where its block puts them.
    {"nup-4-upside-down", 1, letter, false,
     {{{"block, turned", 1730, 2740, 2330, 3060}, {"image, turned", 1200, 1505, 1745, 1910}, {"text, turned", 1680, 750, 2180, 925}}},
     pass, pass, pass},
    {"nup-4", 1, letter, false,
     {{{"first page", 6, 30, 2382, 3090},
       {"second page's quarter", 2418, 30, 3666, 1626},
       {"third page's quarter", 1110, 4650, 2382, 6246},
       {"fourth page's quarter", 2418, 4650, 3666, 6246}}},
     pass, pass, pass},
    // An image placed after text on the sheet's page before.
    {"nup-image-after-text", 1, letter, false,
     {{{"first page's text", 150, 150, 1100, 700}, {"second page's image", 2418, 30, 3666, 1626}}},
     pass, pass, pass},
    // The second sheet is a back side bound at the short edge, as the job
    // header and the body both say.
    {"booklet", 2, letter, true,
     {{{"fourth page's quarter", 30, 2330, 1620, 4390},
       {"first page", 3186, 390, 6246, 4390},
       {"first page's lower rows", 3246, 3600, 6186, 4326}},
      {{"second page's quarter", 30, 390, 1620, 2454},
       {"third page's quarter", 4656, 2330, 6246, 4390},
       {"third page's lower rows", 4716, 3600, 6186, 4326}}},
     pass, pass, pass},
    {"watermark", 1, letter, false,
     {{{"block", 300, 300, 900, 900}, {"watermark", 600, 1500, 4200, 4800}}},
     pass, pass, pass},
    // Each page's watermark in the middle of its cell, as on the page.
    {"watermark-nup", 1, letter, false,
     {{{"first block", 330, 354, 930, 954},
       {"first watermark", 900, 1200, 1470, 1830},
       {"second block", 2742, 354, 3342, 954},
       {"second watermark", 3312, 1200, 3882, 1830},
       {"third block", 330, 3522, 930, 4110},
       {"third watermark", 900, 4356, 1470, 4986},
       {"fourth block", 2742, 3522, 3342, 4110},
       {"fourth watermark", 3312, 4356, 3882, 4986}}},
     pass, pass, pass},
    {"copies", 2, letter, false,
     {{{"block", 300, 300, 1500, 1500}}, {{"block", 300, 300, 1500, 1500}}},
     pass, pass, pass},
    // Pen and brush set before a run of scan lines: everything after the
    // run prints, on this page and the next.
    {"scan-lines", 2, letter, false,
     {{{"box before", 294, 294, 1506, 906},
       {"left runs", 300, 1200, 900, 1248},
       {"right runs", 1200, 1200, 1800, 1248},
       {"box after", 2094, 294, 3306, 906}},
      {{"next page's box", 300, 3000, 1500, 4200}}},
     pass, pass, pass},
    // Faces downloaded one after another, each line in its own face.
    {"text-faces", 2, letter, false,
     {{{"light 24 pt", 300, 300, 3600, 700},
       {"serif bold 24 pt", 300, 900, 3600, 1300},
       {"mono bold 36 pt", 300, 1500, 4800, 2100},
       {"serif bold 48 pt", 300, 2300, 4800, 3000}},
      {{"mono bold 24 pt", 300, 300, 3600, 700}, {"light 48 pt", 300, 1000, 4800, 1700}}},
     pass, pass, pass},
    // Glyph indexes, then Unicode text in the same face.
    {"text-encodings", 2, letter, false,
     {{{"glyph indexes", 300, 250, 3600, 700},
       {"Unicode line", 300, 1150, 3600, 1600},
       {"underscores", 300, 2400, 3600, 2560}},
      {{"underscores", 300, 600, 3600, 760}}},
     pass, pass, pass},
    // A rounded rectangle that only shapes a clip.
    {"clip-rounded", 1, letter, false,
     {{{"bar inside the clip", 600, 1100, 2400, 1300}, {"box after", 600, 2400, 1800, 3000}}},
     pass, pass, pass},
    // What lies outside an ellipse and a rectangle: the ellipse's middle and
    // the bar's middle stay blank.
    {"clip-outside", 1, letter, false,
     {{{"above the square in the ellipse", 600, 600, 2400, 1076},
       {"below it", 600, 1924, 2400, 2400},
       {"left of it", 600, 1076, 1076, 1924},
       {"right of it", 1924, 1076, 2400, 1924},
       {"bar's left end", 600, 3200, 1200, 3400},
       {"bar's right end", 1800, 3200, 2400, 3400}}},
     pass, pass, pass},
    // Other shapes outside rectangles: each keeps a blank hole.
    {"clip-outside-shapes", 1, letter, false,
     {{{"ellipse above the hole", 600, 600, 2400, 1200},
       {"below it", 600, 1800, 2400, 2400},
       {"left of it", 600, 1200, 1200, 1800},
       {"right of it", 1800, 1200, 2400, 1800},
       {"line's left end", 2670, 1470, 3300, 1530},
       {"line's right end", 3900, 1470, 4530, 1530},
       {"image's bar left of the hole", 600, 3600, 1200, 3900},
       {"right of it", 1800, 3600, 2400, 3900},
       {"below it", 600, 3900, 2400, 4050},
       {"scan lines above the hole", 2700, 2700, 4500, 3300},
       {"below it", 2700, 3900, 4500, 4500},
       {"left of it", 2700, 3300, 3300, 3900},
       {"right of it", 3900, 3300, 4500, 3900}}},
     pass, pass, pass},
    // What lies outside a rounded rectangle: its corners keep their ink.
    {"clip-outside-rounded", 1, letter, false,
     {{{"above it", 600, 600, 2400, 900},
       {"below it", 600, 2100, 2400, 2400},
       {"left of it", 600, 900, 900, 2100},
       {"right of it", 2100, 900, 2400, 2100},
       {"top left corner", 900, 900, 1200, 1200},
       {"top right corner", 1800, 900, 2100, 1200},
       {"bottom left corner", 900, 1800, 1200, 2100},
       {"bottom right corner", 1800, 1800, 2100, 2100}}},
     pass, pass, pass},
    // An image, strokes, fills and scan lines under an ellipse, around an
    // ellipse kept out and under a triangle: each within its clip.
    {"clip-curved", 1, letter, false,
     {{{"under the ellipse", 600, 600, 2400, 2400},
       {"around the hole", 2700, 300, 4530, 2130},
       {"under the triangle", 600, 2700, 2400, 4500}}},
     pass, pass, pass},
    // Shapes after a clip path whose bracket the job never closed.
    {"clip-path-end", 1, letter, false,
     {{{"clipped ellipse", 600, 600, 2400, 2400},
       {"path's left square", 300, 3000, 1500, 4200},
       {"path's right square", 2100, 3000, 3300, 4200},
       {"box after", 300, 4800, 1500, 6000}}},
     pass, pass, pass},
    // A transparent white pattern brush over a black square.
    {"pattern-transparent", 1, letter, false,
     {{{"square", 600, 600, 2400, 2400}, {"its quarter under the pattern", 1200, 1200, 2400, 2400}}},
     pass, pass, pass},
    // An opaque checked pattern brush over a black square: the quarter under
    // it shows the checks, white bits and all.
    {"pattern-opaque", 1, letter, false,
     {{{"square", 600, 600, 2400, 2400}, {"the pattern", 1200, 1200, 3000, 3000}}},
     pass, pass, pass},
    // A large opaque tile enlarged as the printers' defaults say, and the
    // same tile with enlarging turned off.
    {"pattern-enlarged", 1, letter, false, {{{"the pattern", 600, 600, 2400, 2400}}}, pass, pass, pass},
    {"pattern-unenlarged", 1, letter, false, {{{"the pattern", 600, 600, 2400, 2400}}}, pass, pass, pass},
    // A tile used opaque, then transparent over a black band: only the band prints.
    {"pattern-reused", 1, letter, false, {{{"band", 600, 2100, 4200, 2400}}}, pass, pass, pass},
    // A transparent image over a black band: the band shows through its 0
    // bits beside the image's bar.
    {"image-transparent", 1, letter, false,
     {{{"band", 600, 1500, 4200, 2700}, {"image's bar", 2400, 600, 3300, 3600}}},
     pass, pass, pass},
    // Scan lines in a black brush after a transparent pattern brush and an
    // image: they print solid, not in the pattern.
    {"pattern-then-scan", 1, letter, false,
     {{{"the pattern", 600, 600, 2400, 1200},
       {"the image", 3000, 600, 3600, 1200},
       {"the scan lines", 600, 1800, 2400, 2400}}},
     pass, pass, pass},
    // An image whose source passes its bitmap's edge.
    // Destinations mirrored across and upside down.
    {"image-mirrored", 1, letter, false,
     {{{"mirrored across", 600, 600, 2520, 2520}, {"upside down", 600, 2600, 2520, 4520}}},
     pass, pass, pass},
    {"image-source-past-edge", 1, letter, false, {{{"bitmap's part of the source", 600, 600, 1560, 2520}}}, pass, pass, pass},
    // Bitmap text in 4-up cells: each line where its square's page put it.
    {"nup-bitmap-text", 1, letter, false,
     {{{"first page's 48 pt line", 218, 222, 1076, 426},
       {"first page's square", 200, 643, 504, 948},
       {"second page's 36 pt line", 2622, 262, 3118, 390},
       {"second page's square", 2608, 643, 2916, 948},
       {"third page's 24 pt line", 206, 3450, 697, 3550},
       {"third page's square", 198, 3800, 504, 4110},
       {"fourth page's 18 pt line", 2615, 3468, 2991, 3550},
       {"fourth page's square", 2608, 3800, 2916, 4110}}},
     pass, pass, pass},
    // Bitmap capitals placed one by one along slopes.
    {"text-sloped-bitmap", 1, letter, false,
     {{{"18 pt rising", 290, 410, 980, 950}, {"18 pt falling", 290, 1140, 980, 1680}, {"36 pt rising", 1490, 280, 2560, 1090}}},
     pass, pass, pass},
    // The README's sample job as it stands, on each printer's own settings.
    {"sample", 2, letter, false,
     {{{"grey rectangle", 290, 290, 2110, 910}, {"polyline", 290, 1190, 2110, 1510}, {"title", 290, 1880, 1200, 2040}},
      {{"ellipse", 590, 590, 1810, 1810}, {"closed path", 290, 2390, 2110, 2710}}},
     pass, pass, pass, "tools/qvjob/sample.job"},
};

// The letters a language does not print right today: read and printed,
// not enforced (every other text line's letters are, where its status is pass).
struct LettersPending {
    const char* job;
    Language language;
};
const std::vector<LettersPending> lettersPending = {};

// Boxes whose PCL 5e ink is printed beside PostScript's, not held to it.
// Both are the first quarter of a sheet of four pages upside down: the page
// filters lay the cells in the printer's dots (30-dot gaps, cells 4 dots
// smaller and 2 dots in), so at 300 dpi the quarter's page (its block and
// image too) is scaled 0.8% smaller and lands 5 to 10 printer dots off where
// the 600-dpi printers put it; the text's tight box shows it, at 300 dpi too.
// Not a rounding of ours: the same layout at 600 dpi lands where they do.
struct BoxPending {
    const char* job;
    const char* box;
};
const std::vector<BoxPending> pcl5eBoxesPending = {
    {"nup-card-upside-down", "text, turned"},
    {"nup-4-upside-down", "text, turned"},
};
// -----------------------------------------------------------------------------------------

constexpr int renderDpi = 50;
/// A PCL 5e box that differs from PostScript's at renderDpi is looked at
/// again at the PCL printer's own resolution: at 50 dpi the interpreters'
/// pixel rules part (Ghostscript's PostScript inks every pixel a stroke
/// touches, gpcl6's PCL 5 the pixels whose centre it covers), which tips a
/// row of a thin stroke or stem the languages place on the same dot.
constexpr int printerDpi = 300;
constexpr int jobDpi = 600;
constexpr int boxMargin = 2;    // pixels
constexpr double pairThreshold = 0.01;
/// Within one box, the share of the box's ink that PCL 5e and PostScript
/// may disagree on: a box that prints other text than the job drew fails,
/// however small against the page. (PCL XL's printer-scaled TrueType
/// outlines differ by some 13% at 48 points: its boxes are only printed.)
constexpr double boxThreshold = 0.1;

struct Profile {
    Language language;
    const char* printer;
    Status FidelityJob::*status;
};
constexpr std::array<Profile, 3> profiles = {{
    {Language::pclXl, "mono-pclxl", &FidelityJob::pclXl},
    {Language::pcl5e, "colour-pcl5e", &FidelityJob::pcl5e},
    {Language::postScript, "postscript", &FidelityJob::postScript},
}};

const char* statusName(Status s)
{
    return s == pass ? "pass" : s == accepts ? "accepts" : "pending";
}

std::string percent(double fraction)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", fraction * 100);
    return text;
}

PixelBox pixelsOf(const NamedBox& b, int origin, int dpi = renderDpi)
{
    const auto px = [origin, dpi](int dots, bool up) {
        const int scaled = (dots + origin) * dpi;
        return up ? (scaled + jobDpi - 1) / jobDpi : scaled / jobDpi;
    };
    return {px(b.left, false) - boxMargin, px(b.top, false) - boxMargin, px(b.right, true) + boxMargin,
            px(b.bottom, true) + boxMargin};
}

// Pixels back in job coordinates, for the summary.
std::string jobBox(const PixelBox& b, int origin)
{
    const auto dots = [origin](int px) { return std::to_string(px * jobDpi / renderDpi - origin); };
    return "job box " + dots(b.left) + " " + dots(b.top) + " " + dots(b.right) + " " + dots(b.bottom);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool inkNear(const GreyPage& page, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < page.width() && ny < page.height() && page.ink(nx, ny))
                return true;
        }
    return false;
}

/// Inked pixels of the box that one page has and the other lacks within a
/// pixel, over the pixels inked on either page (0 when neither has ink).
double boxInkDifference(const GreyPage& a, const GreyPage& b, const PixelBox& box)
{
    const int right = std::min({box.right, a.width(), b.width()});
    const int bottom = std::min({box.bottom, a.height(), b.height()});
    std::size_t inked = 0, differing = 0;
    for (int y = std::max(box.top, 0); y < bottom; ++y)
        for (int x = std::max(box.left, 0); x < right; ++x) {
            const bool inA = a.ink(x, y), inB = b.ink(x, y);
            if (!inA && !inB)
                continue;
            ++inked;
            if ((inA && !inkNear(b, x, y)) || (inB && !inkNear(a, x, y)))
                ++differing;
        }
    return inked ? static_cast<double>(differing) / static_cast<double>(inked) : 0.0;
}

/// Collects what one job shows; a finding is enforced or only printed.
class Findings {
public:
    void note(const std::string& line) { text_ += line + "\n"; }
    void check(bool ok, bool enforced, const std::string& what)
    {
        if (ok)
            return;
        text_ += std::string(enforced ? "  FAIL " : "  (not enforced) ") + what + "\n";
        if (enforced)
            failures_.push_back(what);
    }
    const std::string& text() const { return text_; }
    const std::vector<std::string>& failures() const { return failures_; }

private:
    std::string text_;
    std::vector<std::string> failures_;
};

struct Played {
    Status status = Status::pending;
    bool ran = false;
    jobtext::JobResult result;
    PageInterpreter::Rendering rendering;
};

class Fidelity : public ::testing::TestWithParam<FidelityJob> {
protected:
    static void SetUpTestSuite() { jobs_.open("fidelity-state"); }
    static void TearDownTestSuite() { jobs_.close(); }

    static drvtest::SuiteJobEnvironment jobs_;
};
drvtest::SuiteJobEnvironment Fidelity::jobs_;

/// Every text line of the job against FreeType's drawing of it, at a
/// resolution that shows letters. Pages moved by a page filter are not
/// read (their cells are scaled).
void checkJobLetters(const FidelityJob& job, const std::string& text, const std::string& jobsDir,
                     const std::array<std::string, 3>& files, const std::array<Played, 3>& played, Findings& f)
{
    constexpr int letterDpi = 150;
    for (const char* filter : {"362/329/266", "362/279", "366/378"})
        if (text.find(filter) != std::string::npos)
            return;
    // Bitmap-font letters are realized in each printer's own pixels.
    std::array<drvtest::JobLetters, 3> lettersOf;
    for (std::size_t i = 0; i < profiles.size(); ++i)
        lettersOf[i] = drvtest::lettersOfJob(
            text, jobsDir, letterDpi, job.paper.origin,
            drvtest::jobPrinterDpi(text, profiles[i].language == Language::pcl5e ? 300 : 600));
    const drvtest::JobLetters& letters = lettersOf[0];
    const bool reversedLandscape = text.find("362/265 270") != std::string::npos;
    const bool upsideDown = text.find("362/265 180") != std::string::npos;
    for (const std::string& s : letters.skipped)
        f.note("letters not checked: " + s);
    bool any = false;
    for (const auto& page : letters.pages)
        any = any || !page.empty();
    if (!any)
        return;
    std::array<std::future<PageInterpreter::Rendering>, 3> renders;
    for (std::size_t i = 0; i < profiles.size(); ++i)
        if (played[i].ran && played[i].rendering.error.empty())
            renders[i] = std::async(std::launch::async, [language = profiles[i].language, file = files[i]] {
                return PageInterpreter::render(language, file, letterDpi);
            });
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        if (!renders[i].valid())
            continue;
        PageInterpreter::Rendering r = renders[i].get();
        const std::string who = std::string(job.name) + " " + PageInterpreter::name(profiles[i].language);
        const bool pending = std::any_of(lettersPending.begin(), lettersPending.end(), [&](const LettersPending& p) {
            return std::string_view(p.job) == job.name && p.language == profiles[i].language;
        });
        const drvtest::JobLetters& printerLetters = lettersOf[i];
        for (std::size_t n = 0; n < std::min(r.pages.size(), printerLetters.pages.size()); ++n) {
            GreyPage page = std::move(r.pages[n]);
            if (job.landscape && page.width() < page.height())
                page = page.turnedClockwise();
            // Reversed landscape reads the other way up.
            if (reversedLandscape || upsideDown)
                page = page.turnedClockwise().turnedClockwise();
            for (const drvtest::LetterRun& run : printerLetters.pages[n]) {
                const drvtest::LetterVerdict v = drvtest::checkLetters(page, run);
                f.note("  letters of " + run.label + ": " + std::to_string(v.glyphs - v.wrong) + " of " +
                       std::to_string(v.glyphs) + " right" + (v.error.empty() ? "" : ", " + v.error));
                f.check(v.error.empty() && v.wrong == 0, played[i].status == pass && !pending,
                        who + " page " + std::to_string(n + 1) + ": " + run.label + ": " +
                            (v.error.empty() ? std::to_string(v.wrong) + " wrong letter(s)\n" + v.report : v.error));
            }
        }
    }
}

TEST_P(Fidelity, PrintsWhatTheJobDrew)
{
    const FidelityJob& job = GetParam();
    ASSERT_TRUE(jobs_.get() && jobs_.get()->error().empty());
    const std::string jobsDir = std::string(DRV_SOURCE_DIR) + "/tests/fidelity/jobs";
    const std::string text =
        readFile(job.path ? std::string(DRV_SOURCE_DIR) + "/" + job.path : jobsDir + "/" + job.name + ".job");
    ASSERT_FALSE(text.empty()) << job.name;
    ASSERT_EQ(job.boxes.size(), static_cast<std::size_t>(job.pages)) << "the table's boxes of " << job.name;

    drvtest::TempDir out("fidelity");
    std::array<Played, 3> played;
    std::array<std::string, 3> files;
    std::array<std::future<PageInterpreter::Rendering>, 3> renders;
    std::vector<std::string> skipped;
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const Profile& p = profiles[i];
        played[i].status = job.*p.status;
        bool mustFail = false;
        const std::string why = PageInterpreter::unavailable(p.language, mustFail);
        if (!why.empty()) {
            EXPECT_FALSE(mustFail) << why;
            skipped.push_back(why);
            continue;
        }
        jobtext::JobOptions options;
        options.outputPath = out / (std::string(p.printer) + ".prn");
        options.baseDirectory = jobsDir;
        // Each printer at its own settings: the job's units are the same on all.
        options.printer = p.printer;
        played[i].result = jobs_.get()->run(text, options);
        played[i].ran = true;
        const std::string file = options.outputPath;
        files[i] = file;
        const std::string stem = std::string(job.name) + "." + PageInterpreter::name(p.language);
        renders[i] = std::async(std::launch::async, [p, file, stem] {
            return PageInterpreter::render(p.language, file, renderDpi, stem);
        });
    }
    if (skipped.size() == profiles.size())
        GTEST_SKIP() << skipped.front();
    for (std::size_t i = 0; i < profiles.size(); ++i)
        if (renders[i].valid())
            played[i].rendering = renders[i].get();

    Findings f;
    const int expectedWidth = job.paper.width * renderDpi / 100, expectedHeight = job.paper.height * renderDpi / 100;
    const int wantWidth = job.landscape ? expectedHeight : expectedWidth;
    const int wantHeight = job.landscape ? expectedWidth : expectedHeight;
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        if (!played[i].ran)
            continue;
        const Profile& p = profiles[i];
        Played& run = played[i];
        const bool basics = run.status != pending, all = run.status == pass;
        const std::string who = std::string(job.name) + " " + PageInterpreter::name(p.language);
        f.note("[" + who + "] status " + statusName(run.status) + ", " +
               std::to_string(run.rendering.pages.size()) + " of " + std::to_string(job.pages) + " page(s)");
        f.check(run.result.failure.ok(), basics,
                who + ": the job did not play: " + run.result.failure.text());
        for (const std::string& c : run.rendering.complaints)
            f.check(false, basics, who + ": interpreter says: " + c);
        f.check(run.rendering.error.empty(), basics, who + ": " + run.rendering.error);
        f.check(static_cast<int>(run.rendering.pages.size()) == job.pages, basics,
                who + ": " + std::to_string(run.rendering.pages.size()) + " page(s) rendered, " +
                    std::to_string(job.pages) + " expected");
        for (std::size_t n = 0; n < run.rendering.pages.size(); ++n) {
            GreyPage& page = run.rendering.pages[n];
            const std::string where = who + " page " + std::to_string(n + 1);
            // A PCL printer feeds landscape sheets portrait, the page's top
            // along the left edge.
            const bool turned = job.landscape && page.width() < page.height() && page.width() > 0;
            if (turned)
                page = page.turnedClockwise();
            f.note("  page " + std::to_string(n + 1) + ": " + std::to_string(page.width()) + "x" +
                   std::to_string(page.height()) + (turned ? " (fed portrait, turned)" : "") + ", ink " +
                   percent(page.inkFraction()) + " within " + jobBox(page.inkBounds(), job.paper.origin) + ", " +
                   (n < run.rendering.pngPaths.size() ? run.rendering.pngPaths[n] : std::string()));
            f.check(std::abs(page.width() - wantWidth) <= 1 && std::abs(page.height() - wantHeight) <= 1, all,
                    where + ": " + std::to_string(page.width()) + "x" + std::to_string(page.height()) +
                        " pixels, " + job.paper.name + (job.landscape ? " landscape " : " portrait ") +
                        "is " + std::to_string(wantWidth) + "x" + std::to_string(wantHeight));
            if (n >= job.boxes.size())
                continue;
            std::vector<PixelBox> union_;
            for (const NamedBox& b : job.boxes[n]) {
                union_.push_back(pixelsOf(b, job.paper.origin));
                f.check(page.hasInkIn(union_.back()), all, where + ": no ink in \"" + b.name + "\"");
            }
            const std::size_t outside = page.inkOutside(union_);
            f.check(outside == 0, all, where + ": " + std::to_string(outside) + " inked pixels outside the boxes");
        }
    }
    // Both pages again at the PCL printer's resolution, rendered once when
    // a box first needs them.
    std::optional<std::pair<PageInterpreter::Rendering, PageInterpreter::Rendering>> fine;
    const auto atPrinterDpi = [&](std::size_t a, std::size_t b) -> const auto& {
        if (!fine) {
            auto first = std::async(std::launch::async, [&] {
                return PageInterpreter::render(profiles[a].language, files[a], printerDpi);
            });
            PageInterpreter::Rendering second = PageInterpreter::render(profiles[b].language, files[b], printerDpi);
            fine.emplace(first.get(), std::move(second));
        }
        return *fine;
    };
    for (std::size_t a = 0; a < profiles.size(); ++a)
        for (std::size_t b = a + 1; b < profiles.size(); ++b) {
            const auto& pa = played[a].rendering.pages;
            const auto& pb = played[b].rendering.pages;
            const bool enforced = played[a].status == pass && played[b].status == pass;
            for (std::size_t n = 0; n < std::min(pa.size(), pb.size()); ++n) {
                const double ink = GreyPage::inkDifference(pa[n], pb[n]);
                const double tone = GreyPage::toneDifference(pa[n], pb[n]);
                const std::string pair = std::string(job.name) + " " + PageInterpreter::name(profiles[a].language) +
                                         "~" + PageInterpreter::name(profiles[b].language) + " page " +
                                         std::to_string(n + 1);
                f.note("[" + pair + "] ink " + percent(ink) + ", tone " + percent(tone));
                f.check(ink <= pairThreshold && tone <= pairThreshold, enforced,
                        pair + ": pages differ (ink " + percent(ink) + ", tone " + percent(tone) + ")");
                if (n >= job.boxes.size() || profiles[b].language != Language::postScript)
                    continue;
                const bool boxEnforced = enforced && profiles[a].language == Language::pcl5e;
                for (const NamedBox& box : job.boxes[n]) {
                    double inBox = boxInkDifference(pa[n], pb[n], pixelsOf(box, job.paper.origin));
                    f.note("  \"" + std::string(box.name) + "\": ink " + percent(inBox) + " of the box's ink");
                    if (inBox > boxThreshold && profiles[a].language == Language::pcl5e) {
                        const auto& [fa, fb] = atPrinterDpi(a, b);
                        if (n < fa.pages.size() && n < fb.pages.size()) {
                            inBox = boxInkDifference(fa.pages[n], fb.pages[n],
                                                     pixelsOf(box, job.paper.origin, printerDpi));
                            f.note("    at " + std::to_string(printerDpi) + " dpi: ink " + percent(inBox));
                        }
                    }
                    const bool pending =
                        std::any_of(pcl5eBoxesPending.begin(), pcl5eBoxesPending.end(), [&](const BoxPending& p) {
                            return std::string_view(p.job) == job.name && std::string_view(p.box) == box.name;
                        });
                    f.check(inBox <= boxThreshold, boxEnforced && !pending,
                            pair + ": \"" + box.name + "\" differs (" + percent(inBox) + " of its ink)");
                }
            }
        }
    for (const std::string& why : skipped)
        f.note("skipped: " + why);
    checkJobLetters(job, text, jobsDir, files, played, f);

    std::cout << f.text();
    std::ofstream(PageInterpreter::pngDirectory() + "/" + job.name + ".summary.txt") << f.text();
    for (const std::string& failure : f.failures())
        ADD_FAILURE() << failure;
}

INSTANTIATE_TEST_SUITE_P(Jobs, Fidelity, ::testing::ValuesIn(jobs),
                         [](const ::testing::TestParamInfo<FidelityJob>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

} // namespace
