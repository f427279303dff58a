#pragma once
// The job text the job tool reads: one entry of the rendering module per
// line (a session call or a command it builds), '#' starts a comment and
// ';' separates several entries on one line. Reading checks every line
// and refuses the first bad one with its number; nothing is played.
// jobTextEntries() lists the entries (shown by `qvjob --help`).

#include "Refusal.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class GUnicodeConverter;

namespace jobtext {

using toolrun::Refusal;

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
    std::vector<std::int32_t> numbers; ///< the line's numbers in order (font: the size
                                       ///< in hundredths of a point)
    std::vector<std::uint32_t> keys;   ///< set: the key path
    std::string text;                  ///< names, strings, file paths (devmode: read only), font kind
    std::string text2;                 ///< font: the face name or file
    bool stringValue = false;          ///< set: the value is the string `text`
    bool prescaled = false;            ///< image: already in the printer's pixels
    bool installedOnly = false;        ///< font resident: a font image installed on the printer alone
    bool bare = false;                 ///< image: no palette, the platform's 1-bit convention
    bool pattern = false;              ///< brush: a tile from the file `text`, not a colour
    bool transparent = false;          ///< image, pattern brush: 0 bits leave what is under them
    float real = 0;                    ///< join: miter limit
    std::vector<std::uint8_t> bytes;   ///< pass-through data
    std::vector<std::uint32_t> codes;  ///< text: its characters (Unicode values) and,
                                       ///< marked with rawCode, the codes of escapes

    friend bool operator==(const JobEntry&, const JobEntry&) = default;
};

/// How many kinds of entry there are (tables indexed by kind).
inline constexpr std::size_t jobEntryKindCount = static_cast<std::size_t>(JobEntry::Kind::textColor) + 1;

/// Marks a text code that an escape gave (\xHH, \uHHHH): used as it is,
/// never converted.
inline constexpr std::uint32_t rawCode = 0x8000'0000u;

/// The most entries and bytes a job text may hold.
inline constexpr std::size_t maxJobTextBytes = 16u << 20;
inline constexpr std::size_t maxPointsPerEntry = 16384;

struct JobText {
    std::vector<JobEntry> entries;
    Refusal error; ///< the refused line and why; entries then empty
};

/// The encodings `text enc N` may name, by the font in use (`font` kind):
/// from `first` to `last`.
/// `codePage`: the Windows code page the text's characters are converted
/// into (0: none).
struct FontEncoding {
    const char* font;
    std::int32_t first, last;
    std::uint16_t codePage;
    const char* meaning;
};
inline constexpr FontEncoding fontEncodings[] = {
    {"bitmap", 1, 1, 1252, "the font's own codes: Windows 1252 Western European"},
    {"bitmap", 16, 16, 0, "Unicode, 16-bit codes (characters up to U+FFFF)"},
    {"ttf", 1, 1, 0, "glyph indices: each character's number (\\uHHHH) is a glyph index"},
    {"ttf", 3, 3, 0, "symbol codes: characters up to U+00FF, or U+F020-U+F0FF as their low byte"},
    {"ttf", 4, 4, 1252, "Windows 1252 Western European"},
    {"ttf", 5, 5, 1250, "Windows 1250 Central European"},
    {"ttf", 6, 6, 1254, "Windows 1254 Turkish"},
    {"ttf", 7, 7, 1253, "Windows 1253 Greek"},
    {"ttf", 8, 8, 1255, "Windows 1255 Hebrew"},
    {"ttf", 9, 9, 1256, "Windows 1256 Arabic"},
    {"ttf", 12, 12, 1257, "Windows 1257 Baltic"},
    {"ttf", 14, 14, 1251, "Windows 1251 Cyrillic"},
    {"ttf", 15, 15, 874, "Windows 874 Thai"},
    {"ttf", 16, 16, 0, "Unicode, 16-bit codes (characters up to U+FFFF)"},
    {"resident", 1, 1, 1252, "the font's own codes, in its symbol set: Windows 1252"},
    {"resident", 4, 4, 1252, "Windows 1252 Western European, the fonts' symbol set"},
};
/// True when the font kind takes the encoding.
bool fontTakesEncoding(std::string_view font, std::int32_t encoding);
/// The encodings the font kind takes, as "1, 3-12 or 16", for messages.
std::string encodingsOf(std::string_view font);

