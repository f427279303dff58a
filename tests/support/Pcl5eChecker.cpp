/*
 * Walks a PCL 5e job once from front to back and judges each command against the printer state
 * left by the commands before it. framing() cuts the job at UEL and reads the PJL lines; pcl()
 * then sends each byte to text, to escape() or, in vector mode, to the vector parser. They share
 * one cursor, pos_, and the state members of Checker, so order matters: a raster width, font or
 * pattern counts only once the stream has set it. Findings, a readable dump and the decoded rows,
 * fonts and pen points gather in one Report. Most findings do not stop the walk, which goes on
 * from the next byte it can make sense of.
 */
#include "Pcl5eChecker.h"

#include "RWByteOrder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace drvtest::pcl5e {

namespace {

constexpr std::uint8_t ESC = 0x1B;
// Largest data length accepted after a command. escape() tests it before it moves past the data
// and gives up the rest of the stretch when the count is larger.
constexpr std::int64_t maxByteCount = 32767;
// The hex escape ends at '%', which is no hex digit, so the string is nine bytes: ESC and eight
// characters.
const std::string uel = "\x1b%-12345X";

// Shows at most `limit` bytes: with the default of 16, a block of 20 bytes gives 16 pairs and then
// " ...".
std::string hexBytes(std::span<const std::uint8_t> data, std::size_t limit = 16)
{
    std::string out;
    char h[4];
    for (std::size_t i = 0; i < data.size() && i < limit; ++i) {
        std::snprintf(h, sizeof h, "%02x", data[i]);
        if (i)
            out += ' ';
        out += h;
    }
    if (data.size() > limit)
        out += " ...";
    return out;
}

bool isDigit(std::uint8_t c)
{
    return c >= '0' && c <= '9';
}

// Commands that carry as many data bytes as their value says:
// (parameter character, group character, final character in upper case).
bool carriesData(char parameter, char group, char final)
{
    // A data command absent from this table goes to parameter() instead, and its data bytes are
    // then read as text and commands. Callers pass the final character in upper case; commands
    // without a group character match no entry.
    static const char* const commands[] = {"*bW", "*vW", "*oW", "*cW", ")sW", "(sW", "&nW",
                                           "&aW", "&pX", "*mW", "*lW", "*gW", "&bW", "(fW"};
    for (const char* c : commands)
        if (c[0] == parameter && c[1] == group && c[2] == final)
            return true;
    return false;
}

using rwbytes::be16;
using rwbytes::be32;

// Reads one stream once: run() moves the report out, so a Checker cannot be run again. It holds
// only a view of the bytes, which must outlive it.
class Checker {
public:
    Checker(std::span<const std::uint8_t> bytes, const Options& options) : in_(bytes), options_(options) {}

    Report run()
    {
        // A framed job must open and close with UEL. A bare one is read as a single stretch of PCL
        // and gets no framing findings.
        if (options_.framed) {
            if (!startsWith(pos_, uel))
                error(0, "framing", "the job does not start with UEL");
            framing();
        } else {
            pcl(in_.size());
        }
        // Comes after the walk because it looks at what the stream left open.
        finish();
        return std::move(report_);
    }

private:
    // ---- Findings and dump ----
    void error(std::size_t at, const std::string& rule, const std::string& message)
    {
        // `rule` is the key that hasError() compares, so renaming one changes what the callers of
        // hasError() find.
        report_.errors.push_back({at, rule, message});
    }
    void warning(std::size_t at, const std::string& rule, const std::string& message)
    {
        report_.warnings.push_back({at, rule, message});
    }
    void line(const std::string& text) { report_.dump += text + "\n"; }

    bool startsWith(std::size_t at, const std::string& s) const
    {
        // The length test comes first and keeps the comparison inside the data; near the end of
        // the job the answer is simply false.
        return at + s.size() <= in_.size() &&
               std::equal(s.begin(), s.end(), in_.begin() + static_cast<long>(at));
    }
    std::size_t nextUel(std::size_t from) const
    {
        for (std::size_t i = from; i + uel.size() <= in_.size(); ++i)
            if (in_[i] == ESC && startsWith(i, uel))
                return i;
        // With no further UEL the stretch runs to the end of the job, so callers can use the
        // result as an end offset without a special case.
        return in_.size();
    }

    // ---- Framing ----
    void framing()
    {
        // Set anew at each UEL, so it ends up true only when the last UEL is also the last thing
        // in the job.
        bool endedWithUel = false;
        while (pos_ < in_.size()) {
            if (startsWith(pos_, uel)) {
                line("UEL");
                pos_ += uel.size();
                endedWithUel = pos_ == in_.size();
                // Starts false after each UEL: every stretch of data needs its own ENTER LANGUAGE,
                // and one from an earlier section does not count.
                bool enter = false;
                while (pos_ < in_.size() && startsWith(pos_, "@PJL")) {
                    auto lf = std::find(in_.begin() + static_cast<long>(pos_), in_.end(), '\n');
                    // Without a line feed there is no telling where PJL stops and data starts, so
                    // the walk ends here. The early return also keeps the missing closing UEL from
                    // being reported on top.
                    if (lf == in_.end()) {
                        error(pos_, "framing", "@PJL line without its line feed");
                        pos_ = in_.size();
                        return;
                    }
                    std::string text(in_.begin() + static_cast<long>(pos_), lf);
                    // Drops the carriage return so that the report holds the same text for CR LF
                    // and for LF line ends.
                    if (!text.empty() && text.back() == '\r')
                        text.pop_back();
                    report_.pjl.push_back(text);
                    line("PJL " + text);
                    // rfind() from position 0 can match only at the start, so this is a prefix
                    // test, and any language name after it is accepted.
                    if (text.rfind("@PJL ENTER LANGUAGE", 0) == 0)
                        enter = true;
                    pos_ = static_cast<std::size_t>(lf - in_.begin()) + 1;
                }
                // A UEL directly after another, or after the PJL lines, opens no data and needs no
                // ENTER LANGUAGE.
                if (pos_ < in_.size() && !startsWith(pos_, uel)) {
                    if (!enter)
                        warning(pos_, "framing", "printer-language data without ENTER LANGUAGE");
                    // Printer state carries over from one stretch to the next, since pcl() itself
                    // resets nothing.
                    pcl(nextUel(pos_));
                }
            } else {
                // The stray data is still interpreted, so the dump and the later findings cover it
                // too.
                error(pos_, "framing", "data outside the UEL framing");
                pcl(nextUel(pos_));
            }
        }
        if (!endedWithUel)
            error(in_.size(), "framing", "the job does not end with UEL");
    }

    // ---- PCL ----
    void pcl(std::size_t end)
    {
        std::string text;
        std::size_t textStart = pos_;
        // Called before anything that is not text, so that the dump lists text runs and commands
        // in stream order.
        const auto flushText = [&] {
            if (!text.empty())
                line("TEXT \"" + text + "\"");
            text.clear();
        };
        while (pos_ < end) {
            const std::uint8_t c = in_[pos_];
            if (c == ESC) {
                flushText();
                // The handlers of escapes and vector commands move pos_ themselves, which is why
                // these branches continue without stepping it.
                if (vector_) {
                    vectorEscape(end);
                } else {
                    escape(end);
                }
                continue;
            }
            // Tested before the form feed: in vector mode byte 0x0C goes to vectorCommand(), which
            // reports it, and ends no page.
            if (vector_) {
                flushText();
                vectorCommand(end);
                continue;
            }
            if (c == 0x0C) {
                flushText();
                formFeed(pos_);
                ++pos_;
                continue;
            }
            if (text.empty())
                textStart = pos_;
            (void)textStart;
            textByte(pos_, c);
            // Quotes and backslashes are written as hex too, so the quoted text in the dump can be
            // read only one way: a quote shows as \x22.
            if (c >= 32 && c < 127 && c != '"' && c != '\\') {
                text.push_back(static_cast<char>(c));
            } else {
                char h[8];
                std::snprintf(h, sizeof h, "\\x%02x", c);
                text += h;
            }
            ++pos_;
        }
        flushText();
    }

