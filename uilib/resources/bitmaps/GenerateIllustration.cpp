// Draws the printer illustration's bitmaps (2100 the printer, the others
// one accessory each), the watermark page's small picture and the about
// button's face, and writes them as PNG files together with the header
// that embeds them in the resource library:
//
//     illustrationgen <directory>
//
// Every picture is 200 x 190 with a white background connected to its
// top-left corner. Each tray and bin is one flat colour of its own covering
// the rectangle the hit tests use for it, so a flood fill at its part point
// fills exactly that part. Each picture also holds a white patch enclosed
// by other colours, which the transparent overlay must keep opaque.

#include "winshim/gdi.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using winshim::gdi::Surface;

constexpr int kWidth = 200;
constexpr int kHeight = 190;
constexpr COLORREF kWhite = RGB(255, 255, 255);

struct Box {
    int left, top, right, bottom;
};

void fill(Surface& s, Box b, COLORREF colour)
{
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x)
            if (s.contains(x, y))
                s.at(x, y) = colour;
}

Box shifted(Box b, int dy)
{
    return {b.left, b.top + dy, b.right, b.bottom + dy};
}

// One colour per part, none of them the transparency key (128, 128, 0), the
// highlight green, the button face or white.
const COLORREF kPartColours[] = {
    RGB(220, 60, 60),   RGB(60, 90, 220),   RGB(230, 160, 40),  RGB(150, 60, 180),  RGB(40, 170, 170),
    RGB(200, 120, 160), RGB(110, 70, 40),   RGB(90, 150, 60),   RGB(240, 220, 90),  RGB(30, 60, 120),
    RGB(180, 200, 240), RGB(250, 180, 140), RGB(120, 30, 60),   RGB(60, 200, 120),  RGB(170, 110, 230),
    RGB(210, 90, 30),   RGB(40, 110, 160),  RGB(230, 130, 200), RGB(100, 120, 20),  RGB(20, 140, 100),
    RGB(160, 40, 40),   RGB(80, 80, 200),   RGB(200, 200, 120), RGB(140, 180, 200), RGB(255, 120, 80),
};
int nextColour = 0;

COLORREF partColour()
{
    const COLORREF c = kPartColours[nextColour % (sizeof kPartColours / sizeof kPartColours[0])];
    ++nextColour;
    return c;
}

void part(Surface& s, Box b)
{
    fill(s, b, partColour());
}

void parts(Surface& s, std::initializer_list<Box> boxes)
{
    const COLORREF c = partColour();
    for (const Box& b : boxes)
        fill(s, b, c);
}

Surface blank()
{
    nextColour = 0;
    return Surface::make(kWidth, kHeight, winshim::gdi::PixelFormat::Rgb32, kWhite);
}

// A one-pixel frame along the inside of the box.
void outline(Surface& s, Box b, COLORREF colour)
{
    fill(s, {b.left, b.top, b.right, b.top + 1}, colour);
    fill(s, {b.left, b.bottom - 1, b.right, b.bottom}, colour);
    fill(s, {b.left, b.top, b.left + 1, b.bottom}, colour);
    fill(s, {b.right - 1, b.top, b.right, b.bottom}, colour);
}

COLORREF darker(COLORREF c)
{
    return RGB(GetRValue(c) * 2 / 3, GetGValue(c) * 2 / 3, GetBValue(c) * 2 / 3);
}

// A housing with an enclosed white patch, framed in a darker shade so it
// reads as a unit of its own beside the printer.
void housing(Surface& s, Box b, COLORREF grey, Box patch)
{
    fill(s, b, grey);
    outline(s, b, darker(grey));
    fill(s, patch, kWhite);
}

// The accessory's rows of bins: the first at `first`, each `pitch` lower.
void rows(Surface& s, int left, int right, int top, int height, int pitch, int count)
{
    for (int i = 0; i < count; ++i)
        part(s, {left, top + pitch * i, right, top + pitch * i + height});
}

struct Picture {
    int id;
    Surface pixels;
};

