// The stand-in's own fixed font: 4 inked columns and a blank fifth one,
// 8 rows (capitals in rows 0-5, x-height rows 2-5, descenders rows 6-7).
// Besides ASCII it draws what a desktop's dialog font has for names typed
// in Europe's alphabets: the Latin letters with their accents, Greek and
// Cyrillic, and the common signs; a few wide Cyrillic letters use the
// fifth column.
#include "GdiState.h"

#include <array>
#include <iterator>
#include <utility>
#include <string_view>

namespace winshim::gdi::detail {
namespace {

// Rows separated by spaces; missing rows are blank.
constexpr std::string_view art[95] = {
    "",                                              // space
    ".#.. .#.. .#.. .#.. .... .#..",                 // !
    "#.#. #.#.",                                     // "
    "#.#. #### #.#. #### #.#.",                      // #
    ".### #.#. .##. .#.# ###.",                      // $
    "#..# ..#. ..#. .#.. .#.. #..#",                 // %
    ".#.. #.#. .#.. #.## #..# .###",                 // &
    ".#.. .#..",                                     // '
    "..#. .#.. .#.. .#.. .#.. ..#.",                 // (
    ".#.. ..#. ..#. ..#. ..#. .#..",                 // )
    ".... .#.. ###. .#.. #.#.",                      // *
    ".... .... .#.. ###. .#..",                      // +
    ".... .... .... .... .... .#.. #...",            // ,
    ".... .... .... ###.",                           // -
    ".... .... .... .... .... .#..",                 // .
    "...# ..#. ..#. .#.. .#.. #...",                 // /
    ".##. #..# #.## ##.# #..# .##.",                 // 0
    ".#.. ##.. .#.. .#.. .#.. ###.",                 // 1
    ".##. #..# ..#. .#.. #... ####",                 // 2
    "###. ...# .##. ...# ...# ###.",                 // 3
    "#..# #..# #### ...# ...# ...#",                 // 4
    "#### #... ###. ...# ...# ###.",                 // 5
    ".##. #... ###. #..# #..# .##.",                 // 6
    "#### ...# ..#. .#.. .#.. .#..",                 // 7
    ".##. #..# .##. #..# #..# .##.",                 // 8
    ".##. #..# #..# .### ...# .##.",                 // 9
    ".... .#.. .... .... .#..",                      // :
    ".... .#.. .... .... .#.. #...",                 // ;
    "..#. .#.. #... .#.. ..#.",                      // <
    ".... ###. .... ###.",                           // =
    "#... .#.. ..#. .#.. #...",                      // >
    ".##. #..# ..#. .#.. .... .#..",                 // ?
    ".##. #..# #.## #.## #... .##.",                 // @
    ".##. #..# #..# #### #..# #..#",                 // A
    "###. #..# ###. #..# #..# ###.",                 // B
    ".##. #..# #... #... #..# .##.",                 // C
    "###. #..# #..# #..# #..# ###.",                 // D
    "#### #... ###. #... #... ####",                 // E
    "#### #... ###. #... #... #...",                 // F
    ".##. #... #.## #..# #..# .###",                 // G
    "#..# #..# #### #..# #..# #..#",                 // H
    "###. .#.. .#.. .#.. .#.. ###.",                 // I
    "..## ...# ...# ...# #..# .##.",                 // J
    "#..# #.#. ##.. #.#. #..# #..#",                 // K
    "#... #... #... #... #... ####",                 // L
    "#..# #### #### #..# #..# #..#",                 // M
    "#..# ##.# ##.# #.## #.## #..#",                 // N
    ".##. #..# #..# #..# #..# .##.",                 // O
    "###. #..# #..# ###. #... #...",                 // P
    ".##. #..# #..# #..# #.#. .#.#",                 // Q
    "###. #..# #..# ###. #.#. #..#",                 // R
    ".### #... .##. ...# ...# ###.",                 // S
    "###. .#.. .#.. .#.. .#.. .#..",                 // T
    "#..# #..# #..# #..# #..# .##.",                 // U
    "#.#. #.#. #.#. #.#. #.#. .#..",                 // V
    "#..# #..# #..# #### #### #..#",                 // W
    "#..# #..# .##. .##. #..# #..#",                 // X
    "#.#. #.#. .#.. .#.. .#.. .#..",                 // Y
    "#### ...# ..#. .#.. #... ####",                 // Z
    ".##. .#.. .#.. .#.. .#.. .##.",                 // [
    "#... .#.. .#.. ..#. ..#. ...#",                 // backslash
    ".##. ..#. ..#. ..#. ..#. .##.",                 // ]
    ".#.. #.#.",                                     // ^
    ".... .... .... .... .... .... ####",            // _
    "#... .#..",                                     // `
    ".... .... .### #..# #..# .###",                 // a
    "#... #... ###. #..# #..# ###.",                 // b
    ".... .... .### #... #... .###",                 // c
    "...# ...# .### #..# #..# .###",                 // d
    ".... .... .##. #### #... .###",                 // e
    "..#. .#.. ###. .#.. .#.. .#..",                 // f
    ".... .... .### #..# #..# .### ...# .##.",       // g
    "#... #... ###. #..# #..# #..#",                 // h
    ".#.. .... ##.. .#.. .#.. ###.",                 // i
    "..#. .... .##. ..#. ..#. ..#. ..#. ##..",       // j
    "#... #... #.#. ##.. #.#. #..#",                 // k
    "##.. .#.. .#.. .#.. .#.. ###.",                 // l
    ".... .... #.#. #### #..# #..#",                 // m
    ".... .... ###. #..# #..# #..#",                 // n
    ".... .... .##. #..# #..# .##.",                 // o
    ".... .... ###. #..# #..# ###. #... #...",       // p
    ".... .... .### #..# #..# .### ...# ...#",       // q
    ".... .... #.## ##.. #... #...",                 // r
    ".... .... .### ##.. ..## ###.",                 // s
    ".#.. .#.. ###. .#.. .#.. ..#.",                 // t
    ".... .... #..# #..# #..# .###",                 // u
    ".... .... #.#. #.#. #.#. .#..",                 // v
    ".... .... #..# #..# #### .##.",                 // w
    ".... .... #..# .##. .##. #..#",                 // x
    ".... .... #..# #..# #..# .### ...# .##.",       // y
    ".... .... #### ..#. .#.. ####",                 // z
    "..#. .#.. ##.. .#.. .#.. ..#.",                 // {
    ".#.. .#.. .#.. .#.. .#.. .#.. .#..",            // |
    ".#.. ..#. ..## ..#. ..#. .#..",                 // }
    ".... .#.# #.#.",                                // ~
};

using Glyph = std::array<std::uint8_t, 8>;

// Turns row text into eight bytes, top row first. Within a byte 0x10 is the leftmost column and
// 0x01 the fifth, so ".##." becomes 0x08 | 0x04 = 0x0C and "#####" becomes 0x1F. The tables call
// it during constant evaluation, so ink in a ninth row would index past the array and stop the
// build, while ink in a sixth column would shift down to zero and be lost without a message.
constexpr Glyph parse(std::string_view rows)
{
    // Zeroing every row first is what lets the art stop early: a hyphen's text ends after its
    // fourth row and the remaining four stay blank.
    Glyph g{};
    std::size_t row = 0, col = 0;
    for (char c : rows) {
        // A space ends a row and is not a blank column; blank columns are written as dots. Two
        // spaces in a row would therefore skip a whole row and push the rest of the letter down by
        // one.
        if (c == ' ') {
            ++row;
            col = 0;
            continue;
        }
        // Only '#' sets a bit. Any other character apart from the space just takes up a column, so
        // a mistyped character shows as a hole in the letter, not as an error.
        if (c == '#')
            g[row] = static_cast<std::uint8_t>(g[row] | (0x10 >> col));
        ++col;
    }
    return g;
}

// The ASCII glyphs, parsed at compile time and indexed by code minus 0x20, so 'A' (0x41) is entry
// 33 and '~' (0x7E) is entry 94. Position is the only link between art and character: removing or
// inserting a line in the art shifts each later character, and entries left out at the end would
// be empty text and so draw blank.
constexpr std::array<Glyph, 95> glyphs = [] {
    std::array<Glyph, 95> all{};
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = parse(art[i]);
    return all;
}();

// Characters outside the tables draw as a hollow box.
constexpr Glyph box = parse("#### #..# #..# #..# #..# ####");

// One character with a picture of its own. The parsed picture is kept at the same index in
// drawnGlyphs, which is how a search through these entries ends up at the row bytes.
struct Drawn {
    // The search key. Entries stand in strictly ascending order of this value, so a new character
    // goes in at its numeric place, not at the end of its group.
    char16_t code;
    // Read only while drawnGlyphs is being built; lookups hand out the parsed bytes, not this
    // text.
    std::string_view art;
};

// Letters and signs drawn for themselves, by code.
constexpr Drawn drawnArt[] = {
    // Latin-1 signs and letters of their own.
    {0x00A0, ""},                                        // no-break space
    {0x00A1, ".#.. .... .#.. .#.. .#.. .#.."},           // inverted !
    {0x00A2, ".... .#.. .### #... .### .#.."},           // cent
    {0x00A3, "..#. .#.# ###. .#.. .#.. ####"},           // pound
    {0x00A4, ".... #..# .##. .##. #..#"},                // currency
    {0x00A5, "#.#. #.#. ###. .#.. ###. .#.."},           // yen
    {0x00A6, ".#.. .#.. .... .#.. .#.."},                // broken bar
    {0x00A7, ".### #... .##. .##. ...# ###."},           // section
    {0x00A8, "#.#."},                                    // diaeresis
    {0x00A9, ".##. #.## ##.# ##.# #.## .##."},           // copyright
    {0x00AA, ".##. ..## .### .... ####"},                // feminine ordinal
    {0x00AB, ".... .... .#.# #.#. .#.#"},                // left guillemet
    {0x00AC, ".... .... #### ...#"},                     // not
    {0x00AD, ".... .... .... ###."},                     // soft hyphen
    {0x00AE, ".##. ###. ##.# ###. ##.# .##."},           // registered
    {0x00AF, "####"},                                    // macron
    {0x00B0, ".#.. #.#. .#.."},                          // degree
    {0x00B1, ".#.. ###. .#.. .... ###."},                // plus-minus
    {0x00B2, "##.. ..#. .#.. ###."},                     // superscript 2
    {0x00B3, "##.. .##. ..#. ##.."},                     // superscript 3
    {0x00B4, "..#. .#.."},                               // acute
    {0x00B5, ".... .... #..# #..# #..# ###. #... #..."}, // micro
    {0x00B6, ".### ##.# ##.# .#.# .#.# .#.#"},           // pilcrow
    {0x00B7, ".... .... .... .#.."},                     // middle dot
    {0x00B8, ".... .... .... .... .... .... .#.. ##.."}, // cedilla
    {0x00B9, ".#.. ##.. .#.. ###."},                     // superscript 1
    {0x00BA, ".#.. #.#. .#.. .... ###."},                // masculine ordinal
    {0x00BB, ".... .... #.#. .#.# #.#."},                // right guillemet
    {0x00BC, "#... #..# #.#. .#.# #.## ...#"},           // one quarter
    {0x00BD, "#... #... #.## .#.# #.#. #.##"},           // one half
    {0x00BE, "##.. .#.# ###. .#.# #.## ...#"},           // three quarters
    {0x00BF, ".#.. .... .#.. #... #..# .##."},           // inverted ?
    {0x00C6, ".### #.#. #### #.#. #.#. #.##"},           // AE
    {0x00D0, "###. #..# ##.# #..# #..# ###."},           // Eth
    {0x00D7, ".... #..# .##. .##. #..#"},                // multiplication
    {0x00D8, ".### #.## #.## ##.# ##.# ###."},           // O stroke
    {0x00DE, "#... ###. #..# ###. #... #..."},           // Thorn
    {0x00DF, ".##. #..# #.#. #..# #..# #.#."},           // sharp s
    {0x00E6, ".... .... ###. .### #.#. ####"},           // ae
    {0x00F0, ".#.# ..#. .### #..# #..# .##."},           // eth
    {0x00F7, ".... .#.. .... ###. .... .#.."},           // division
    {0x00F8, ".... .... .### #.## ##.# ###."},           // o stroke
    {0x00FE, ".... #... ###. #..# #..# ###. #... #..."}, // thorn
    // Latin Extended-A letters of their own.
    {0x0110, "###. #..# ##.# #..# #..# ###."},           // D stroke
    {0x0111, "...# ..## .### #..# #..# .###"},           // d stroke
    {0x0126, "#..# #### #..# #### #..# #..#"},           // H stroke
    {0x0127, "#... ###. #... ###. #..# #..#"},           // h stroke
    {0x0131, ".... .... ##.. .#.. .#.. ###."},           // dotless i
    {0x0132, "#..# #..# #..# #..# #..# #.#."},           // IJ
    {0x0133, "#..# .... #..# #..# #..# #..# ...# ..#."}, // ij
    {0x0138, ".... .... #..# ###. #.#. #..#"},           // kra
    {0x013F, "#... #... #.#. #... #... ####"},           // L middle dot
    {0x0140, "##.. .#.. .#.# .#.. .#.. ###."},           // l middle dot
    {0x0141, "#... #.#. ##.. #... #... ####"},           // L stroke
    {0x0142, ".##. ..#. ..## .##. ..#. .###"},           // l stroke
    {0x0149, "#... .... ###. #..# #..# #..#"},           // n apostrophe
    {0x014A, "#..# ##.# #.## #..# #..# #..# ...# ..#."}, // Eng
    {0x014B, ".... .... ###. #..# #..# #..# ...# ..#."}, // eng
    {0x0152, ".### #.#. #.## #.#. #.#. .###"},           // OE
    {0x0153, ".... .... .##. #.## #.#. .###"},           // oe
    {0x0166, "###. .#.. ###. .#.. .#.. .#.."},           // T stroke
    {0x0167, ".#.. .#.. ###. ###. .#.. ..#."},           // t stroke
    {0x017F, "..#. .#.. .#.. .#.. .#.. .#.."},           // long s
    // Greek letters with no Latin look-alike.
    {0x0393, "#### #... #... #... #... #..."},           // Gamma
    {0x0394, ".##. .##. #..# #..# #..# ####"},           // Delta
    {0x0398, ".##. #..# #### #..# #..# .##."},           // Theta
    {0x039B, ".##. .##. #..# #..# #..# #..#"},           // Lambda
    {0x039E, "#### .... .##. .... .... ####"},           // Xi
    {0x03A0, "#### #..# #..# #..# #..# #..#"},           // Pi
    {0x03A3, "#### #... .#.. .#.. #... ####"},           // Sigma
    {0x03A6, ".#.. ###. #.#. #.#. ###. .#.."},           // Phi
    {0x03A8, "#.#. #.#. #.#. ###. .#.. .#.."},           // Psi
    {0x03A9, ".##. #..# #..# #..# .##. ####"},           // Omega
    {0x03B1, ".... .... .#.# #.#. #.#. .#.#"},           // alpha
    {0x03B2, ".##. #..# ###. #..# #..# ###. #... #..."}, // beta
    {0x03B3, ".... .... #..# #..# .##. .#.. .#.."},      // gamma
    {0x03B4, ".##. #... .##. #..# #..# .##."},           // delta
    {0x03B5, ".... .... .### .##. #... .###"},           // epsilon
    {0x03B6, "#### ..#. .#.. #... #... .##. ...# ..#."}, // zeta
    {0x03B7, ".... .... ###. #..# #..# #..# ...# ...#"}, // eta
    {0x03B8, ".##. #..# #### #..# #..# .##."},           // theta
    {0x03B9, ".... .... .#.. .#.. .#.. ..#."},           // iota
    {0x03BA, ".... .... #..# #.#. ##.. #.#."},           // kappa
    {0x03BB, "#... .#.. .#.. .##. #..# #..#"},           // lambda
    {0x03BC, ".... .... #..# #..# #..# ###. #... #..."}, // mu
    {0x03BD, ".... .... #..# #..# #.#. .#.."},           // nu
    {0x03BE, "#### .#.. .##. .#.. #... .##. ...# ..#."}, // xi
    {0x03C0, ".... .... #### .#.# .#.# .#.#"},           // pi
    {0x03C1, ".... .... .##. #..# #..# ###. #... #..."}, // rho
    {0x03C2, ".... .... .### #... .##. ...# ..#."},      // final sigma
    {0x03C3, ".... .... .### #.#. #..# .##."},           // sigma
    {0x03C4, ".... .... ###. .#.. .#.. ..#."},           // tau
    {0x03C5, ".... .... #..# #..# #..# .##."},           // upsilon
    {0x03C6, ".... .... .##. #.## #.## .##. .#.. .#.."}, // phi
    {0x03C7, ".... .... #..# #..# .##. .##. #..# #..#"}, // chi
    {0x03C8, ".... .... #..# #.## #.## .##. .#.. .#.."}, // psi
    {0x03C9, ".... .... #..# #..# #### .##."},           // omega
    // Cyrillic letters with no Latin look-alike.
    {0x0402, "###. .#.. .##. .#.# .#.# .#.# ...# ..#."}, // Dje
    {0x0404, ".### #... ###. #... #... .###"},           // Ukrainian Ie
    {0x0409, ".#.. .#.. .##. ##.# ##.# #.#."},           // Lje
    {0x040A, "#.#. #.#. ###. #.## #.## #.#."},           // Nje
    {0x040B, "###. .#.. .##. .#.# .#.# .#.#"},           // Tshe
    {0x040F, "#..# #..# #..# #..# #..# #### .#.."},      // Dzhe
    {0x0411, "#### #... ###. #..# #..# ###."},           // Be
    {0x0413, "#### #... #... #... #... #..."},           // Ghe
    {0x0414, ".##. #.#. #.#. #.#. #.#. #### #..#"},      // De
    {0x0416, "#.#.# #.#.# .###. .###. #.#.# #.#.#"},     // Zhe
    {0x0417, "###. ...# .##. ...# ...# ###."},           // Ze
    {0x0418, "#..# #..# #.## ##.# #..# #..#"},           // I
    {0x041B, ".### .#.# .#.# .#.# .#.# ##.#"},           // El
    {0x041F, "#### #..# #..# #..# #..# #..#"},           // Pe
    {0x0423, "#..# #..# #..# .### ...# ###."},           // U
    {0x0424, ".#.. ###. #.#. #.#. ###. .#.."},           // Ef
    {0x0426, "#..# #..# #..# #..# #..# #### ...#"},      // Tse
    {0x0427, "#..# #..# #..# .### ...# ...#"},           // Che
    {0x0428, "#.#.# #.#.# #.#.# #.#.# #.#.# #####"},     // Sha
    {0x0429, "#.#.# #.#.# #.#.# #.#.# #.#.# ##### ....#"}, // Shcha
    {0x042A, "##.. .#.. .##. .#.# .#.# .##."},           // hard sign
    {0x042B, "#...# #...# ###.# #.#.# #.#.# ###.#"},     // Yeru
    {0x042C, "#... #... ###. #..# #..# ###."},           // soft sign
    {0x042D, "###. ...# .### ...# ...# ###."},           // E
    {0x042E, "#..#. #.#.# ###.# #.#.# #.#.# #..#."},     // Yu
    {0x042F, ".### #..# #..# .### #..# #..#"},           // Ya
    {0x0431, ".### #... ###. #..# #..# .##."},           // be
    {0x0432, ".... .... ###. ###. #..# ###."},           // ve
    {0x0433, ".... .... #### #... #... #..."},           // ghe
    {0x0434, ".... .... .##. #.#. #.#. #### #..#"},      // de
    {0x0436, ".... .... #.#.# .###. .###. #.#.#"},       // zhe
    {0x0437, ".... .... ###. .##. ...# ###."},           // ze
    {0x0438, ".... .... #..# #.## ##.# #..#"},           // i
    {0x043A, ".... .... #..# ###. #.#. #..#"},           // ka
    {0x043B, ".... .... .### .#.# .#.# ##.#"},           // el
    {0x043C, ".... .... #...# ##.## #.#.# #...#"},       // em
    {0x043D, ".... .... #..# #### #..# #..#"},           // en
    {0x043F, ".... .... #### #..# #..# #..#"},           // pe
    {0x0442, ".... .... ###. .#.. .#.. .#.."},           // te
    {0x0444, ".... .#.. ###. #.#. #.#. ###. .#.. .#.."}, // ef
    {0x0446, ".... .... #..# #..# #..# #### ...#"},      // tse
    {0x0447, ".... .... #..# #..# .### ...#"},           // che
    {0x0448, ".... .... #.#.# #.#.# #.#.# #####"},       // sha
    {0x0449, ".... .... #.#.# #.#.# #.#.# ##### ....#"}, // shcha
    {0x044A, ".... .... ##.. .##. .#.# .##."},           // hard sign
    {0x044B, ".... .... #...# ###.# #.#.# ###.#"},       // yeru
    {0x044C, ".... .... #... ###. #..# ###."},           // soft sign
    {0x044D, ".... .... ###. .### ...# ###."},           // e
    {0x044E, ".... .... #..#. ###.# #.#.# #..#."},       // yu
    {0x044F, ".... .... .### #..# .### #..#"},           // ya
    {0x0452, "#... ###. #... ###. #..# #..# ...# ..#."}, // dje
    {0x0454, ".... .... .### ###. #... .###"},           // Ukrainian ie
    {0x0459, ".... .... .#.. .##. ##.# #.#."},           // lje
    {0x045A, ".... .... #.#. ###. #.## #.#."},           // nje
    {0x045B, "#... ###. #... ###. #..# #..#"},           // tshe
    {0x045F, ".... .... #..# #..# #..# #### .#.."},      // dzhe
    // Punctuation of typed names.
    {0x2013, ".... .... .... ###."},                     // en dash
    {0x2014, ".... .... .... #####"},                    // em dash
    {0x2018, ".#.. #..."},                               // left single quote
    {0x2019, ".#.. .#.. #..."},                          // right single quote
    {0x201A, ".... .... .... .... .... .#.. #..."},      // low single quote
    {0x201C, ".#.# #.#."},                               // left double quote
    {0x201D, ".#.# .#.# #.#."},                          // right double quote
    {0x201E, ".... .... .... .... .... .#.# #.#."},      // low double quote
    {0x2022, ".... .... .##. .##."},                     // bullet
    {0x2026, ".... .... .... .... .... #.#.#"},          // ellipsis
    {0x2039, ".... .... ..#. .#.. ..#."},                // single left guillemet
    {0x203A, ".... .... .#.. ..#. .#.."},                // single right guillemet
    {0x20AC, ".### #... ###. ###. #... .###"},           // euro
    {0x2122, "###. .#.# .#.#"},                          // trade mark
};

// Greek and Cyrillic letters drawn as the Latin letter they look like.
constexpr std::pair<char16_t, char16_t> lookAlikes[] = {
    {0x0391, u'A'}, {0x0392, u'B'}, {0x0395, u'E'}, {0x0396, u'Z'}, {0x0397, u'H'}, {0x0399, u'I'},
    {0x039A, u'K'}, {0x039C, u'M'}, {0x039D, u'N'}, {0x039F, u'O'}, {0x03A1, u'P'}, {0x03A4, u'T'},
    {0x03A5, u'Y'}, {0x03A7, u'X'}, {0x03BF, u'o'}, {0x0405, u'S'}, {0x0406, u'I'}, {0x0408, u'J'},
    {0x0410, u'A'}, {0x0412, u'B'}, {0x0415, u'E'}, {0x041A, u'K'}, {0x041C, u'M'}, {0x041D, u'H'},
    {0x041E, u'O'}, {0x0420, u'P'}, {0x0421, u'C'}, {0x0422, u'T'}, {0x0425, u'X'}, {0x0430, u'a'},
    {0x0435, u'e'}, {0x043E, u'o'}, {0x0440, u'p'}, {0x0441, u'c'}, {0x0443, u'y'}, {0x0445, u'x'},
    {0x0455, u's'}, {0x0456, u'i'}, {0x0458, u'j'},
};

// The marks an accented letter adds to its base letter.
enum class Mark : std::uint8_t {
    // The value none is for a character that is just another code for its base: U+0387 uses it to
    // draw exactly as the middle dot U+00B7.
    none, grave, acute, circumflex, tilde, macron, breve, dot, diaeresis, ring, doubleAcute, caron,
    // The last three marks here sit under the letter, but their place in the list has no meaning.
    // Whether a mark goes above or below is read from the rows its picture inks.
    dialytikaTonos, cedilla, ogonek, commaBelow
};

// Marks above in rows 0-1, marks below in rows 6-7.
constexpr Glyph markArt(Mark m)
{
    // A new mark needs a case here. Without one it would get the empty picture returned at the
    // end, and compose would treat that as a mark above and blank the top two rows of the letter.
    switch (m) {
    case Mark::grave: return parse("#... .#..");
    case Mark::acute: return parse("...# ..#.");
    case Mark::circumflex: return parse(".#.. #.#.");
    case Mark::tilde: return parse(".#.# #.#.");
    // The empty first row puts the bar in row 1, directly over an x-height letter that starts in
    // row 2. That empty row is also copied onto the letter, so it wipes the dot of an i.
    case Mark::macron: return parse(".... ####");
    case Mark::breve: return parse("#..# .##.");
    case Mark::dot: return parse(".... .#..");
    // Only row 0 is inked, which leaves row 1 as a gap between the two dots and the letter below.
    case Mark::diaeresis: return parse("#..#");
    case Mark::ring: return parse(".##. .##.");
    case Mark::doubleAcute: return parse(".#.# #.#.");
    case Mark::caron: return parse("#.#. .#..");
    // The two dots and the accent share row 0, because the two rows above a letter have no space
    // for stacking one mark on the other.
    case Mark::dialytikaTonos: return parse("#.##");
    // The six blank rows in front are needed to bring the ink down to rows 6 and 7. Ink in those
    // rows is what makes compose treat this as a mark below, and the same holds for the two marks
    // that follow.
    case Mark::cedilla: return parse(".... .... .... .... .... .... .#.. ##..");
    case Mark::ogonek: return parse(".... .... .... .... .... .... ..#. ...#");
    case Mark::commaBelow: return parse(".... .... .... .... .... .... .#.. #...");
    // Leaves the switch for the blank glyph. With no ink in rows 6 and 7 it does not count as a
    // mark below, and compose then returns the base letter as it is.
    case Mark::none: break;
    }
    return {};
}

// The recipe for one accented character. The finished picture is made once, at compile time, and
// kept at the same index in composedGlyphs.
struct Composed {
    char16_t code;
    // Looked up with plainGlyph, so it can be an ASCII, drawn or look-alike character but not
    // another composed one. U+0386 names Greek U+0391 here, which the look-alikes turn into the
    // Latin A.
    char16_t base;
    // One mark per entry, so a letter with two accents needs a combined mark, as U+0390 has with
    // dialytikaTonos.
    Mark mark;
};

// Accented letters: base and mark (their canonical decomposition).
using M = Mark;
// Keep this strictly ascending by code, across the line breaks as well as within a line; the
// static_assert further down refuses anything else. A code that also stood in the ASCII, drawn or
// look-alike tables would never be reached here, since glyphRows tries those first.
constexpr Composed composedLetters[] = {
    {0x00C0, u'A', M::grave}, {0x00C1, u'A', M::acute}, {0x00C2, u'A', M::circumflex}, {0x00C3, u'A', M::tilde},
    {0x00C4, u'A', M::diaeresis}, {0x00C5, u'A', M::ring}, {0x00C7, u'C', M::cedilla}, {0x00C8, u'E', M::grave},
    {0x00C9, u'E', M::acute}, {0x00CA, u'E', M::circumflex}, {0x00CB, u'E', M::diaeresis},
    {0x00CC, u'I', M::grave}, {0x00CD, u'I', M::acute}, {0x00CE, u'I', M::circumflex},
    {0x00CF, u'I', M::diaeresis}, {0x00D1, u'N', M::tilde}, {0x00D2, u'O', M::grave}, {0x00D3, u'O', M::acute},
    {0x00D4, u'O', M::circumflex}, {0x00D5, u'O', M::tilde}, {0x00D6, u'O', M::diaeresis},
    {0x00D9, u'U', M::grave}, {0x00DA, u'U', M::acute}, {0x00DB, u'U', M::circumflex},
    {0x00DC, u'U', M::diaeresis}, {0x00DD, u'Y', M::acute}, {0x00E0, u'a', M::grave}, {0x00E1, u'a', M::acute},
    {0x00E2, u'a', M::circumflex}, {0x00E3, u'a', M::tilde}, {0x00E4, u'a', M::diaeresis}, {0x00E5, u'a', M::ring},
    {0x00E7, u'c', M::cedilla}, {0x00E8, u'e', M::grave}, {0x00E9, u'e', M::acute}, {0x00EA, u'e', M::circumflex},
    {0x00EB, u'e', M::diaeresis}, {0x00EC, u'i', M::grave}, {0x00ED, u'i', M::acute},
    {0x00EE, u'i', M::circumflex}, {0x00EF, u'i', M::diaeresis}, {0x00F1, u'n', M::tilde},
    {0x00F2, u'o', M::grave}, {0x00F3, u'o', M::acute}, {0x00F4, u'o', M::circumflex}, {0x00F5, u'o', M::tilde},
    {0x00F6, u'o', M::diaeresis}, {0x00F9, u'u', M::grave}, {0x00FA, u'u', M::acute},
    {0x00FB, u'u', M::circumflex}, {0x00FC, u'u', M::diaeresis}, {0x00FD, u'y', M::acute},
    {0x00FF, u'y', M::diaeresis}, {0x0100, u'A', M::macron}, {0x0101, u'a', M::macron}, {0x0102, u'A', M::breve},
    {0x0103, u'a', M::breve}, {0x0104, u'A', M::ogonek}, {0x0105, u'a', M::ogonek}, {0x0106, u'C', M::acute},
    {0x0107, u'c', M::acute}, {0x0108, u'C', M::circumflex}, {0x0109, u'c', M::circumflex}, {0x010A, u'C', M::dot},
    {0x010B, u'c', M::dot}, {0x010C, u'C', M::caron}, {0x010D, u'c', M::caron}, {0x010E, u'D', M::caron},
    {0x010F, u'd', M::caron}, {0x0112, u'E', M::macron}, {0x0113, u'e', M::macron}, {0x0114, u'E', M::breve},
    {0x0115, u'e', M::breve}, {0x0116, u'E', M::dot}, {0x0117, u'e', M::dot}, {0x0118, u'E', M::ogonek},
    {0x0119, u'e', M::ogonek}, {0x011A, u'E', M::caron}, {0x011B, u'e', M::caron}, {0x011C, u'G', M::circumflex},
    {0x011D, u'g', M::circumflex}, {0x011E, u'G', M::breve}, {0x011F, u'g', M::breve}, {0x0120, u'G', M::dot},
    {0x0121, u'g', M::dot}, {0x0122, u'G', M::cedilla}, {0x0123, u'g', M::cedilla}, {0x0124, u'H', M::circumflex},
    {0x0125, u'h', M::circumflex}, {0x0128, u'I', M::tilde}, {0x0129, u'i', M::tilde}, {0x012A, u'I', M::macron},
    {0x012B, u'i', M::macron}, {0x012C, u'I', M::breve}, {0x012D, u'i', M::breve}, {0x012E, u'I', M::ogonek},
    {0x012F, u'i', M::ogonek}, {0x0130, u'I', M::dot}, {0x0134, u'J', M::circumflex},
    {0x0135, u'j', M::circumflex}, {0x0136, u'K', M::cedilla}, {0x0137, u'k', M::cedilla},
    {0x0139, u'L', M::acute}, {0x013A, u'l', M::acute}, {0x013B, u'L', M::cedilla}, {0x013C, u'l', M::cedilla},
    {0x013D, u'L', M::caron}, {0x013E, u'l', M::caron}, {0x0143, u'N', M::acute}, {0x0144, u'n', M::acute},
    {0x0145, u'N', M::cedilla}, {0x0146, u'n', M::cedilla}, {0x0147, u'N', M::caron}, {0x0148, u'n', M::caron},
    {0x014C, u'O', M::macron}, {0x014D, u'o', M::macron}, {0x014E, u'O', M::breve}, {0x014F, u'o', M::breve},
    {0x0150, u'O', M::doubleAcute}, {0x0151, u'o', M::doubleAcute}, {0x0154, u'R', M::acute},
    {0x0155, u'r', M::acute}, {0x0156, u'R', M::cedilla}, {0x0157, u'r', M::cedilla}, {0x0158, u'R', M::caron},
    {0x0159, u'r', M::caron}, {0x015A, u'S', M::acute}, {0x015B, u's', M::acute}, {0x015C, u'S', M::circumflex},
    {0x015D, u's', M::circumflex}, {0x015E, u'S', M::cedilla}, {0x015F, u's', M::cedilla},
    {0x0160, u'S', M::caron}, {0x0161, u's', M::caron}, {0x0162, u'T', M::cedilla}, {0x0163, u't', M::cedilla},
    {0x0164, u'T', M::caron}, {0x0165, u't', M::caron}, {0x0168, u'U', M::tilde}, {0x0169, u'u', M::tilde},
    {0x016A, u'U', M::macron}, {0x016B, u'u', M::macron}, {0x016C, u'U', M::breve}, {0x016D, u'u', M::breve},
    {0x016E, u'U', M::ring}, {0x016F, u'u', M::ring}, {0x0170, u'U', M::doubleAcute},
    {0x0171, u'u', M::doubleAcute}, {0x0172, u'U', M::ogonek}, {0x0173, u'u', M::ogonek},
    {0x0174, u'W', M::circumflex}, {0x0175, u'w', M::circumflex}, {0x0176, u'Y', M::circumflex},
    {0x0177, u'y', M::circumflex}, {0x0178, u'Y', M::diaeresis}, {0x0179, u'Z', M::acute},
    {0x017A, u'z', M::acute}, {0x017B, u'Z', M::dot}, {0x017C, u'z', M::dot}, {0x017D, u'Z', M::caron},
    {0x017E, u'z', M::caron}, {0x0218, u'S', M::commaBelow}, {0x0219, u's', M::commaBelow},
    {0x021A, u'T', M::commaBelow}, {0x021B, u't', M::commaBelow}, {0x0386, 0x0391, M::acute},
    {0x0387, 0x00B7, M::none},
    {0x0388, 0x0395, M::acute}, {0x0389, 0x0397, M::acute}, {0x038A, 0x0399, M::acute}, {0x038C, 0x039F, M::acute},
    {0x038E, 0x03A5, M::acute}, {0x038F, 0x03A9, M::acute}, {0x0390, 0x03B9, M::dialytikaTonos},
    {0x03AA, 0x0399, M::diaeresis}, {0x03AB, 0x03A5, M::diaeresis}, {0x03AC, 0x03B1, M::acute},
    {0x03AD, 0x03B5, M::acute}, {0x03AE, 0x03B7, M::acute}, {0x03AF, 0x03B9, M::acute},
    {0x03B0, 0x03C5, M::dialytikaTonos}, {0x03CA, 0x03B9, M::diaeresis}, {0x03CB, 0x03C5, M::diaeresis},
    {0x03CC, 0x03BF, M::acute}, {0x03CD, 0x03C5, M::acute}, {0x03CE, 0x03C9, M::acute}, {0x0400, 0x0415, M::grave},
    {0x0401, 0x0415, M::diaeresis}, {0x0403, 0x0413, M::acute}, {0x0407, 0x0406, M::diaeresis},
    {0x040C, 0x041A, M::acute}, {0x040D, 0x0418, M::grave}, {0x040E, 0x0423, M::breve}, {0x0419, 0x0418, M::breve},
    {0x0439, 0x0438, M::breve}, {0x0450, 0x0435, M::grave}, {0x0451, 0x0435, M::diaeresis},
    {0x0453, 0x0433, M::acute}, {0x0457, 0x0456, M::diaeresis}, {0x045C, 0x043A, M::acute},
    {0x045D, 0x0438, M::grave}, {0x045E, 0x0443, M::breve},
};

// Binary search over the half-open range from first to end, shared by three tables with different
// entry types. codeOf reads an entry's key and glyphOf turns the entry found into a glyph pointer;
// a code that is missing gives null. The range must be sorted by key. The callbacks must take the
// entry by reference, because some of them work out the index from the entry's address, which a
// copy would not have.
constexpr const Glyph* findSorted(char16_t c, auto first, auto end, auto codeOf, auto glyphOf)
{
    // The upper bound moves during the search while end stays put, since the final test needs the
    // real end of the table.
    auto last = end;
    while (first < last) {
        // Half the distance is added to first because two pointers cannot be added together. With
        // one entry left the distance rounds down to 0 and mid is first itself, so the range still
        // shrinks in either branch.
        auto mid = first + (last - first) / 2;
        // An entry equal to c stays inside the range, as only smaller ones are stepped over. The
        // loop therefore stops at the first entry whose code is not less than c.
        if (codeOf(*mid) < c)
            first = mid + 1;
        else
            last = mid;
    }
    // The end test has to come first: for a code above the last entry, such as U+FFFF, first has
    // reached end and must not be read. Otherwise first may still rest on the next higher code, so
    // equality is checked before the glyph is taken.
    return first != end && codeOf(*first) == c ? glyphOf(*first) : nullptr;
}

// Parsed pictures of drawnArt, entry for entry. The size comes from the table, so adding a
// character there needs no change here. As a namespace-level constant it lasts for the whole
// program, which keeps the pointers handed out from it valid.
constexpr std::array<Glyph, std::size(drawnArt)> drawnGlyphs = [] {
    std::array<Glyph, std::size(drawnArt)> all{};
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = parse(drawnArt[i].art);
    return all;
}();

/// A letter that is not composed: ASCII, drawn or a look-alike.
constexpr const Glyph* plainGlyph(char16_t c)
{
    // The bounds match the 95 entries of glyphs exactly: 0x7E - 0x20 is 94, the last index.
    // Control codes and 0x7F go on to the searches below, which hold nothing under 0xA0, and come
    // out as null.
    if (c >= 0x20 && c <= 0x7E)
        return &glyphs[c - 0x20];
    // Subtracting the start of the table from the entry's address gives its index, and the same
    // index in drawnGlyphs holds its rows. If a code stood in both this table and the look-alikes,
    // the picture drawn here would win.
    if (const Glyph* g = findSorted(
            c, std::begin(drawnArt), std::end(drawnArt), [](const Drawn& d) { return d.code; },
            [](const Drawn& d) { return &drawnGlyphs[static_cast<std::size_t>(&d - drawnArt)]; }))
        return g;
    // A look-alike returns the Latin letter's own rows, not a copy: U+0410 maps to 'A' and so to
    // entry 0x41 - 0x20 = 33. The second value of a pair must lie between 0x20 and 0x7E, because
    // it is used as an index with no range check, and the static_assert below looks only at the
    // order of the first values.
    return findSorted(
        c, std::begin(lookAlikes), std::end(lookAlikes), [](const auto& a) { return a.first; },
        [](const auto& a) { return &glyphs[a.second - 0x20]; });
}

// A mark above goes over a letter of x-height (rows 0-1 replaced, so an i
// loses its dot); a capital or a letter with an ascender is drawn in rows
// 2-5 from its rows 0, 2, 3 and 5 to make room. A mark below goes under a
// letter without a descender, and above one with it.
constexpr Glyph compose(const Glyph& base, Mark mark)
{
    // The mark's full eight rows are fetched before anything is decided, since the position of
    // their ink chooses the branch below.
    const Glyph m = markArt(mark);
    Glyph g = base;
    // Above or below is decided by ink in rows 6 and 7 and not by the enum value, so a new mark is
    // placed correctly from its picture alone. A mark inked both above and below would count as
    // one below.
    const bool below = m[6] != 0 || m[7] != 0;
    // With the two bottom rows free, the mark simply fills them and the letter keeps its full
    // height: a C with cedilla has rows 0-5 of the plain C. Letters that already use row 6 or 7 go
    // on to the code for marks above.
    if (below && base[6] == 0 && base[7] == 0) {
        g[6] = m[6];
        g[7] = m[7];
        return g;
    }
    // Must come before the top rows are written, as the blank mark would otherwise erase rows 0
    // and 1 of the letter.
    if (mark == Mark::none)
        return g;
    // Reached with a mark below only when the letter has a descender. Among the present entries
    // that is U+0123, the g with cedilla, whose tail fills rows 6 and 7; it gets the acute's
    // picture on top instead. Any other mark below on such a letter would get the same acute.
    const Glyph above = below ? markArt(Mark::acute) : m;
    // Ink in row 1 marks a capital or an ascender; x-height letters, and i and j with their dot in
    // row 0, have that row blank and stay as they are. E with acute shows the squeeze: E is 1E 10
    // 1C 10 10 1E in hex, rows 1 and 4 are dropped, and 1E 1C 10 1E lands in rows 2-5. With the
    // accent's 02 04 on top, the result is 02 04 1E 1C 10 1E 00 00. Rows 6 and 7 are carried over,
    // so a descender survives.
    if (base[1] != 0)
        g = Glyph{0, 0, base[0], base[2], base[3], base[5], base[6], base[7]};
    // Both rows are overwritten rather than merged with the old ones. For an i with diaeresis, row
    // 0 changes from the dot's 0x08 to 0x12; merging would leave three dots.
    g[0] = above[0];
    g[1] = above[1];
    return g;
}

// Pictures of all accented letters, index for index with composedLetters. They are built at
// compile time, so glyphs, drawnGlyphs and box must be defined above this point, and drawing an
// accented letter costs no more than a search.
constexpr std::array<Glyph, std::size(composedLetters)> composedGlyphs = [] {
    std::array<Glyph, std::size(composedLetters)> all{};
    for (std::size_t i = 0; i < all.size(); ++i) {
        // plainGlyph does not look at composed letters, so the result does not depend on the order
        // in which entries are built.
        const Glyph* base = plainGlyph(composedLetters[i].base);
        // The hollow box stands in for a base that is not found, so that no null pointer is read
        // during the build. No such entry gets into a finished program, because the static_assert
        // below rejects it with a readable message.
        all[i] = compose(base ? *base : box, composedLetters[i].mark);
    }
    return all;
}();

// Guards the tables at compile time, because the binary search would give no sign of a misplaced
// entry: it would just miss some codes and they would draw as boxes. It checks each table by
// itself and does not notice a code that is present in two of them.
static_assert([] {
    // Starts at 1 so that each entry has a predecessor to compare with. Using >= refuses equal
    // codes too, so a character entered twice fails the build as well as one out of order.
    for (std::size_t i = 1; i < std::size(drawnArt); ++i)
        if (drawnArt[i - 1].code >= drawnArt[i].code)
            return false;
    for (std::size_t i = 1; i < std::size(lookAlikes); ++i)
        if (lookAlikes[i - 1].first >= lookAlikes[i].first)
            return false;
    for (std::size_t i = 1; i < std::size(composedLetters); ++i)
        if (composedLetters[i - 1].code >= composedLetters[i].code)
            return false;
    // Catches a base that has no picture, for example an accented letter whose base is itself an
    // accented letter.
    for (const Composed& c : composedLetters)
        if (plainGlyph(c.base) == nullptr)
            return false;
    return true;
}(), "the glyph tables are sorted by code and every accented letter has its base");

} // namespace

// Gives the eight row bytes of one UTF-16 unit, top row first, with 0x10 as the leftmost column.
// The result is never null and points into constant tables, so callers must not free it and may
// keep it. Each call sees a single unit: either half of a surrogate pair is in no table and gets
// the box, and so does a combining accent such as U+0301, which is not merged with the letter
// before it.
const std::uint8_t* glyphRows(char16_t c)
{
    // The plain tables come first, so ASCII is answered by an index with no search. An é (U+00E9)
    // fails here after both searches and is found in the composed letters next.
    if (const Glyph* g = plainGlyph(c))
        return g->data();
    // The entry's distance from the start of composedLetters picks the finished picture at the
    // same index; no composing happens at run time.
    if (const Glyph* g = findSorted(
            c, std::begin(composedLetters), std::end(composedLetters), [](const Composed& d) { return d.code; },
            [](const Composed& d) { return &composedGlyphs[static_cast<std::size_t>(&d - composedLetters)]; }))
        return g->data();
    // Reached for control codes below 0x20 and for 0x7F as well as for letters of other scripts,
    // so a tab or line break passed in shows as a box instead of drawing nothing.
    return box.data();
}

} // namespace winshim::gdi::detail