    // Ends a page. An open raster or polygon buffer is reported and then closed, so that one
    // omission is not reported again on the following pages.
    void formFeed(std::size_t at)
    {
        if (inRaster_) {
            warning(at, "deviation", "page ends inside a raster graphic without ESC *rC");
            inRaster_ = false;
        }
        if (polygonOpen_) {
            error(at, "polygon", "page ends with the polygon buffer open");
            polygonOpen_ = false;
        }
        ++report_.pages;
        // One entry per page, holding the copy count in force at that moment: ESC &l3X and two
        // form feeds give 3 and 3.
        report_.copies.push_back(copies_);
        line("FF page " + std::to_string(report_.pages) + " copies " + std::to_string(copies_));
    }

    // A value: [+-]digits[.digits]; empty allowed (counts as 0).
    struct Value {
        bool present = false;
        bool negative = false;
        bool fraction = false;
        // Holds the integer part only. The digits after the point stay in `text`, so "12.7" has
        // whole 12.
        std::int64_t whole = 0;
        std::string text;
    };

    // Stops at the first byte that cannot belong to the number and leaves pos_ there. "-12.7"
    // gives whole -12 with negative and fraction set; in "1.2.3" the value is "1.2", and escape()
    // then rejects the second point as a parameter character.
    Value readValue(std::size_t end)
    {
        Value v;
        if (pos_ < end && (in_[pos_] == '+' || in_[pos_] == '-')) {
            v.negative = in_[pos_] == '-';
            v.text.push_back(static_cast<char>(in_[pos_++]));
        }
        while (pos_ < end && (isDigit(in_[pos_]) || in_[pos_] == '.')) {
            if (in_[pos_] == '.') {
                if (v.fraction)
                    break;
                v.fraction = true;
            } else if (!v.fraction) {
                // The cap of 2^40 keeps a long run of digits from overflowing, and is still far
                // above maxByteCount, so an absurd byte count is reported all the same.
                v.whole = std::min<std::int64_t>(v.whole * 10 + (in_[pos_] - '0'), 1LL << 40);
            }
            v.present = true;
            v.text.push_back(static_cast<char>(in_[pos_++]));
        }
        // The sign is applied last, so the cap works on the magnitude. "-0" has whole 0 but stays
        // marked negative, and is refused as a byte count.
        if (v.negative)
            v.whole = -v.whole;
        return v;
    }

    // Reads one escape sequence: ESC with a byte from 48 to 126, or the longer form of a byte from
    // 33 to 47, an optional group character and pairs of value and parameter character. A
    // lower-case parameter character keeps the sequence going under the same prefix. ESC *b2m5W
    // sets compression method 2, then takes five data bytes as a row.
    void escape(std::size_t end)
    {
        // Most findings of a combined sequence point at its ESC, not at the part that failed.
        const std::size_t start = pos_;
        ++pos_;
        if (pos_ >= end) {
            error(start, "truncated", "ESC at the end of the data");
            return;
        }
        const std::uint8_t p = in_[pos_];
        if (p >= 48 && p <= 126) {
            ++pos_;
            line(std::string("ESC ") + static_cast<char>(p));
            // A reset returns these members to the values a new Checker starts with, so patterns
            // and render modes must be set up again before use. An open raster is dropped without
            // a warning, unlike at a form feed.
            if (p == 'E') {
                copies_ = 1;
                inRaster_ = false;
                renderModes_.clear();
                bitsPerPixel_ = 1;
                depthKnown_ = true;
                patterns_.clear();
                selected_ = Selection::resident;
                textMethod_ = 0;
            }
            return;
        }
        // Control codes, the space and bytes above 126 fit neither form. The byte is consumed and
        // reading resumes after it.
        if (p < 33 || p > 47) {
            error(start, "escape", "byte " + std::to_string(p) + " cannot follow ESC");
            ++pos_;
            return;
        }
        ++pos_;
        char group = 0;
        // The group character is optional. It stays 0 for commands such as ESC (7X, and
        // parameter() tests for that 0.
        if (pos_ < end && in_[pos_] >= 96 && in_[pos_] <= 126) {
            group = static_cast<char>(in_[pos_]);
            ++pos_;
        }
        std::string shown = std::string("ESC ") + static_cast<char>(p) + (group ? std::string(1, group) : "");
        while (true) {
            const Value v = readValue(end);
            if (pos_ >= end) {
                error(start, "truncated", "escape sequence without its final character");
                line(shown);
                return;
            }
            const std::uint8_t f = in_[pos_];
            const bool continues = f >= 96 && f <= 126;
            const bool terminates = f >= 64 && f <= 94;
            // pos_ stays on the offending byte, so pcl() reads it next as text or as a command.
            if (!continues && !terminates) {
                error(pos_, "escape", "byte " + std::to_string(f) + " is no parameter character");
                line(shown);
                return;
            }
            ++pos_;
            // 'm' (109) minus 32 is 'M' (77), so the handlers compare one upper-case letter
            // whether or not the sequence goes on.
            const char upper = static_cast<char>(continues ? f - 32 : f);
            shown += v.text + static_cast<char>(f);
            if (p == '%' && group == 0 && (upper == 'A' || upper == 'B')) {
                line(shown);
                if (upper == 'B') {
                    // Only the flag changes here; pcl() looks at it at the next byte. The label
                    // terminator goes back to ETX (3) on each entry, so a DT from an earlier
                    // vector section has no effect.
                    vector_ = true;
                    labelTerminator_ = 3;
                } else {
                    vector_ = false;
                }
                if (!continues)
                    return;
                continue;
            }
            if (carriesData(static_cast<char>(p), group, upper)) {
                // Without a usable count the end of the data is unknown, and reading on would take
                // data for commands, so the rest of the stretch is skipped. "5." is refused as
                // well, since the point alone marks a fraction.
                if (v.negative || v.fraction || v.whole > maxByteCount) {
                    error(start, "range", "byte count " + v.text + " outside 0..32767");
                    line(shown);
                    pos_ = end;
                    return;
                }
                const auto n = static_cast<std::size_t>(v.whole);
                // `end` is the next UEL or the end of the job, so a count that reaches past it
                // would swallow the framing.
                if (pos_ + n > end) {
                    error(start, "truncated",
                          shown + " announces " + std::to_string(n) + " bytes, " +
                              std::to_string(end - pos_) + " follow");
                    line(shown);
                    pos_ = end;
                    return;
                }
                const std::span<const std::uint8_t> data = in_.subspan(pos_, n);
                line(shown + " [" + std::to_string(n) + ": " + hexBytes(data) + "]");
                dataCommand(start, static_cast<char>(p), group, upper, data);
                // Steps over the data whether or not a handler looked at it, so binary bytes are
                // not read as commands.
                pos_ += n;
            } else {
                line(shown);
                parameter(start, static_cast<char>(p), group, upper, v);
                // Starts the next part with the prefix again, so ESC *p10x20Y shows in the dump as
                // ESC *p10x and ESC *p20Y.
                shown = std::string("ESC ") + static_cast<char>(p) + (group ? std::string(1, group) : "");
            }
            if (!continues)
                return;
            if (carriesData(static_cast<char>(p), group, upper))
                shown = std::string("ESC ") + static_cast<char>(p) + (group ? std::string(1, group) : "");
        }
    }