/// One line per encoding a font kind takes, with its meaning, for help texts.
std::string jobTextEncodings();

/// The codes a text entry's `codes` hand the page with a font of kind
/// `font` under `encoding` (which the font takes): characters converted into
/// the encoding's code page through `converter` (the platform's), or as 16-bit
/// Unicode; escapes as they are. `error` says why the text cannot go that
/// way (a character the code page lacks, one beyond U+FFFF, an escape too
/// large for 8-bit codes); codes is then empty.
struct EncodedText {
    std::vector<std::uint16_t> codes;
    std::string error;
};
EncodedText encodeText(const std::vector<std::uint32_t>& codes, std::string_view font, std::int32_t encoding,
                       GUnicodeConverter* converter);
/// The same into `out`, whose buffers are used again (a run of text
/// entries then allocates nothing for its codes).
void encodeText(const std::vector<std::uint32_t>& codes, std::string_view font, std::int32_t encoding,
                GUnicodeConverter* converter, EncodedText& out);

/// A character for messages: "'é' (U+00E9)", a control character by its
/// number alone.
std::string characterName(std::uint32_t v);

/// A UTF-8 text (a name of the job text) as UTF-16; nothing when it is not
/// UTF-8.
std::optional<std::u16string> utf16Of(std::string_view utf8);

/// The size of a font line in points, from its hundredths.
inline double fontPoints(std::int32_t hundredths)
{
    return hundredths / 100.0;
}

/// One line per entry of the job text with its arguments, for help texts.
const char* jobTextEntries();

/// Reads a whole job text (a byte-order mark before it skipped); never
/// throws on bad input.
JobText readJobText(std::string_view text);

/// Whether a job's entries stand in an order it can be played in: empty, or
/// the line and why for a page or drawing outside the document, a document
/// with no page, a second document, or a printer setting after the
/// document began.
Refusal checkJobOrder(const std::vector<JobEntry>& entries);

/// The entries one JobTextStream::next hands out at most, but for those of
/// the last part read: a long line of many entries is read in parts of
/// about 64 KiB, each ending at a ';'.
inline constexpr std::size_t maxStreamEntries = 1024;

/// Reads a job text from a stream a page at a time, and a long page a part
/// at a time, so neither a long job nor a long page is ever held whole:
/// each `next` hands out the entries up to and including the next
/// `endpage`, or those of the lines read once maxStreamEntries are reached
/// (the rest at the end). A byte-order mark before the first line is
/// skipped. Lines are checked as readJobText checks them; a line longer
/// than maxJobTextBytes is refused. Refusing a line ends the reading;
/// error() then says which and why.
class JobStructure;
class JobTextStream {
public:
    explicit JobTextStream(std::istream& in);
    ~JobTextStream();
    JobTextStream(const JobTextStream&) = delete;
    JobTextStream& operator=(const JobTextStream&) = delete;
    /// False at the end or on a refused line (entries then empty). With
    /// checkOrder set, the order of the entries read is checked as they are
    /// read (checkJobOrder), and a text whose end leaves it unfinished is
    /// refused at the end: the last entries are then not handed out.
    bool next(std::vector<JobEntry>& entries);
    /// Reads the lines left only to check them, as next would, keeping no
    /// entries: true when every one is good, else error() says which is not.
    /// With checkOrder set, their order is checked too, after the entries
    /// next handed out.
    bool checkRest();
    /// Set before the first line is read.
    void checkOrder(bool on);
    const Refusal& error() const noexcept { return error_; }

private:
    bool readLine(std::string_view& line);
    /// The next piece of the text to read (of the line begun, else of the
    /// next line): false at the end; `error` says why a line is refused whole.
    bool nextPiece(std::string_view& piece, std::string& error);

    std::istream& in_;
    std::vector<char> buffer_;
    std::size_t at_ = 0;
    std::string lineText_;
    std::string_view rest_; ///< of the line begun, not read yet
    std::uint32_t line_ = 0;
    bool done_ = false;
    std::unique_ptr<JobStructure> order_; ///< when the order is checked
    Refusal error_;
};

/// The name of a kind as the job text spells it (for messages).
const char* jobEntryName(JobEntry::Kind kind);

} // namespace jobtext
