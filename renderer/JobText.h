#pragma once
// The job text the job tool reads: one entry of the rendering module per
// line (a session call or a command it builds), '#' starts a comment and
// ';' separates several entries on one line. Reading checks every line
// and refuses the first bad one with its number; nothing is played.
//
//   printer mono-pclxl | colour-pcl5e | postscript | trace
//   set 362/329/266 4          settings override (group/key[/key...] value)
//   set 364/261 "Plain"        string override
//   set 364/295 treatment 1 2 3 4 5 6   colour treatment (text, graphics,
//                              raster: colour map and halftone each)
//   appflags 0x0 ; copies 2 ; output out.prn | -
//   document "Report" ; page ; endpage ; firsthalf ; enddocument ; abort
//   pen 2 rgb 0 0 0 | nopen ; brush rgb 255 0 0 | nobrush
//   rop 0xF0 ; fill 1 ; cap 0 ; join 1 10.0
//   clip rect l t r b | clip page | clip path MODE
//   rect|ellipse l t r b ; rrect l t r b w h ; arc|chord|pie l t r b x1 y1 x2 y2
//   polyline|polygon|bezier|polylineto|bezierto x y x y ...
//   path begin ; path end MODE
//   scan start Y ; scan Y x1 x2 [x1 x2 ...] ; scan end
//   image pbm FILE src x y w h dst l t r b [prescaled]
//   font resident "Courier" 12 | font ttf FILE 12 | font bitmap 12
//   text enc N at X Y "text" | text enc N pos "text" X Y X Y ...
//   passthrough CLASSID hex 1B45

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace renderer {

struct JobEntry {
    enum class Kind : std::uint8_t {
        printer,
        set,
        appflags,
        output,
        copies,
        document,
        page,
        endPage,
        firstHalf,
        endDocument,
        abort,
        pen,
        noPen,
        brush,
        noBrush,
        rop,
        fill,
        cap,
        join,
        clipRect,
        clipPage,
        clipPath,
        rect,
        ellipse,
        roundRect,
        arc,
        chord,
        pie,
        polyline,
        polygon,
        bezier,
        polylineTo,
        bezierTo,
        pathBegin,
        pathEnd,
        scanStart,
        scan,
        scanEnd,
        image,
        font,
        text,
        textPositions,
        passThrough
    };
    Kind kind = Kind::page;
    std::uint32_t line = 0;
    std::vector<std::int32_t> numbers; ///< the line's numbers in order
    std::vector<std::uint32_t> keys;   ///< set: the key path
    std::string text;                  ///< names, strings, file paths, font kind
    std::string text2;                 ///< font: the face name or file
    bool flag = false;                 ///< set: string value; image: prescaled
    float real = 0;                    ///< join: miter limit
    std::vector<std::uint8_t> bytes;   ///< pass-through data
};

/// The most entries and bytes a job text may hold.
inline constexpr std::size_t maxJobTextBytes = 16u << 20;
inline constexpr std::size_t maxPointsPerEntry = 16384;

struct JobText {
    std::vector<JobEntry> entries;
    std::string error; ///< "line N: ..." when refused; entries then empty
};

/// Reads a whole job text; never throws on bad input.
JobText readJobText(std::string_view text);

/// The name of a kind as the job text spells it (for messages).
const char* jobEntryName(JobEntry::Kind kind);

} // namespace renderer