    // A command other than the raster ones ends a raster graphic without its
    // end command (the black-and-white images do that).
    void implicitRasterEnd(std::size_t at, char p, char group)
    {
        // Both command handlers call this before they act, so a command that interrupts a raster
        // is judged with the raster already closed.
        if (inRaster_ && !(p == '*' && (group == 'b' || group == 'r'))) {
            warning(at, "deviation", "raster graphic ended by another command");
            inRaster_ = false;
        }
    }

    // Applies a command without data to the tracked state. The tests stand side by side, and a
    // command that matches none of them appears only in the dump.
    void parameter(std::size_t at, char p, char group, char final, const Value& v)
    {
        implicitRasterEnd(at, p, group);
        if (p == '&' && group == 'l' && final == 'X')
            copies_ = static_cast<int>(v.whole);
        if (p == '*' && group == 'r' && final == 'A') {
            if (inRaster_)
                error(at, "raster", "raster start inside a raster graphic");
            inRaster_ = true;
            // The graphic keeps the width and depth in force at its start. The seed row is emptied
            // with it, so a first delta row builds on nothing rather than on the last row of the
            // previous graphic.
            report_.rasters.push_back(Raster{rasterWidth_, bitsPerPixel_, {}});
            seed_.clear();
        }
        if (p == '*' && group == 'r' && (final == 'B' || final == 'C')) {
            if (!inRaster_)
                warning(at, "raster", "raster end outside a raster graphic");
            inRaster_ = false;
        }
        if (p == '*' && group == 'r' && final == 'S') {
            // The width is still taken over after the error, and later rows are measured by it.
            if (inRaster_)
                error(at, "raster", "raster width changed inside a raster graphic");
            rasterWidth_ = static_cast<std::int32_t>(v.whole);
        }
        if (p == '*' && group == 'b' && final == 'M') {
            // Methods 6 to 9 pass here, but decodeRow() does not read them, so a row sent with one
            // is reported as malformed by rasterBlock().
            if (v.whole < 0 || v.whole > 9 || v.whole == 4)
                error(at, "range", "compression method " + v.text);
            method_ = static_cast<int>(v.whole);
        }
        // The id set here is the one that the next font header, character or font control applies
        // to.
        if (p == '*' && group == 'c' && final == 'D')
            fontId_ = static_cast<std::int32_t>(v.whole);
        if (p == '*' && group == 'c' && final == 'E')
            characterCode_ = static_cast<std::int32_t>(v.whole);
        if (p == '*' && group == 'c' && final == 'F')
            fontControl(at, v.whole);
        if (p == '(' && group == 0 && final == 'X') {
            selected_ = Selection::soft;
            selectedId_ = static_cast<std::int32_t>(v.whole);
            // The selection stands even when the font is missing, so textByte() reports each byte
            // printed in it as well.
            if (!downloaded_.count(selectedId_))
                error(at, "font", "font " + v.text + " selected but not downloaded");
        } else if (p == '(' && group == 0) {
            selected_ = Selection::resident; // a symbol set: selection by characteristics
        } else if (p == '(' && group == 's' && final == 'T') {
            selected_ = Selection::resident;
        }
        if (p == '&' && group == 't' && final == 'P')
            textMethod_ = static_cast<int>(v.whole);
        // Render modes: configure image data describes the mode in force.
        if (p == '&' && group == 'p' && final == 'S') {
            renderMode_ = v.whole;
            // The depth of a mode is known only if configure image data came while that mode was
            // in force. Otherwise depthKnown_ turns false, rowBytes() gives -1 and the rows of
            // that mode are not measured.
            const auto known = renderModes_.find(v.whole);
            depthKnown_ = known != renderModes_.end();
            if (depthKnown_)
                bitsPerPixel_ = known->second;
        }
        if (p == '*' && group == 'c' && final == 'G')
            patternId_ = v.whole;
        if (p == '*' && group == 'v' && final == 'T') {
            if (v.whole < 0 || v.whole > 4)
                error(at, "range", "pattern type " + v.text);
            else if (v.whole == 4 && !patterns_.count(patternId_))
                error(at, "pattern",
                      "user-defined pattern " + std::to_string(patternId_) +
                          " selected before its definition");
        }
        if (p == '*' && group == 'c' && (final == 'D' || final == 'E') && (v.whole < 0 || v.whole > 65535))
            error(at, "range", "font id or character code " + v.text);
    }

    // Sends data whose length escape() has already checked to its reader. Data commands not named
    // here are stepped over without a look at their bytes.
    void dataCommand(std::size_t at, char p, char group, char final, std::span<const std::uint8_t> data)
    {
        implicitRasterEnd(at, p, group);
        if (p == '*' && group == 'b' && final == 'W')
            rasterBlock(at, data);
        else if (p == '*' && group == 'v' && final == 'W')
            configureImageData(at, data);
        else if (p == '*' && group == 'c' && final == 'W')
            userPattern(at, data);
        else if (p == ')' && group == 's' && final == 'W')
            fontHeader(at, data);
        else if (p == '(' && group == 's' && final == 'W')
            character(at, data);
        else if (p == '&' && group == 'n' && final == 'W') {
            alphanumericId(at, data);
            if (!data.empty() && data[0] == 1)
                selected_ = Selection::resident; // a stored font selected by name
        } else if (p == '&' && group == 'p' && final == 'X') {
            // These bytes are text whatever their value, so an ESC or a form feed among them
            // starts no command and ends no page. Findings on them carry the offset of the
            // command.
            for (std::size_t k = 0; k < data.size(); ++k)
                textByte(at, data[k]);
        } else if (p == '&' && group == 'a' && final == 'W' && data.size() != 10 && data.size() != 0)
            warning(at, "data", "logical page definition of " + std::to_string(data.size()) + " bytes");
    }

    // Alphanumeric id: an operation byte, then text for the operations that
    // take a name (media type 100): a miscounted name swallows or leaves bytes.
    void alphanumericId(std::size_t at, std::span<const std::uint8_t> d)
    {
        if (d.empty()) {
            error(at, "data", "alphanumeric id without its operation byte");
            return;
        }
        // Only operation 100 has its name checked, and only the first bad byte is reported.
        if (d[0] == 100)
            for (std::size_t i = 1; i < d.size(); ++i)
                if (d[i] < 32 || d[i] > 126) {
                    error(at, "data", "media type name holds byte " + std::to_string(d[i]));
                    return;
                }
    }

    // Takes the depth from the header: one byte in mode 1, the sum of three in mode 3, and one bit
    // in other modes. In mode 3, bytes of 8, 8 and 8 give 24 bits, so a row of 100 pixels takes
    // 300 bytes.
    void configureImageData(std::size_t at, std::span<const std::uint8_t> d)
    {
        if (d.size() < 6) {
            error(at, "data", "configure image data shorter than 6 bytes");
            return;
        }
        const int mode = d[1];
        if (mode == 1)
            bitsPerPixel_ = d[2];
        else if (mode == 3)
            bitsPerPixel_ = d[3] + d[4] + d[5];
        else
            bitsPerPixel_ = 1;
        depthKnown_ = true;
        // Filed under the render mode in force, from where parameter() fetches it when the stream
        // comes back to that mode.
        renderModes_[renderMode_] = bitsPerPixel_;
    }