std::vector<Picture> draw()
{
    std::vector<Picture> out;

    Surface base = blank(); // the printer
    housing(base, {85, 18, 182, 112}, RGB(150, 150, 150), {95, 44, 107, 54});
    fill(base, {86, 19, 181, 25}, RGB(175, 175, 180));  // the lid
    fill(base, {106, 25, 152, 41}, RGB(80, 80, 86));    // the output slot
    outline(base, {94, 43, 108, 55}, RGB(60, 60, 66));  // the display's frame
    fill(base, {112, 46, 116, 50}, RGB(60, 60, 66));    // keys
    fill(base, {119, 46, 123, 50}, RGB(60, 60, 66));
    fill(base, {126, 46, 130, 50}, RGB(40, 150, 70));   // the ready light
    fill(base, {86, 74, 160, 75}, RGB(110, 110, 116));  // the front cover's seam
    fill(base, {90, 112, 100, 116}, RGB(70, 70, 78));   // feet
    fill(base, {167, 112, 177, 116}, RGB(70, 70, 78));
    part(base, {110, 28, 148, 38});  // bin 1
    part(base, {162, 36, 176, 66});  // source 6
    part(base, {87, 81, 153, 94});   // source 1
    fill(base, {116, 86, 124, 89}, RGB(60, 60, 66));
    out.push_back({2100, base});

    Surface envelope = blank(); // bit 0: sources 5 and 6 of the feeder
    housing(envelope, {158, 20, 197, 70}, RGB(140, 140, 140), {190, 52, 194, 64});
    part(envelope, {162, 23, 193, 48});
    part(envelope, {162, 50, 189, 66});
    out.push_back({2101, envelope});

    Surface r6102 = blank(); // bit 1
    housing(r6102, {85, 108, 160, 146}, RGB(130, 130, 130), {87, 109, 95, 114});
    part(r6102, {87, 115, 153, 127}); // source 13
    part(r6102, {87, 128, 153, 140}); // source 20
    out.push_back({2102, r6102});

    Surface r6103 = blank(); // bit 2
    housing(r6103, {85, 105, 160, 166}, RGB(125, 125, 135), {155, 110, 158, 120});
    part(r6103, {87, 107, 153, 160}); // source 13
    out.push_back({2103, r6103});

    Surface r6215 = blank(); // bit 3: eight bins
    housing(r6215, {20, 34, 80, 145}, RGB(110, 110, 110), {65, 70, 72, 80});
    part(r6215, {26, 36, 76, 59});
    part(r6215, {26, 60, 59, 78});
    rows(r6215, 26, 59, 78, 9, 9, 7);
    out.push_back({2104, r6215});

    Surface r6217 = blank(); // bit 5: bin 3 and five bins
    housing(r6217, {20, 34, 80, 145}, RGB(105, 115, 105), {65, 70, 72, 80});
    part(r6217, {26, 36, 76, 59});
    part(r6217, {26, 63, 59, 96});
    rows(r6217, 26, 59, 96, 9, 9, 5);
    out.push_back({2106, r6217});

    Surface r6213 = blank(); // bit 7: seven bins
    housing(r6213, {28, 34, 70, 100}, RGB(115, 105, 105), {60, 70, 66, 80});
    part(r6213, {31, 38, 63, 58});
    rows(r6213, 40, 55, 60, 5, 5, 7);
    out.push_back({2108, r6213});

    Surface stand = blank(); // bit 8: the cabinet the printer and its accessories stand on
    housing(stand, {82, 116, 185, 178}, RGB(90, 90, 90), {88, 168, 96, 174});
    fill(stand, {86, 178, 94, 182}, RGB(50, 50, 56)); // casters
    fill(stand, {173, 178, 181, 182}, RGB(50, 50, 56));
    out.push_back({2109, stand});

    Surface keldran4 = blank(); // bit 9
    housing(keldran4, {146, 98, 180, 160}, RGB(120, 120, 120), {176, 100, 179, 104});
    parts(keldran4, {{164, 101, 176, 117}, {150, 112, 163, 123}});
    parts(keldran4, {{164, 117, 176, 128}, {150, 123, 163, 134}});
    parts(keldran4, {{164, 128, 176, 139}, {150, 134, 163, 145}});
    parts(keldran4, {{164, 139, 176, 155}, {150, 145, 163, 156}});
    out.push_back({2110, keldran4});

    Surface keldran6 = blank(); // bit 10, drawn on the picture moved up by 15
    housing(keldran6, {146, 83, 180, 166}, RGB(120, 125, 120), {176, 85, 179, 89});
    parts(keldran6, {shifted({164, 101, 176, 117}, -15), shifted({150, 112, 163, 123}, -15)});
    parts(keldran6, {shifted({164, 117, 176, 128}, -15), shifted({150, 123, 163, 134}, -15)});
    parts(keldran6, {shifted({164, 128, 176, 139}, -15), shifted({150, 134, 163, 145}, -15)});
    parts(keldran6, {shifted({164, 139, 176, 155}, -15), shifted({150, 145, 163, 156}, -15)});
    parts(keldran6, {shifted({164, 150, 176, 161}, -15), shifted({150, 156, 163, 167}, -15)});
    parts(keldran6, {shifted({164, 161, 176, 177}, -15), shifted({150, 167, 163, 178}, -15)});
    out.push_back({2111, keldran6});

    // Bit 10 with an output accessory; drawn after the picture moved up, at
    // the left under the output units.
    Surface link = blank();
    housing(link, {10, 170, 70, 185}, RGB(95, 95, 95), {14, 174, 20, 180});
    out.push_back({2112, link});

    Surface trv = blank(); // bit 11
    housing(trv, {0, 20, 75, 122}, RGB(100, 100, 120), {55, 90, 62, 100});
    part(trv, {28, 22, 71, 39});
    part(trv, {0, 81, 49, 119});
    out.push_back({2113, trv});

    for (int id : {2114, 2115}) { // bits 12 and 13
        Surface grand = blank();
        housing(grand, {8, 24, 62, id == 2114 ? 60 : 70}, RGB(100, id == 2114 ? 100 : 120, 100), {20, 46, 28, 54});
        part(grand, {11, 27, 57, 41});
        out.push_back({id, grand});
    }

    for (int id : {2116, 2117}) { // bits 14 and 15
        Surface tall = blank();
        housing(tall, {10, 48, 84, 154}, RGB(id == 2116 ? 110 : 90, 100, 100), {0, 0, 0, 0});
        part(tall, {13, 52, 80, 150});
        fill(tall, {40, 100, 48, 108}, kWhite);
        out.push_back({id, tall});
    }

    Surface finisher = blank(); // bits 16, 17 and 19: a tower standing on the floor
    housing(finisher, {20, 34, 80, 178}, RGB(115, 115, 100), {65, 70, 72, 80});
    fill(finisher, {24, 178, 32, 182}, RGB(50, 50, 56)); // casters
    fill(finisher, {68, 178, 76, 182}, RGB(50, 50, 56));
    part(finisher, {26, 36, 76, 59});
    part(finisher, {25, 102, 59, 129});
    out.push_back({2119, finisher});

    // The printer's own parts, beside the accessories (ids 2130-2136). The
    // output bins 2-4 hang at the printer's left, 3 and 4 on a rack; each
    // keeps the colour it would have as a part of one picture.
    Surface bin2 = blank();
    nextColour = 4;
    fill(bin2, {82, 50, 85, 62}, RGB(110, 110, 116)); // the mount
    part(bin2, {49, 44, 82, 67});
    out.push_back({2130, bin2});
    Surface bin3 = blank();
    nextColour = 5;
    fill(bin3, {82, 62, 85, 70}, RGB(110, 110, 116)); // the rack and its mount
    fill(bin3, {44, 66, 82, 68}, RGB(170, 170, 176));
    fill(bin3, {44, 62, 48, 80}, RGB(170, 170, 176));
    part(bin3, {30, 64, 48, 76});
    out.push_back({2134, bin3});
    Surface bin4 = blank();
    nextColour = 6;
    fill(bin4, {82, 70, 85, 78}, RGB(110, 110, 116));
    fill(bin4, {44, 72, 82, 74}, RGB(170, 170, 176));
    fill(bin4, {44, 72, 48, 102}, RGB(170, 170, 176));
    fill(bin4, {40, 86, 44, 92}, RGB(170, 170, 176));
    part(bin4, {10, 80, 40, 100});
    out.push_back({2135, bin4});

    Surface thirdSource = blank(); // source 3: the tray under the first
    nextColour = 3;
    part(thirdSource, {87, 94, 153, 107});
    fill(thirdSource, {116, 99, 124, 102}, RGB(60, 60, 66));
    out.push_back({2136, thirdSource});

    Surface secondTray = blank(); // source 2: a drawer under the printer
    housing(secondTray, {85, 112, 182, 130}, RGB(150, 150, 150), {170, 118, 176, 124});
    fill(secondTray, {87, 114, 153, 128}, RGB(200, 200, 206));
    fill(secondTray, {116, 119, 124, 122}, RGB(60, 60, 66));
    fill(secondTray, {90, 130, 100, 134}, RGB(70, 70, 78)); // its feet
    fill(secondTray, {167, 130, 177, 134}, RGB(70, 70, 78));
    out.push_back({2131, secondTray});

    Surface duplex = blank(); // the duplex unit: a sheet turned back in
    housing(duplex, {155, 72, 181, 97}, RGB(105, 105, 112), {158, 75, 162, 79});
    fill(duplex, {165, 77, 177, 79}, kWhite); // the turn: along, down, back
    fill(duplex, {175, 79, 177, 91}, kWhite);
    fill(duplex, {165, 89, 177, 91}, kWhite);
    fill(duplex, {163, 87, 165, 93}, kWhite);
    out.push_back({2132, duplex});

    Surface colour = blank(); // colour printing: four ink cartridges
    housing(colour, {131, 55, 153, 67}, RGB(60, 60, 66), {0, 0, 0, 0});
    const COLORREF inks[] = {RGB(0, 160, 220), RGB(210, 0, 120), RGB(245, 210, 0), RGB(25, 25, 25)};
    for (int i = 0; i < 4; ++i)
        fill(colour, {133 + 5 * i, 57, 137 + 5 * i, 65}, inks[i]);
    out.push_back({2133, colour});

    // Bit 20: the storage cabinet the printer stands on, where the stand
    // would be (the picture draws it over the stand, and the printer's own
    // drawer and the paper decks in front of it).
    Surface option918 = blank();
    housing(option918, {82, 116, 185, 178}, RGB(80, 100, 120), {128, 150, 131, 158});
    fill(option918, {133, 117, 134, 177}, darker(RGB(80, 100, 120))); // the doors' seam
    fill(option918, {136, 150, 139, 158}, kWhite);                      // the other door's handle
    fill(option918, {86, 178, 94, 182}, RGB(50, 50, 56));               // casters
    fill(option918, {173, 178, 181, 182}, RGB(50, 50, 56));
    out.push_back({2122, option918});

    // The watermark page's picture (11253) and its mask (11254): a sheet
    // with a diagonal band; the mask is white where the page shows through.
    Surface sheet = Surface::make(32, 32, winshim::gdi::PixelFormat::Rgb32, kWhite);
    Surface sheetMask = Surface::make(32, 32, winshim::gdi::PixelFormat::Rgb32, kWhite);
    fill(sheet, {6, 2, 26, 30}, RGB(64, 64, 64));
    fill(sheet, {7, 3, 25, 29}, kWhite);
    fill(sheetMask, {6, 2, 26, 30}, RGB(0, 0, 0));
    for (int i = 0; i < 18; ++i)
        fill(sheet, {8 + i - 1, 27 - i, 8 + i + 2, 28 - i}, RGB(200, 40, 40));
    out.push_back({11253, sheet});
    out.push_back({11254, sheetMask});
    // 11257: the sheet without a watermark, under the same mask.
    Surface plainSheet = Surface::make(32, 32, winshim::gdi::PixelFormat::Rgb32, kWhite);
    fill(plainSheet, {6, 2, 26, 30}, RGB(64, 64, 64));
    fill(plainSheet, {7, 3, 25, 29}, kWhite);
    for (int row = 0; row < 6; ++row)
        fill(plainSheet, {10, 7 + 3 * row, row % 3 == 2 ? 16 : 22, 8 + 3 * row}, RGB(150, 150, 150));
    out.push_back({11257, plainSheet});

    // The about button's face (11251) and its mask (11252): a small printer
    // with a sheet coming out and an information badge, the mask black where
    // the picture covers the button.
    Surface logo = Surface::make(56, 22, winshim::gdi::PixelFormat::Rgb32, kWhite);
    Surface logoMask = Surface::make(56, 22, winshim::gdi::PixelFormat::Rgb32, kWhite);
    const auto both = [&](Box b, COLORREF colour) {
        fill(logo, b, colour);
        fill(logoMask, b, RGB(0, 0, 0));
    };
    both({3, 2, 15, 8}, RGB(255, 255, 255));   // the sheet fed in
    fill(logo, {3, 2, 15, 3}, RGB(64, 64, 64));
    fill(logo, {3, 2, 4, 8}, RGB(64, 64, 64));
    fill(logo, {14, 2, 15, 8}, RGB(64, 64, 64));
    both({0, 8, 18, 17}, RGB(96, 96, 104));    // the body
    fill(logo, {1, 9, 17, 10}, RGB(150, 150, 160));
    fill(logo, {13, 11, 16, 13}, RGB(80, 200, 80)); // the ready light
    both({3, 15, 15, 21}, RGB(255, 255, 255)); // the printed sheet
    fill(logo, {5, 17, 13, 18}, RGB(64, 64, 64));
    fill(logo, {5, 19, 11, 20}, RGB(64, 64, 64));
    for (int y = 0; y < 22; ++y) // the badge: a blue disc of radius 9
        for (int x = 0; x < 22; ++x) {
            const int dx = 2 * x - 21;
            const int dy = 2 * y - 21;
            if (dx * dx + dy * dy <= 19 * 19)
                both({30 + x, y, 31 + x, y + 1}, RGB(30, 70, 170));
        }
    fill(logo, {39, 4, 43, 7}, kWhite);  // the i's dot
    fill(logo, {39, 9, 43, 17}, kWhite); // its stem
    fill(logo, {37, 9, 39, 10}, kWhite);
    fill(logo, {37, 16, 45, 18}, kWhite);
    out.push_back({11251, logo});
    out.push_back({11252, logoMask});

    return out;
}

