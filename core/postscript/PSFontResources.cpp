/*
 * Supplies the PostScript text that font download relies on: one block of procedures each for Type
 * 1, Type 3 and Type 42 fonts, and the encoding vectors. The procedure blocks are joined from
 * shared parts (copy matrix, copy procedure, font naming) and parts of their own. Glyph names come
 * from glyphName, which feeds both the encoding vectors and the Latin 1 table in the Type 3 block.
 * Blocks and vectors are built once, on first use, and kept in function-local statics, so the
 * views and references handed out stay valid while the program runs.
 */
#include "PSFontResources.h"

#include <array>
#include <string>

namespace psfont {

namespace {

#include "PSEncodingNames.inc"

// Font copies keep the glyph outlines upright in the back-end's y-down
// page space together with the matrix DF applies, so the copy matrix is
// the identity for outline fonts (their glyphs are y-up) and for Type 3
// (whose FontMatrix carries the flip of its y-down bitmaps).
constexpr std::string_view copyMatrix = "/fM [1 0 0 1 0 0] def\n";

// The procedure `name` that defines a font as a copy of another with the
// copy matrix applied.
std::string copyProcedure(std::string_view name)
{
    // The procedure expects the new name below the source font's name on the stack. It copies
    // every entry but FID, which definefont has to set itself, and it looks up fM when it runs, so
    // copyMatrix must have been sent before the first call.
    return "/" + std::string(name) +
           " {findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall\n"
           " /FontMatrix FontMatrix fM matrix concatmatrix def currentdict end definefont pop} bind def\n";
}

// The names of downloaded fonts, DDL then the font number and the size or
// sub-font number in three digits each (or the whole font number past 999).
constexpr std::string_view namingText =
    R"PS(/insertnum {1000 add 4 string cvs 1 3 getinterval 2 index 3 1 roll putinterval} bind def
/DDLName {/DS exch def /DN exch def
 DN 1000 lt {DN 1000 add 4 string cvs 1 3 getinterval} {DN 12 string cvs} ifelse /DA exch def
 DS 1000 add 4 string cvs 1 3 getinterval /DB exch def
 DA length 6 add string dup 0 (DDL) putinterval dup 3 DA putinterval dup DA length 3 add DB putinterval cvn} bind def
)PS";

// The text parts are joined with nothing between them, so each has to end with a newline;
// otherwise its last token would run into the next part.
constexpr std::string_view type1Head = R"PS(/GBufHex 2 string def
/GBufGlyph 3 string def
)PS";

// GInitEncoding names codes in two hex digits; adding 256 first keeps the leading zero: 10 becomes
// 266, hex 10A, and so /G0A. DefineNewType1Font takes units, size and font number, with the number
// on top, and scales by 1/units. It ends in eexec, so the encrypted section must follow it
// directly in the stream.
constexpr std::string_view type1Text =
    R"PS(/GInitEncoding {0 1 255 {1 index exch dup 256 add 16 3 string cvrs 1 2 getinterval
 (G00) dup length string copy dup 1 4 -1 roll putinterval cvn put} for} bind def
/T1InitFont {/T1N exch def /T1S exch def
 /t1newfontname T1N T1S DDLName def} bind def
/DefineNewType1Font {T1InitFont /T1U exch def 11 dict begin /FontName t1newfontname def
 /PaintType 0 def /FontType 1 def /FontMatrix [1 T1U div 0 0 1 T1U div 0 0] def
 /Encoding 256 array GInitEncoding def /FontBBox {0 0 0 0} def
 currentdict end currentfile eexec} bind def
)PS";

constexpr std::string_view type3Head = R"PS(/T3FastDL 0 def
)PS";

// Glyph calls pass an array: entry 0 is the font number, 1 the code, 2 the advance, 4 and 5 the
// bitmap's lower left corner, 6 and 7 its width and height, 8 the size. T3Data reads whole bytes
// per row, so 10 by 12 pixels take 2 * 12 = 24 bytes, fetched in runs of at most 1000. An empty
// bitmap reads nothing. AddImg names code 65 of font 5 p005065.
constexpr std::string_view type3Text =
    R"PS(/T3ReadHex {/T3S exch def 0 1000 T3S length 1 sub {T3S exch dup 1000 add T3S length min 1 index sub
 getinterval currentfile exch readhexstring pop pop} for T3S} bind def
/T3Data {dup 6 get 7 add 8 idiv 1 index 7 get mul 1 index 6 get 0 gt 2 index 7 get 0 gt and
 {string T3ReadHex} {pop ()} ifelse} bind def
/T3DdlCh {/T3D exch def /T3A exch def
 [T3A 2 get 0 T3A 4 get T3A 5 get T3A 4 get T3A 6 get add T3A 5 get T3A 7 get add /setcachedevice cvx
  T3A 6 get 0 gt T3A 7 get 0 gt and
  {T3A 6 get T3A 7 get true [1 0 0 1 T3A 4 get neg T3A 5 get neg] T3D /imagemask cvx} if] cvx} bind def