    // A user-defined pattern: format 0 or 20 (one bit a pixel, format 20
    // with its two resolutions) or format 1 (its bits a pixel); rows are
    // whole bytes and the data holds exactly its rows.
    void userPattern(std::size_t at, std::span<const std::uint8_t> d)
    {
        // The fields read below reach up to byte 7, so a shorter header cannot be read at all.
        if (d.size() < 8) {
            error(at, "pattern", "pattern header shorter than 8 bytes");
            return;
        }
        const std::uint8_t format = d[0];
        const std::size_t height = be16(d, 4), width = be16(d, 6);
        std::size_t header = 8, bits = 1;
        if (format == 20)
            header = 12;
        else if (format == 1)
            bits = d[2];
        else if (format != 0) {
            error(at, "pattern", "pattern format " + std::to_string(format));
            return;
        }
        // Formats 0 and 20 must state one bit a pixel. Format 1 states its own depth, and 0 is
        // refused because no row size follows from it.
        if ((format != 1 && d[2] != 1) || bits == 0) {
            error(at, "pattern", "pattern pixel encoding " + std::to_string(d[2]));
            return;
        }
        // Rows round up to whole bytes: 10 by 8 pixels at one bit make 2 bytes a row, so 8 + 16 =
        // 24 bytes in format 0 and 28 in format 20.
        const std::size_t expected = header + (width * bits + 7) / 8 * height;
        if (d.size() != expected) {
            error(at, "pattern",
                  "pattern of " + std::to_string(d.size()) + " bytes, its header asks for " +
                      std::to_string(expected));
            return;
        }
        // Reached only when the header and the size agree, so selecting a pattern that failed
        // above is reported too.
        patterns_.insert(patternId_);
        line("  pattern " + std::to_string(patternId_) + " " + std::to_string(width) + "x" +
             std::to_string(height));
    }

    // ---- Raster ----
    std::int32_t rowBytes() const
    {
        // -1 means the row size is unknown, and addRow() then neither measures nor pads.
        if (rasterWidth_ < 0 || !depthKnown_)
            return -1;
        // Rounds up to whole bytes: 101 pixels at one bit give 13. The product is taken in 64
        // bits, so a large width does not overflow.
        return static_cast<std::int32_t>((static_cast<std::int64_t>(rasterWidth_) * bitsPerPixel_ + 7) / 8);
    }

    // Brings a decoded row to the raster's width and stores it. A short row is filled with zeros;
    // a long one is reported and then cut.
    void addRow(std::size_t at, std::vector<std::uint8_t> row)
    {
        const std::int32_t width = rowBytes();
        if (width >= 0 && static_cast<std::int32_t>(row.size()) > width)
            error(at, "raster",
                  "row of " + std::to_string(row.size()) + " bytes for a width of " + std::to_string(width) +
                      " bytes");
        if (width >= 0)
            row.resize(static_cast<std::size_t>(width), 0);
        // Copied after the padding and before the move below: the next delta or duplicate row
        // needs the full row, and `row` is given away.
        seed_ = row;
        // Raster data without a raster start has no graphic to go into, so one is made for it.
        if (report_.rasters.empty())
            report_.rasters.push_back(Raster{rasterWidth_, bitsPerPixel_, {}});
        report_.rasters.back().rows.push_back(std::move(row));
    }

    // Decodes one row of `method` (0 to 3); false when the data is malformed.
    bool decodeRow(int method, std::span<const std::uint8_t> d, std::vector<std::uint8_t>& row)
    {
        // Bounds the memory one row can take. The run-length methods stop growing once they reach
        // it; a delta row that would pass it counts as malformed.
        const std::size_t cap = 1u << 20;
        row.clear();
        switch (method) {
        case 0:
            row.assign(d.begin(), d.end());
            return true;
        case 1:
            if (d.size() % 2)
                return false;
            // Pairs of a repeat count less one and a value: 02 ff gives three bytes of ff.
            for (std::size_t i = 0; i + 1 < d.size() && row.size() < cap; i += 2)
                row.insert(row.end(), static_cast<std::size_t>(d[i]) + 1, d[i + 1]);
            return true;
        case 2:
            for (std::size_t i = 0; i < d.size() && row.size() < cap;) {
                const std::uint8_t n = d[i++];
                // Below 128, n + 1 bytes follow as they are. Above it, the next byte is repeated
                // 257 - n times: fe 00 gives three zeros. 128 itself does nothing and takes no
                // data.
                if (n < 128) {
                    if (i + n + 1 > d.size())
                        return false;
                    row.insert(row.end(), d.begin() + static_cast<long>(i),
                               d.begin() + static_cast<long>(i + n + 1));
                    i += n + 1u;
                } else if (n > 128) {
                    if (i >= d.size())
                        return false;
                    row.insert(row.end(), static_cast<std::size_t>(257 - n), d[i++]);
                }
            }
            return true;
        case 3: {
            // A delta row starts as a copy of the previous row and changes only the bytes it
            // names, so a row without data repeats the one before.
            row = seed_;
            std::size_t column = 0;
            for (std::size_t i = 0; i < d.size();) {
                const std::uint8_t command = d[i++];
                // The top three bits hold the count less one, the low five the offset: 0x41 skips
                // one byte and replaces the next three.
                const std::size_t count = (command >> 5) + 1u;
                std::size_t offset = command & 31u;
                if (offset == 31) {
                    // An offset of 31 is continued by further bytes, and each 255 announces one
                    // more: 31, 255, 10 make 296.
                    std::uint8_t more = 255;
                    while (more == 255) {
                        if (i >= d.size())
                            return false;
                        more = d[i++];
                        offset += more;
                    }
                }
                // The offset counts from the byte after the last replaced one, not from the start
                // of the row.
                column += offset;
                // Tested before the copy, so it neither reads past the data nor writes past the
                // cap.
                if (i + count > d.size() || column + count > cap)
                    return false;
                // The seed may be shorter than the place being written, as in the first row of a
                // graphic; the gap fills with zeros.
                if (row.size() < column + count)
                    row.resize(column + count, 0);
                std::copy(d.begin() + static_cast<long>(i), d.begin() + static_cast<long>(i + count),
                          row.begin() + static_cast<long>(column));
                i += count;
                column += count;
            }
            return true;
        }
        default:
            return false;
        }
    }