std::string hex(unsigned char b)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", b);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: illustrationgen <directory>\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::ofstream header(dir + "/IllustrationBitmaps.h");
    header << "#pragma once\n// Written by illustrationgen (GenerateIllustration.cpp); do not edit.\n"
              "// The printer illustration's bitmaps as PNG bytes.\n\n";
    std::string table = "#define DRVUI_ILLUSTRATION_BITMAPS";
    for (const Picture& p : draw()) {
        const std::string name = std::to_string(p.id);
        if (!winshim::gdi::writePng(p.pixels, dir + "/" + name + ".png")) {
            std::fprintf(stderr, "cannot write %s.png\n", name.c_str());
            return 1;
        }
        const std::vector<BYTE> png = winshim::gdi::encodePng(p.pixels);
        header << "inline constexpr unsigned char drvuiIllustration" << name << "[] = {";
        for (std::size_t i = 0; i < png.size(); ++i)
            header << (i % 16 == 0 ? "\n    " : " ") << hex(png[i]) << ",";
        header << "\n};\n";
        table += " \\\n    {" + name + ", drvuiIllustration" + name + ", sizeof drvuiIllustration" + name + "},";
    }
    header << "\n// Entries of the bitmap table.\n" << table << "\n";
    return header ? 0 : 1;
}