/T3DdlChStd {T3DdlCh} bind def
/T3Font {T3A 0 get T3A 8 get DDLName findfont} bind def
/T3Store {/T3G exch def /T3P exch def T3Font dup /CharProcs get T3G /T3P load put
 /Encoding get T3A 1 get T3G put} bind def
/AddImg {T3Data T3DdlCh
 (p000000) dup length string copy 1 T3A 0 get insertnum 4 T3A 1 get insertnum cvn T3Store} bind def
/AddImgStd {T3Data T3DdlChStd StdWinLatin1Encoding T3A 1 get get
 dup /.notdef eq {pop pop} {T3Store} ifelse} bind def
/T3initFont {/T3H exch def /T3W exch def /T3S exch def /T3N exch def
 /t3newfontname T3N T3S DDLName def} bind def
/PSNewDict {10 dict begin /FontType 3 def /FontName t3newfontname def
 /FontMatrix [1 T3W div 0 0 -1 T3H div 0 0] def /FontBBox [0 0 0 0] def
 /Encoding 256 array def 0 1 255 {Encoding exch /.notdef put} for
 /CharProcs 257 dict def CharProcs /.notdef {0 0 setcharwidth} put
 /BuildChar {exch begin Encoding exch get CharProcs exch 2 copy known not {pop /.notdef} if get exec end} def
 currentdict end} bind def
/DefineNewFont {T3initFont t3newfontname PSNewDict definefont pop} bind def
)PS";

// Takes the font number and then the size on top, the reverse of T1InitFont. DDLName turns font 5
// at size 12 into DDL005012.
constexpr std::string_view type42Head = R"PS(/initFont {/T42S exch def /T42N exch def
 /t42newfontname T42N T42S DDLName def} bind def
)PS";

// T42Name writes the code in decimal, so 65 is /G65, unlike the hex names of Type 1. It must stay
// ahead of T42DCS, which calls it while the text is being loaded. Type42DictBegin leaves /sfnts on
// the stack for the array that follows. t42CSB first maps all names to glyph 0; t42BBC then sets a
// count, and t42EBC stores that many name and glyph pairs over the defaults.
constexpr std::string_view type42Text =
    R"PS(/T42Name {3 string cvs dup length 1 add string dup 0 (G) putinterval dup 1 4 -1 roll putinterval cvn} bind def
/T42DCS 257 dict dup begin /.notdef 0 def 0 1 255 {T42Name 0 def} for end readonly def
/Type42Encoding {/Encoding [0 1 255 {T42Name} for] def} bind def
/Type42DictBegin {/PaintType 0 def /FontType 42 def /FontMatrix [1 0 0 1 0 0] def
 /FontBBox [0 0 0 0] def /sfnts} bind def
/t42CSB {/CharStrings 266 dict def T42DCS {CharStrings 3 1 roll put} forall} bind def
/T42NumChars 0 def
/t42BBC {/T42NumChars exch def} bind def
/t42EBC {T42NumChars {CharStrings 3 1 roll put} repeat} bind def
)PS";

std::string buildVector(int n)
{
    // Vector 5 is an empty array and carries no names at all.
    if (n == 5)
        return "mappings 5 [] put ";
    std::string out = "mappings " + std::to_string(n) + " [";
    auto add = [&out](std::string_view name) {
        out += '/';
        out += name == "-" ? std::string_view(".notdef") : name;
    };
    for (int code = 0; code < 256; ++code) {
        // Starts a new line before every 16 names, including the first, so the 256 names fill 16
        // rows.
        if (code % 16 == 0)
            out += "\r\n";
        add(glyphName(n, static_cast<std::uint8_t>(code)));
    }
    out += "] put";
    // Either ending separates put from whatever is sent next.
    out += n == 1 ? "\r\n" : " ";
    return out;
}

// Indexed by code - 32 for codes 32 to 126, so A (65) is entry 33. The order is the mapping: a
// dropped entry would shift all later names and leave a null pointer at the end.
constexpr std::array<const char*, 95> asciiNames = {"space",       "exclam",
                                                    "quotedbl",    "numbersign",
                                                    "dollar",      "percent",
                                                    "ampersand",   "quotesingle",
                                                    "parenleft",   "parenright",
                                                    "asterisk",    "plus",
                                                    "comma",       "hyphen",
                                                    "period",      "slash",
                                                    "zero",        "one",
                                                    "two",         "three",
                                                    "four",        "five",
                                                    "six",         "seven",
                                                    "eight",       "nine",
                                                    "colon",       "semicolon",
                                                    "less",        "equal",
                                                    "greater",     "question",
                                                    "at",          "A",
                                                    "B",           "C",
                                                    "D",           "E",
                                                    "F",           "G",
                                                    "H",           "I",
                                                    "J",           "K",
                                                    "L",           "M",
                                                    "N",           "O",
                                                    "P",           "Q",
                                                    "R",           "S",
                                                    "T",           "U",
                                                    "V",           "W",
                                                    "X",           "Y",
                                                    "Z",           "bracketleft",
                                                    "backslash",   "bracketright",
                                                    "asciicircum", "underscore",
                                                    "grave",       "a",
                                                    "b",           "c",
                                                    "d",           "e",
                                                    "f",           "g",
                                                    "h",           "i",
                                                    "j",           "k",
                                                    "l",           "m",
                                                    "n",           "o",
                                                    "p",           "q",
                                                    "r",           "s",
                                                    "t",           "u",
                                                    "v",           "w",
                                                    "x",           "y",
                                                    "z",           "braceleft",
                                                    "bar",         "braceright",
                                                    "asciitilde"};

} // namespace