    void rasterBlock(std::size_t at, std::span<const std::uint8_t> d)
    {
        // Only a warning, and the row is still decoded. inRaster_ stays false, so each further
        // block outside a graphic warns again.
        if (!inRaster_)
            warning(at, "raster", "raster data outside a raster graphic (implicit start)");
        std::vector<std::uint8_t> row;
        if (method_ != 5) {
            // A malformed row is not stored and leaves the seed alone, so the next row builds on
            // the last good one.
            if (!decodeRow(method_, d, row)) {
                error(at, "raster", "malformed row for method " + std::to_string(method_));
                return;
            }
            addRow(at, std::move(row));
            // Printed from seed_ because `row` has been moved away; addRow() left the same bytes
            // there.
            line("  row " + std::to_string(report_.rasters.back().rows.size() - 1) + " " +
                 hexBytes(seed_, 24));
            return;
        }
        // Adaptive: command byte, big-endian count, data.
        for (std::size_t i = 0; i < d.size();) {
            // Each row header is three bytes, so a remainder of one or two cannot be a row.
            if (i + 3 > d.size()) {
                error(at, "raster", "adaptive block ends inside a row header");
                return;
            }
            const std::uint8_t command = d[i];
            const std::size_t count = be16(d, i + 1);
            i += 3;
            // For these two commands the count is a number of rows, and no data follows the
            // header.
            if (command == 4 || command == 5) {
                if (count > 65535)
                    return;
                for (std::size_t k = 0; k < count; ++k) {
                    // The empty row is filled with zeros up to the width by addRow() and becomes
                    // the new seed. The duplicate is the seed itself.
                    std::vector<std::uint8_t> r = command == 4 ? std::vector<std::uint8_t>() : seed_;
                    addRow(at, std::move(r));
                }
                line("  " + std::string(command == 4 ? "empty" : "duplicate") + " rows " +
                     std::to_string(count));
                continue;
            }
            // Commands 0 to 3 share the numbering of decodeRow()'s methods, and here the count is
            // in bytes. After a bad header the start of the next row is unknown, so the block is
            // given up.
            if (command > 3 || i + count > d.size()) {
                error(at, "raster",
                      "adaptive row with command " + std::to_string(command) + " and " +
                          std::to_string(count) + " bytes");
                return;
            }
            if (!decodeRow(command, d.subspan(i, count), row)) {
                error(at, "raster", "malformed adaptive row, command " + std::to_string(command));
                return;
            }
            addRow(at, std::move(row));
            line("  row " + std::to_string(report_.rasters.back().rows.size() - 1) + " " +
                 hexBytes(seed_, 24));
            i += count;
        }
    }

    // ---- Soft fonts ----
    void fontHeader(std::size_t at, std::span<const std::uint8_t> d)
    {
        // The font is still checked, and filed under id -1.
        if (fontId_ < 0)
            warning(at, "font", "font header before any font id");
        if (d.size() < 64) {
            error(at, "font", "font header shorter than 64 bytes");
            return;
        }
        SoftFont font;
        font.id = fontId_;
        font.format = d[2];
        font.header.assign(d.begin(), d.end());
        const std::uint32_t size = be16(d, 0);
        const std::uint8_t format = d[2];
        if (format != 0 && format != 10 && format != 11 && format != 15 && format != 16 && format != 20)
            error(at, "font", "font header format " + std::to_string(format));
        // The segments start where the descriptor ends, so a wrong size leaves nothing to follow.
        // The font goes into the report but not into downloaded_, and characters sent for it are
        // then reported too.
        if (size < 64 || size > d.size()) {
            error(at, "font", "font descriptor size " + std::to_string(size));
            report_.fonts.push_back(std::move(font));
            return;
        }
        if (format == 15 || format == 16) {
            // Segments after the descriptor, ending with the null segment,
            // then a reserved byte and the checksum byte.
            std::size_t i = size;
            bool ended = false;
            while (i + 2 <= d.size()) {
                const std::uint32_t id = be16(d, i);
                // The interpreter reads 2-byte sizes in every format-15
                // segment: a 4-byte field there desynchronises the chain.
                const bool wide = format == 16;
                // The id takes two bytes and the length four in format 16, two in format 15: six
                // or four bytes before the segment's data.
                const std::size_t header = 2u + (wide ? 4u : 2u);
                if (i + header > d.size()) {
                    error(at, "font", "segment header cut short");
                    break;
                }
                const std::uint32_t length = wide ? be32(d, i + 2) : be16(d, i + 2);
                if (id == 0xFFFF) {
                    ended = true;
                    i += header + length;
                    break;
                }
                // Has to hold before the subspan below, which must stay within the header data.
                if (i + header + length > d.size()) {
                    error(at, "font", "segment longer than the header data");
                    break;
                }
                if (id == 0x4754) // 'GT'
                    trueTypeSegment(at, d.subspan(i + header, length), font);
                i += header + length;
            }
            if (!ended)
                error(at, "font", "segment chain without its null segment");
            // Adds every byte from 64 on, the checksum byte included, and expects a multiple of
            // 256. If the other bytes sum to 1000, which leaves 232, the checksum byte must be 24.
            unsigned sum = 0;
            for (std::size_t k = 64; k < d.size(); ++k)
                sum += d[k];
            if (sum % 256 != 0)
                error(at, "checksum", "font header checksum is off by " + std::to_string(sum % 256));
        }
        // Replaces any font of the same id together with its codes, so its characters must be sent
        // again. A last code above 255 makes it a two-byte font for textByte().
        downloaded_[fontId_] = Download{be16(d, 38) > 255, {}};
        report_.fonts.push_back(std::move(font));
    }

    // The GT segment: an sfnt offset table, its directory and the tables,
    // each inside the segment and with its checksum (the sum of its
    // big-endian words; `head` may have its adjustment word counted as 0).
    void trueTypeSegment(std::size_t at, std::span<const std::uint8_t> g, SoftFont& font)
    {
        if (g.size() < 12) {
            error(at, "font", "GT segment shorter than an offset table");
            return;
        }
        const std::uint32_t n = be16(g, 4);
        // Finds the largest power of two not above n, which the search fields derive from. Ten
        // tables give power 8 and log 3, so the fields must read 128, 3 and 160 - 128 = 32.
        std::uint32_t power = 1, log = 0;
        while (power * 2 <= n) {
            power *= 2;
            ++log;
        }
        if (n == 0 || be16(g, 6) != 16 * power || be16(g, 8) != log || be16(g, 10) != 16 * n - 16 * power)
            error(at, "font",
                  "GT offset table with " + std::to_string(n) + " tables has wrong search fields");
        // Returns because the loop below would read directory entries outside the segment.
        if (12 + 16u * n > g.size()) {
            error(at, "font", "GT table directory runs past the segment");
            return;
        }
        for (std::uint32_t t = 0; t < n; ++t) {
            // Each entry takes 16 bytes after the 12 of the offset table: tag, checksum, offset
            // and length.
            const std::size_t e = 12 + 16u * t;
            const std::string tag(g.begin() + static_cast<long>(e), g.begin() + static_cast<long>(e) + 4);
            const std::uint32_t sum = be32(g, e + 4), offset = be32(g, e + 8), length = be32(g, e + 12);
            // Only this table is passed over; the others can still be checked.
            if (!rwbytes::fits(offset, length, g.size())) {
                error(at, "font", "GT table " + tag + " runs past the segment");
                continue;
            }
            const auto table = g.subspan(offset, length);
            // Sums the table as big-endian words with wrap-around at 32 bits, as if zeros filled
            // up the last word: 00 00 00 01 02 gives 1 + 0x02000000. With skipAdjustment the word
            // at byte 8 counts as 0.
            const auto words = [&](bool skipAdjustment) {
                std::uint32_t total = 0;
                for (std::size_t k = 0; k < table.size(); k += 4) {
                    std::uint32_t w = 0;
                    for (std::size_t b = 0; b < 4; ++b)
                        w = (w << 8) |
                            (k + b < table.size() && !(skipAdjustment && k == 8) ? table[k + b] : 0u);
                    total += w;
                }
                return total;
            };
            if (sum != words(false) && !(tag == "head" && sum == words(true)))
                error(at, "checksum", "GT table " + tag + " checksum");
            // The table is kept even when its checksum is wrong.
            font.tables[tag].assign(table.begin(), table.end());
        }
    }

