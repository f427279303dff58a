#pragma once
// The job text the job tool reads: one entry of the rendering module per
// line (a session call or a command it builds), '#' starts a comment and
// ';' separates several entries on one line. Reading checks every line
// and refuses the first bad one with its number; nothing is played.
// jobTextEntries() lists the entries (shown by `qvjob --help`).

#include <cstdint>
#include <istream>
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
        passThrough,
        devMode,
        units,
        textColor
    };
    Kind kind = Kind::page;
    std::uint32_t line = 0;
    std::vector<std::int32_t> numbers; ///< the line's numbers in order
    std::vector<std::uint32_t> keys;   ///< set: the key path
    std::string text;                  ///< names, strings, file paths (devmode: read only), font kind
    std::string text2;                 ///< font: the face name or file; brush: "pattern";
                                       ///< image: "transparent"
    bool flag = false;                 ///< set: string value; image: prescaled
    bool bare = false;                 ///< image: no palette, the platform's 1-bit convention;
                                       ///< pattern brush: transparent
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

/// The printers a job text may name: the fixture profiles.
inline constexpr const char* jobProfiles[] = {"mono-pclxl", "colour-pcl5e", "postscript", "trace"};

/// The encodings `text enc N` may name, by the font in use (`font` kind):
/// from `first` to `last`.
struct FontEncoding {
    const char* font;
    std::int32_t first, last;
    const char* meaning;
};
inline constexpr FontEncoding fontEncodings[] = {
    {"bitmap", 1, 1, "the font's own codes (Windows ANSI characters)"},
    {"bitmap", 16, 16, "Unicode: each byte a code up to U+00FF"},
    {"ttf", 1, 1, "codes as given, not converted"},
    {"ttf", 3, 12, "single-byte code pages, converted through Unicode"},
    {"ttf", 14, 15, "(the stand-in converter reads each as Windows ANSI)"},
    {"ttf", 24, 52, "likewise"},
    {"ttf", 16, 16, "Unicode: each byte a code up to U+00FF"},
    {"resident", 1, 1, "the font's own codes, in its symbol set"},
    {"resident", 4, 4, "Windows Latin 1 (code page 1252), the fonts' symbol set"},
};
/// True when the font kind takes the encoding.
bool fontTakesEncoding(std::string_view font, std::int32_t encoding);
/// The encodings the font kind takes, as "1, 3-12 or 16", for messages.
std::string encodingsOf(std::string_view font);

/// One line per encoding a font kind takes, with its meaning, for help texts.
std::string jobTextEncodings();

/// One line per entry of the job text with its arguments, for help texts.
const char* jobTextEntries();

/// Reads a whole job text; never throws on bad input.
JobText readJobText(std::string_view text);

/// Whether a job's entries stand in an order it can be played in: "" or
/// "line N: why" for a page or drawing outside the document, a document
/// with no page, a second document, or a printer setting after the
/// document began.
std::string checkJobOrder(const std::vector<JobEntry>& entries);

/// Reads a job text from a stream a page at a time, so a long job is never
/// held whole: each `next` hands out the entries up to and including the
/// next `endpage` (the rest at the end). Lines are checked as readJobText
/// checks them; a line longer than maxJobTextBytes is refused. Refusing a
/// line ends the reading; error() then says "line N: ...".
class JobTextStream {
public:
    explicit JobTextStream(std::istream& in) : in_(in) {}
    /// False at the end or on a refused line (entries then empty).
    bool next(std::vector<JobEntry>& entries);
    /// Reads the lines left only to check them, as next would, keeping no
    /// entries: true when every one is good, else error() says which is not.
    /// With checkOrder set, their order is checked too (checkJobOrder).
    bool checkRest();
    void checkOrder(bool on) noexcept { order_ = on; }
    const std::string& error() const noexcept { return error_; }

private:
    bool readLine(std::string_view& line);

    std::istream& in_;
    std::vector<char> buffer_;
    std::size_t at_ = 0;
    std::string lineText_;
    std::uint32_t line_ = 0;
    bool done_ = false;
    bool order_ = false;
    std::string error_;
};

/// The name of a kind as the job text spells it (for messages).
const char* jobEntryName(JobEntry::Kind kind);

} // namespace renderer