std::string_view type1Procedures() noexcept
{
    // Built on the first call; later calls return a view of the same string.
    static const std::string text = std::string(type1Head) + std::string(copyMatrix) + copyProcedure("t1mF") +
                                    std::string(namingText) + std::string(type1Text);
    return text;
}
std::string_view type3Procedures() noexcept
{
    // The Latin 1 name table the whole-font download names its glyphs by:
    // vector 0 without 0x8E, 0x9E and 0xA0.
    static const std::string text = [] {
        std::string t = std::string(type3Head) + std::string(copyMatrix) + copyProcedure("t3mF") +
                        std::string(namingText) + std::string(type3Text);
        // Has to be part of this block because AddImgStd looks up its glyph names here by
        // character code.
        t += "/StdWinLatin1Encoding [";
        for (int code = 0; code < 256; ++code) {
            if (code % 16 == 0)
                t += "\r\n";
            std::string_view name = glyphName(0, static_cast<std::uint8_t>(code));
            // AddImgStd discards a glyph whose code is named .notdef, so bitmaps sent for these
            // three codes are not stored. Their data is still read first, which keeps the stream
            // in step.
            if (code == 0x8E || code == 0x9E || code == 0xA0)
                name = ".notdef";
            t += '/';
            t += name;
        }
        t += "] def\r\n";
        return t;
    }();
    return text;
}
std::string_view type42Procedures() noexcept
{
    // Load order matters only for code that runs at once, such as the T42DCS table; the procedures
    // look up each other's names when they are called.
    static const std::string text = std::string(copyMatrix) + std::string(namingText) +
                                    std::string(type42Head) + copyProcedure("t42mF") +
                                    std::string(type42Text);
    return text;
}

std::string_view glyphName(int n, std::uint8_t code) noexcept
{
    // The tables mark an unused code with a dash. Starting from the same mark lets codes below 32
    // and code 127 take the same path to .notdef.
    const char* name = "-";
    // Vector 4 has its own names for both halves. The others share the ASCII names and differ from
    // 128 up.
    if (n == 4) {
        if (code >= 32 && code < 127)
            name = symbolLow[code - 32];
        else if (code >= 128)
            name = symbolHigh[code - 128];
    } else if (code >= 32 && code < 127) {
        name = asciiNames[static_cast<std::size_t>(code - 32)];
    } else if (code >= 128) {
        // Any other n, 0 and 5 among them, uses the Latin 1 names, so a bad number still gives a
        // usable name.
        const char* const* high = n == 1   ? centralEuropeanHigh
                                  : n == 2 ? turkishHigh
                                  : n == 3 ? balticHigh
                                           : latin1High;
        name = high[code - 128];
    }
    // Compares the characters, not the pointers, since equal literals need not share an address.
    return std::string_view(name) == "-" ? std::string_view(".notdef") : std::string_view(name);
}

const std::string& encodingVector(int n)
{
    // The first call builds all six, whichever is asked for.
    static const std::array<std::string, 6> vectors = {buildVector(0), buildVector(1), buildVector(2),
                                                       buildVector(3), buildVector(4), buildVector(5)};
    // A number outside 0 to 5 gets vector 0 instead of reading past the array.
    return vectors[static_cast<std::size_t>(n >= 0 && n <= 5 ? n : 0)];
}

std::uint16_t winLatin1ToUnicode(std::uint8_t code, bool type42) noexcept
{
    // These ranges have the same values in Unicode, so the code is returned unchanged: 0xE9 gives
    // 0xE9.
    if ((code >= 0x20 && code <= 0x7E) || code >= 0xA1)
        return code;
    if (code == 0xA0)
        return type42 ? 0xA0 : 0;
    // Serves 0x80 to 0x9F, indexed by code - 0x80: 0x85 is entry 5, 0x2026. A 0 means no
    // character, as for 0x8E and 0x9E, which type3Procedures also leaves unnamed.
    static constexpr std::uint16_t high[32] = {0x20AC, 0,      0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                               0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0,      0,      0,
                                               0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                               0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0,      0,      0x178};
    // Only codes up to 0x9F get here, because 0xA0 and above have returned already; that keeps the
    // index below 32. Control codes and 0x7F give 0.
    return code >= 0x80 ? high[code - 0x80] : 0;
}

} // namespace psfont