    // "ESC * c # F": font control of the font id in force (2 deletes it).
    void fontControl(std::size_t at, std::int64_t operation)
    {
        if (operation == 2) {
            if (!downloaded_.erase(fontId_))
                warning(at, "font", "font " + std::to_string(fontId_) + " deleted but not downloaded");
            // Deleting the selected font leaves no selection, so text is an error until another
            // font is chosen.
            if (selected_ == Selection::soft && selectedId_ == fontId_)
                selected_ = Selection::none;
        } else if (operation == 0) {
            // Operation 0 drops all downloaded fonts. A soft font selection stays, and textByte()
            // then reports that its font is not downloaded.
            downloaded_.clear();
        }
    }

    // A byte of text: inside a selected font, and a downloaded character
    // when that font is a soft font.
    void textByte(std::size_t at, std::uint8_t byte)
    {
        if (selected_ == Selection::none) {
            error(at, "text", "text byte " + std::to_string(byte) + " without a selected font");
            return;
        }
        // The characters of the printer's own fonts are not known here, so any byte passes.
        if (selected_ != Selection::soft)
            return;
        const auto font = downloaded_.find(selectedId_);
        if (font == downloaded_.end()) {
            error(at, "text", "text in font " + std::to_string(selectedId_) + ", which is not downloaded");
            return;
        }
        std::uint32_t code = byte;
        // In text method 38 with a two-byte font, a byte from 0x80 up is held until the next one
        // completes the code: 81 40 is checked as 0x8140. A byte below 0x80 with no lead waiting
        // is a code of its own.
        if (textMethod_ == 38 && font->second.twoByte) {
            if (pendingLead_ < 0 && byte >= 0x80) {
                pendingLead_ = byte;
                return;
            }
            if (pendingLead_ >= 0) {
                code = static_cast<std::uint32_t>(pendingLead_) << 8 | byte;
                pendingLead_ = -1;
            }
        }
        // A font that holds code 0xFFFF accepts any code.
        if (!font->second.codes.count(code) && !font->second.codes.count(0xFFFF))
            error(at, "text",
                  "code " + std::to_string(code) + " not downloaded in font " + std::to_string(selectedId_));
    }

    // Checks one character block and notes its code for textByte(). The order matters: a
    // continuation block is settled first, because it belongs to the character already begun and
    // adds no code.
    void character(std::size_t at, std::span<const std::uint8_t> d)
    {
        if (report_.fonts.empty())
            warning(at, "font", "character before any font header");
        else
            ++report_.fonts.back().characters;
        if (d.size() < 2) {
            error(at, "font", "character descriptor shorter than 2 bytes");
            return;
        }
        if (d[0] == 4 && d[1] == 1) {
            if (pieceLeft_ < d.size() - 2)
                error(at, "font",
                      "bitmap continuation of " + std::to_string(d.size() - 2) + " bytes, " +
                          std::to_string(pieceLeft_) + " outstanding");
            // The minimum keeps the unsigned count from wrapping below zero when a continuation
            // sends too much.
            pieceLeft_ -= std::min(pieceLeft_, d.size() - 2);
            return;
        }
        // A new character while bytes of the last one are outstanding means that one was cut
        // short. The count is then cleared, so the gap is reported once.
        if (pieceLeft_ != 0)
            error(at, "font", "bitmap character left " + std::to_string(pieceLeft_) + " bytes unsent");
        pieceLeft_ = 0;
        // The code is noted before the descriptor is checked, so a faulty character is reported
        // here and not again at each use in the text.
        if (auto font = downloaded_.find(fontId_); font != downloaded_.end() && characterCode_ >= 0)
            font->second.codes.insert(static_cast<std::uint32_t>(characterCode_));
        else
            error(at, "font", "character " + std::to_string(characterCode_) + " for a font not downloaded");
        if (d[0] == 4 && d[1] == 0) {
            if (d.size() < 16) {
                error(at, "font", "bitmap character descriptor shorter than 16 bytes");
                return;
            }
            // The descriptor's length is given without its first two bytes. With d[2] = 14 and a
            // glyph of 20 by 30 pixels, the block must have 16 + 3 * 30 = 106 bytes.
            const std::size_t descriptor = 2u + d[2];
            const std::size_t width = be16(d, 10), height = be16(d, 12);
            const std::size_t expected = descriptor + (width + 7) / 8 * height;
            // A short block is taken as the first part of a split character only at exactly 16400
            // bytes. If 20000 are expected, 3600 are left for the continuation blocks; a short
            // block of another size is an error.
            if (d[3] == 1 && d.size() < expected && d.size() == 16400)
                pieceLeft_ = expected - d.size(); // continued in further blocks
            else if (d[3] == 1 && d.size() != expected)
                error(at, "font",
                      "bitmap character of " + std::to_string(d.size()) + " bytes, expected " +
                          std::to_string(expected));
        } else if (d[0] == 15 && d[1] == 0) {
            // The first four bytes are left out, and the rest, checksum byte included, must sum to
            // a multiple of 256.
            unsigned sum = 0;
            for (std::size_t k = 4; k < d.size(); ++k)
                sum += d[k];
            if (d.size() < 6 || sum % 256 != 0)
                error(at, "checksum", "TrueType character checksum is off by " + std::to_string(sum % 256));
            // The size field leaves out six bytes of the block, so a block of 40 bytes must state
            // 34.
            if (d.size() >= 8 && (d[2] != 2 || d[3] != 15 || std::size_t{be16(d, 4)} + 6 != d.size()))
                error(at, "font", "TrueType character descriptor or size field inconsistent");
        } else if (d[0] != 4 && d[0] != 10 && d[0] != 15) {
            error(at, "font", "character format " + std::to_string(d[0]));
        }
    }

    // ---- Vector language ----
    void vectorEscape(std::size_t end)
    {
        // Only the return to PCL and a reset are understood here.
        const std::size_t start = pos_;
        // escape() reads the value itself, so ESC %0A leaves the vector language and ESC %0B stays
        // in it.
        if (pos_ + 1 < end && in_[pos_ + 1] == '%') {
            escape(end);
            return;
        }
        if (pos_ + 1 < end && in_[pos_ + 1] == 'E') {
            if (polygonOpen_)
                error(start, "polygon", "reset with the polygon buffer open");
            // escape() does not touch the polygon and vector flags on a reset, so they are cleared
            // here first.
            polygonOpen_ = false;
            vector_ = false;
            escape(end);
            return;
        }
        error(start, "mode", "PCL escape inside the vector language");
        // Falls back to PCL after the error, so what follows is read as PCL instead of being
        // reported again as vector data.
        vector_ = false;
        escape(end);
    }

    // Handles one separator or one command per call; pcl() calls again until the stretch or the
    // mode ends.
    void vectorCommand(std::size_t end)
    {
        const std::uint8_t c = in_[pos_];
        if (c == ';' || c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == ',') {
            ++pos_;
            return;
        }
        const auto letter = [](std::uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); };
        // A command is two letters in either case. Anything else costs one byte, so reading falls
        // back into step at the next letter pair.
        if (!letter(c) || pos_ + 1 >= end || !letter(in_[pos_ + 1])) {
            error(pos_, "vector", "byte " + std::to_string(c) + " where a mnemonic belongs");
            ++pos_;
            return;
        }
        const std::size_t start = pos_;
        std::string name{static_cast<char>(std::toupper(c)), static_cast<char>(std::toupper(in_[pos_ + 1]))};
        pos_ += 2;
        // A label runs to its terminator and not to ';', so it is read before the general
        // parameters and may hold semicolons, letters or ESC.
        if (name == "LB") {
            std::size_t i = pos_;
            while (i < end && in_[i] != labelTerminator_)
                ++i;
            if (i >= end) {
                error(start, "label", "label without its terminator");
                line("VEC LB " + hexBytes(in_.subspan(pos_, end - pos_)));
                pos_ = end;
                return;
            }
            line("VEC LB \"" +
                 std::string(in_.begin() + static_cast<long>(pos_), in_.begin() + static_cast<long>(i)) +
                 "\"");
            pos_ = i + 1;
            return;
        }
        if (name == "PE") {
            encoded(start, end);
            return;
        }
        // The first argument of these two is a character that may itself be a letter, which the
        // general loop would take for the next mnemonic.
        if (name == "DT" || name == "SM") {
            std::string arg;
            // A bare "DT;" leaves the terminator as it is.
            if (pos_ < end && in_[pos_] != ';') {
                if (name == "DT")
                    labelTerminator_ = in_[pos_];
                arg.push_back(static_cast<char>(in_[pos_++]));
            }
            while (pos_ < end && in_[pos_] != ';' && !letter(in_[pos_]) && in_[pos_] != ESC)
                arg.push_back(static_cast<char>(in_[pos_++]));
            line("VEC " + name + " " +
                 hexBytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(arg.data()),
                                                        arg.size())));
            return;
        }
        // Numeric parameters up to the next mnemonic, ";" or ESC.
        std::string params;
        int numbers = 0;
        bool inNumber = false;
        while (pos_ < end) {
            const std::uint8_t b = in_[pos_];
            if (letter(b) || b == ';' || b == ESC)
                break;
            const bool numeric = isDigit(b) || b == '.' || b == '-' || b == '+';
            if (numeric && !inNumber)
                ++numbers;
            inNumber = numeric && !(b == '-' && inNumber && false);
            if (b == ',' || b == ' ')
                inNumber = false;
            // A stray byte is reported and left out, and the command keeps its other parameters.
            if (!numeric && b != ',' && b != ' ' && b != '\r' && b != '\n' && b != '\t') {
                error(pos_, "vector", "byte " + std::to_string(b) + " in the parameters of " + name);
                ++pos_;
                continue;
            }
            params.push_back(static_cast<char>(b));
            ++pos_;
        }
        line("VEC " + name + (params.empty() ? "" : " " + params));
        if (name == "PU" || name == "PD" || name == "BZ") {
            const std::vector<double> n = parseNumbers(params);
            if (n.size() % 2)
                error(start, "vector", name + " with an odd count of coordinates");
            // Takes the numbers as absolute x and y and cuts them to whole units. A last number
            // without a partner is left out.
            for (std::size_t i = 0; i + 1 < n.size(); i += 2)
                penTo(static_cast<std::int64_t>(n[i]), static_cast<std::int64_t>(n[i + 1]), name != "PU");
        }
        // Fill type and screened vectors 22 name a user-defined pattern.
        if (name == "FT" || name == "SV") {
            const std::vector<double> n = parseNumbers(params);
            if (n.size() >= 2 && n[0] == 22 && !patterns_.count(static_cast<std::int64_t>(n[1])))
                error(start, "pattern",
                      name + " user-defined pattern " + std::to_string(static_cast<std::int64_t>(n[1])) +
                          " selected before its definition");
        }
        if (name == "BZ" || name == "BR") {
            // A curve takes three points of two numbers, so 12 numbers are two curves and 10 are
            // an error. No numbers at all pass.
            if (numbers % 6 != 0)
                error(start, "bezier",
                      name + " with " + std::to_string(numbers) +
                          " numbers: its points do not come in threes");
        } else if (name == "PM") {
            // PM without a value counts as PM0, which opens the polygon buffer. PM1 needs it open
            // and leaves it so; PM2 closes it.
            const std::string value = params.empty() ? "0" : params;
            if (value == "0") {
                if (polygonOpen_)
                    error(start, "polygon", "PM0 with the polygon buffer open");
                polygonOpen_ = true;
            } else if (value == "1") {
                if (!polygonOpen_)
                    error(start, "polygon", "PM1 outside polygon mode");
            } else if (value == "2") {
                if (!polygonOpen_)
                    error(start, "polygon", "PM2 outside polygon mode");
                polygonOpen_ = false;
            } else {
                error(start, "range", "PM " + value);
            }
        }
    }

    static std::vector<double> parseNumbers(const std::string& params)
    {
        std::vector<double> out;
        std::string token;
        for (std::size_t i = 0; i <= params.size(); ++i) {
            // The comma supplied after the last character closes the last number, so "10,20" gives
            // both. Empty tokens are passed over: "1,,2" gives two numbers.
            const char c = i < params.size() ? params[i] : ',';
            if (c == ',' || c == ' ') {
                if (!token.empty())
                    out.push_back(std::strtod(token.c_str(), nullptr));
                token.clear();
            } else {
                token.push_back(c);
            }
        }
        return out;
    }

    void penTo(std::int64_t x, std::int64_t y, bool down)
    {
        // The position is kept because encoded() adds relative moves to it.
        penX_ = x;
        penY_ = y;
        report_.vectorPoints.push_back({x, y, down});
    }

    void encoded(std::size_t start, std::size_t end)
    {
        // These hold for one coordinate pair only and are cleared once it is complete, so a move
        // is relative with the pen down unless a flag comes before it.
        bool absolute = false, penUp = false, haveX = false;
        std::int64_t pendingX = 0;
        // Takes x and y in two calls and moves the pen on the second: from (100, 200) the values 5
        // and -3 lead to (105, 197).
        const auto coordinate = [&](std::int64_t v, int fractionBits) {
            // Removes the fraction bits, rounding toward zero: with 2 bits, 10 becomes 2. Counts
            // outside 1 to 31 leave the value unscaled, which also keeps the shift in range.
            v = fractionBits > 0 && fractionBits < 32 ? v / (std::int64_t{1} << fractionBits) : v;
            if (!haveX) {
                pendingX = v;
                haveX = true;
                return;
            }
            haveX = false;
            if (absolute)
                penTo(pendingX, v, !penUp);
            else
                penTo(penX_ + pendingX, penY_ + v, !penUp);
            absolute = false;
            penUp = false;
        };
        std::string shown;
        int fractionBits = 0;
        bool sevenBit = false;
        std::uint64_t code = 0;
        int shift = 0;
        bool pending = false;
        while (pos_ < end) {
            const std::uint8_t b = in_[pos_];
            if (b == ';') {
                ++pos_;
                if (pending)
                    error(start, "encoded", "PE number cut short by ';'");
                if (haveX)
                    error(start, "encoded", "PE with an x coordinate and no y");
                line("VEC PE" + shown);
                return;
            }
            if (b == ESC)
                break;
            ++pos_;
            // The flags lie below 63, where the digits begin, so they cannot be mistaken for one.
            // They are accepted only between numbers.
            if (!pending && (b == '<' || b == '=' || b == '>' || b == ':' || b == '7')) {
                shown += std::string(" ") + static_cast<char>(b);
                if (b == '7')
                    sevenBit = true;
                if (b == '=')
                    absolute = true;
                if (b == '<')
                    penUp = true;
                if (b == '>' || b == ':') {
                    // The flag's value follows as an encoded number.
                    std::int64_t v = 0;
                    if (!encodedNumber(end, sevenBit, v)) {
                        error(start, "encoded", "flag without its value");
                        return;
                    }
                    // The fraction bits hold for the rest of this PE, while the value after ':' is
                    // only shown.
                    if (b == '>')
                        fractionBits = static_cast<int>(v);
                    shown += std::to_string(v);
                }
                continue;
            }
            // A number comes with its lowest digit first, and the range of a byte tells whether
            // more follow: six bits a digit, or five after the '7' flag.
            const bool continuation = sevenBit ? (b >= 63 && b <= 94) : (b >= 63 && b <= 126);
            const bool last = sevenBit ? (b >= 95 && b <= 126) : (b >= 191 && b <= 254);
            if (!continuation && !last) {
                error(pos_ - 1, "encoded", "byte " + std::to_string(b) + " inside PE");
                continue;
            }
            // Keeps the shift below the 64 bits of `code`; a longer shift would be undefined.
            if (shift > 60) {
                error(pos_ - 1, "encoded", "PE number too long");
                return;
            }
            if (continuation) {
                code |= static_cast<std::uint64_t>(b - 63) << shift;
                shift += sevenBit ? 5 : 6;
                pending = true;
            } else {
                code |= static_cast<std::uint64_t>(b - (sevenBit ? 95 : 191)) << shift;
                // The lowest bit is the sign and the rest the magnitude. Bytes 71 and 194 give 8 +
                // (3 << 6) = 200, which is 100; a code of 7 is -3.
                const std::int64_t v =
                    (code & 1) ? -static_cast<std::int64_t>(code >> 1) : static_cast<std::int64_t>(code >> 1);
                // Recorded before the fraction bits are taken off; the pen points get the scaled
                // value.
                report_.encodedValues.push_back(v);
                coordinate(v, fractionBits);
                shown += " " + std::to_string(v) + (fractionBits ? "/2^" + std::to_string(fractionBits) : "");
                code = 0;
                shift = 0;
                pending = false;
            }
        }
        // Reached at the end of the stretch or at an ESC, which is left for pcl() to read.
        error(start, "encoded", "PE without its ';'");
        line("VEC PE" + shown);
    }

    // Reads the number after a flag, coded like the coordinates but kept out of encodedValues. On
    // a bad byte, the end of the data or too many digits it returns false and leaves `value`
    // alone; the bytes it read stay consumed.
    bool encodedNumber(std::size_t end, bool sevenBit, std::int64_t& value)
    {
        std::uint64_t code = 0;
        int shift = 0;
        while (pos_ < end && shift <= 60) {
            const std::uint8_t b = in_[pos_++];
            const bool continuation = sevenBit ? (b >= 63 && b <= 94) : (b >= 63 && b <= 126);
            const bool last = sevenBit ? (b >= 95 && b <= 126) : (b >= 191 && b <= 254);
            if (continuation) {
                code |= static_cast<std::uint64_t>(b - 63) << shift;
                shift += sevenBit ? 5 : 6;
            } else if (last) {
                code |= static_cast<std::uint64_t>(b - (sevenBit ? 95 : 191)) << shift;
                value =
                    (code & 1) ? -static_cast<std::int64_t>(code >> 1) : static_cast<std::int64_t>(code >> 1);
                return true;
            } else {
                return false;
            }
        }
        return false;
    }

    void finish()
    {
        // Graded as at a form feed: an open polygon buffer is an error, an open raster only a
        // warning.
        if (polygonOpen_)
            error(in_.size(), "polygon", "the stream ends with the polygon buffer open");
        if (inRaster_)
            warning(in_.size(), "deviation", "the stream ends inside a raster graphic");
    }

    std::span<const std::uint8_t> in_;
    Options options_;
    Report report_;
    // The one cursor of the walk. The parsers advance it; the readers of command data get a span
    // and leave it alone.
    std::size_t pos_ = 0;
    bool vector_ = false;
    bool polygonOpen_ = false;
    std::int64_t penX_ = 0;
    std::int64_t penY_ = 0;
    std::uint8_t labelTerminator_ = 3;
    int copies_ = 1;
    bool inRaster_ = false;
    // In pixels; -1 until the stream sets a width, and until then rows are not measured.
    std::int32_t rasterWidth_ = -1;
    std::int32_t bitsPerPixel_ = 1;
    bool depthKnown_ = true;
    std::int64_t renderMode_ = 0;
    // Bits a pixel for each render mode that has been configured since the last reset.
    std::map<std::int64_t, std::int32_t> renderModes_;
    std::int64_t patternId_ = 0;
    std::set<std::int64_t> patterns_;
    int method_ = 0;
    // The last row stored, after padding: the base for delta rows and the source of duplicates.
    std::vector<std::uint8_t> seed_;
    std::int32_t fontId_ = -1;
    // Like fontId_, -1 until the stream sets one; character() then reports a character as having
    // no font to go into.
    std::int32_t characterCode_ = -1;
    struct Download {
        bool twoByte = false; ///< last code above 255
        // Codes sent so far; text in the font may use only these, unless 0xFFFF is among them.
        std::set<std::uint32_t> codes;
    };
    std::map<std::int32_t, Download> downloaded_;
    // `none` arises only when the selected soft font is deleted. Only `soft` has its text checked
    // against downloaded codes.
    enum class Selection { none, resident, soft };
    Selection selected_ = Selection::resident; // the printer's default font
    std::int32_t selectedId_ = -1;
    int textMethod_ = 0;
    // First byte of a two-byte code waiting for its second, or -1.
    int pendingLead_ = -1;
    // Bytes still owed by a bitmap character that was split over several blocks.
    std::size_t pieceLeft_ = 0;
};

// One line per finding, such as "error @12 [raster] message", where 12 is the byte offset.
std::string describe(const std::vector<Issue>& issues, const char* kind)
{
    std::ostringstream out;
    for (const Issue& i : issues)
        out << kind << " @" << i.offset << " [" << i.rule << "] " << i.message << "\n";
    return out.str();
}

} // namespace

std::string Report::summary() const
{
    // Errors come first and warnings after them, so the lines are not in stream order across the
    // two.
    return describe(errors, "error") + describe(warnings, "warning");
}

bool Report::hasError(const std::string& rule) const
{
    // The rule name must match exactly; a part of it finds nothing.
    return std::any_of(errors.begin(), errors.end(), [&](const Issue& i) { return i.rule == rule; });
}

bool Report::hasWarning(const std::string& rule) const
{
    return std::any_of(warnings.begin(), warnings.end(), [&](const Issue& i) { return i.rule == rule; });
}

Report checkPcl5e(std::span<const std::uint8_t> bytes, const Options& options)
{
    // A new Checker for each call, so no fonts, patterns or modes pass from one stream to another.
    return Checker(bytes, options).run();
}

std::string dumpPcl5e(std::span<const std::uint8_t> bytes)
{
    // A stream that opens with UEL is read as a framed job, any other as bare PCL, so a fragment
    // can be dumped too. The findings are dropped and only the dump is returned.
    const bool framed = bytes.size() >= uel.size() && std::equal(uel.begin(), uel.end(), bytes.begin());
    return checkPcl5e(bytes, framed ? Options{} : Options::bare()).dump;
}

::testing::AssertionResult passesPcl5eChecker(std::span<const std::uint8_t> bytes, const Options& options)
{
    const Report report = checkPcl5e(bytes, options);
    if (report.ok())
        return ::testing::AssertionSuccess();
    // The failure text lists the warnings along with the errors.
    return ::testing::AssertionFailure() << report.summary();
}

} // namespace drvtest::pcl5e
