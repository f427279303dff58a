/*
 * Turns script text into a tree of acts, or into one refusal with its line number. The text is cut
 * into lines; a cursor over one line hands out words, numbers and quoted texts, and a table maps
 * the first word to the act's kind and to the function that reads the rest. Dialog blocks are
 * tracked on a stack of pointers to act lists, so an act lands in the innermost open block. The
 * first fault ends the reading and drops the acts gathered so far.
 */
#include "SheetScript.h"

#include <charconv>
#include <optional>

namespace uisheet {
namespace {

using Kind = Act::Kind;

// A cursor over one line. It holds a view, and word() returns views too, so the script text must
// outlive both. Reads move forward only; looking ahead takes a second Reader.
class Reader {
public:
    explicit Reader(std::string_view line) : line_(line) {}

    void skipBlanks()
    {
        while (at_ < line_.size() && (line_[at_] == ' ' || line_[at_] == '\t'))
            ++at_;
    }
    bool atEnd()
    {
        skipBlanks();
        return at_ >= line_.size() || line_[at_] == '#';
    }
    // Ends at a blank, a '#' or the line's end, so "click 12#note" yields 12 as its second word.
    // At the end of the line the result is empty, which callers treat as a missing word.
    std::string_view word()
    {
        skipBlanks();
        const std::size_t start = at_;
        while (at_ < line_.size() && line_[at_] != ' ' && line_[at_] != '\t' && line_[at_] != '#')
            ++at_;
        return line_.substr(start, at_ - start);
    }
    std::optional<std::int32_t> number(std::int32_t low, std::int32_t high)
    {
        const std::string_view w = word();
        std::int32_t value = 0;
        const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
        // The whole word must be digits with an optional minus: "12a" stops short of the end, "+5"
        // does not parse, and a value too large for 32 bits sets ec. An absent word is refused the
        // same way.
        if (w.empty() || ec != std::errc() || end != w.data() + w.size() || value < low || value > high)
            return std::nullopt;
        return value;
    }
    /// A double-quoted text (\" and \\ escaped), UTF-8 decoded.
    bool text(std::u16string& out, std::string& error)
    {
        skipBlanks();
        if (at_ >= line_.size() || line_[at_] != '"') {
            error = "a quoted text is expected";
            return false;
        }
        std::string bytes;
        // Works on bytes, before UTF-8 is decoded; a '#' or a blank inside the quotes is plain
        // text here. The increment first steps over the opening quote.
        for (++at_;; ++at_) {
            if (at_ >= line_.size()) {
                error = "the text has no closing quote";
                return false;
            }
            char c = line_[at_];
            if (c == '"') {
                ++at_;
                break;
            }
            if (c == '\\') {
                // Steps onto the escaped character, so a \" does not close the text. A backslash
                // that ends the line is reported as a bad escape, not as a missing quote.
                if (++at_ >= line_.size() || (line_[at_] != '"' && line_[at_] != '\\')) {
                    error = "only \\\" and \\\\ are escapes";
                    return false;
                }
                c = line_[at_];
            }
            bytes.push_back(c);
        }
        if (!decode(bytes, out)) {
            error = "the text is not UTF-8";
            return false;
        }
        // Counts UTF-16 units: a character beyond U+FFFF takes two of the allowed number.
        if (out.size() > maxTextLength) {
            error = "the text is longer than " + std::to_string(maxTextLength) + " characters";
            return false;
        }
        return true;
    }

private:
    // Strict UTF-8 to UTF-16. A stray continuation byte, a sequence cut short, an overlong form, a
    // surrogate or a code above U+10FFFF fails the whole text; out may then hold the part decoded
    // before it.
    static bool decode(const std::string& bytes, std::u16string& out)
    {
        out.clear();
        for (std::size_t i = 0; i < bytes.size();) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            std::uint32_t code = 0;
            std::size_t length = 0;
            if (b < 0x80) {
                code = b, length = 1;
            } else if ((b & 0xE0) == 0xC0) {
                code = b & 0x1F, length = 2;
            } else if ((b & 0xF0) == 0xE0) {
                code = b & 0x0F, length = 3;
            } else if ((b & 0xF8) == 0xF0) {
                code = b & 0x07, length = 4;
            } else {
                return false;
            }
            if (i + length > bytes.size())
                return false;
            for (std::size_t k = 1; k < length; ++k) {
                const auto c = static_cast<unsigned char>(bytes[i + k]);
                if ((c & 0xC0) != 0x80)
                    return false;
                code = code << 6 | (c & 0x3F);
            }
            // Smallest code that needs each length, indexed by length. C0 80 decodes to 0 with
            // length 2, below 0x80, and is refused; so no NUL gets into a text this way.
            static constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
            if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return false;
            // Surrogate pair: U+1F600 less 0x10000 is 0xF600, whose top bits 0x3D give D83D and
            // low ten bits 0x200 give DE00.
            if (code >= 0x10000) {
                out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
                out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
            } else {
                out.push_back(static_cast<char16_t>(code));
            }
            i += length;
        }
        return true;
    }

    std::string_view line_;
    std::size_t at_ = 0;
};

constexpr std::int32_t maxId = 0xFFFF;

struct Word {
    const char* name;
    Kind kind;
    /// The words after the name into the act; false with the error set
    /// when refused. None: the name alone.
    bool (*read)(Reader& r, Act& act, std::string& error);
};

// One reader per act: the words after the act's name into `act`; false
// with `error` set when refused.
bool readId(Reader& r, Act& act, std::string& error, const char* what)
{
    // Zero is refused along with a missing word. The message spells out the upper limit, so it
    // must change together with maxId.
    const auto value = r.number(1, maxId);
    if (!value) {
        error = std::string(what) + " must be a number from 1 to 65535";
        return false;
    }
    act.id = *value;
    return true;
}

bool readTemplate(Reader& r, Act& act, std::string& error)
{
    return readId(r, act, error, "the template id");
}

bool readControl(Reader& r, Act& act, std::string& error)
{
    return readId(r, act, error, "the control id");
}

bool readSelect(Reader& r, Act& act, std::string& error)
{
    if (!readControl(r, act, error))
        return false;
    const auto value = r.number(0, 32767);
    if (!value) {
        error = "the index must be a number from 0 to 32767";
        return false;
    }
    act.number = *value;
    return true;
}

bool readSpin(Reader& r, Act& act, std::string& error)
{
    if (!readControl(r, act, error))
        return false;
    // Zero steps are accepted. A positive delta is written without a sign, since number() takes no
    // '+'.
    const auto value = r.number(-maxSpinSteps, maxSpinSteps);
    if (!value) {
        error = "the delta must be a number from -" + std::to_string(maxSpinSteps) + " to " +
                std::to_string(maxSpinSteps);
        return false;
    }
    act.number = *value;
    return true;
}

bool readControlText(Reader& r, Act& act, std::string& error)
{
    // The id's error stands when the id fails, as the text is then not read. An empty text "" is
    // accepted here, unlike a file's path.
    return readControl(r, act, error) && r.text(act.text, error);
}

bool readFile(Reader& r, Act& act, std::string& error)
{
    if (!r.text(act.text, error))
        return false;
    if (act.text.empty()) {
        error = "the path is empty";
        return false;
    }
    return true;
}

bool readAnswer(Reader& r, Act& act, std::string& error)
{
    const std::string_view a = r.word();
    constexpr std::pair<const char*, std::int32_t> answers[] = {{"ok", 1}, {"cancel", 2}, {"yes", 6}, {"no", 7}};
    for (const auto& [word, value] : answers)
        if (a == word)
            act.number = value;
    // Zero is the act's initial number and stands for no match, so no entry of the table may have
    // the value 0.
    if (act.number == 0) {
        error = "the answer must be ok, cancel, yes or no";
        return false;
    }
    return true;
}

// Every act: its name in a script, its kind and its reader.
constexpr Word kWords[] = {
    {"page", Kind::page, readTemplate},       {"click", Kind::click, readControl},
    {"check", Kind::check, readControl},      {"uncheck", Kind::uncheck, readControl},
    {"select", Kind::select, readSelect},     {"choose", Kind::choose, readControlText},
    {"type", Kind::type, readControlText},    {"leave", Kind::leave, readControl},
    {"spin", Kind::spin, readSpin},           {"answer", Kind::answer, readAnswer},
    {"file", Kind::file, readFile},           {"dialog", Kind::dialog, readTemplate},
    {"ok", Kind::ok, nullptr},                {"cancel", Kind::cancel, nullptr},
};

/// One line's act; false with `error` set when refused.
bool readAct(Reader& r, Act& act, std::string& error)
{
    const std::string_view name = r.word();
    const Word* found = nullptr;
    for (const Word& w : kWords)
        if (name == w.name)
            found = &w;
    if (!found) {
        error = "unknown act \"" + std::string(name.substr(0, 40)) + "\"";
        return false;
    }
    act.kind = found->kind;
    if (found->read && !found->read(r, act, error))
        return false;
    // Checked here for all acts, so the readers need not look past their own words. It also
    // refuses arguments after an act without a reader, such as "ok 5".
    if (!r.atEnd()) {
        error = "unexpected text after the act";
        return false;
    }
    return true;
}

} // namespace

const char* actName(Act::Kind kind)
{
    for (const Word& w : kWords)
        if (w.kind == kind)
            return w.name;
    return "?";
}

Script readScript(std::string_view text)
{
    Script script;
    const auto refuse = [&script](std::uint32_t line, const std::string& why) {
        script.acts.clear();
        script.error = {line, why};
        return script;
    };
    if (text.size() > maxBytes)
        return refuse(0, "the script is larger than " + std::to_string(maxBytes) + " bytes");
    // The open blocks, outermost first: where their acts go.
    std::vector<std::vector<Act>*> blocks{&script.acts};
    std::vector<std::uint32_t> blockLines;
    std::size_t count = 0;
    bool closed = false;
    std::uint32_t line = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view content = text.substr(at, end - at);
        at = end + 1;
        ++line;
        if (!content.empty() && content.back() == '\r')
            content.remove_suffix(1);
        // Length and NUL are checked before comments are skipped, so they bind comment lines as
        // well. The length is in bytes, without the line break.
        if (content.size() > maxLineLength)
            return refuse(line, "the line is longer than " + std::to_string(maxLineLength) + " characters");
        if (content.find('\0') != std::string_view::npos)
            return refuse(line, "the line holds a NUL byte");
        Reader r(content);
        // Comes before the check of closed, so blank and comment lines may still follow the
        // closing ok or cancel.
        if (r.atEnd())
            continue;
        if (closed)
            return refuse(line, "nothing may follow the sheet's ok or cancel");
        // A separate reader looks at the first word, leaving r at the line's start for readAct.
        // "end" is no act: it has no row in kWords and does not count towards maxActs.
        if (Reader probe(content); probe.word() == "end") {
            if (!probe.atEnd())
                return refuse(line, "unexpected text after the act");
            if (blocks.size() == 1)
                return refuse(line, "end without a dialog block");
            blocks.pop_back();
            blockLines.pop_back();
            continue;
        }
        Act act;
        act.line = line;
        std::string error;
        if (!readAct(r, act, error))
            return refuse(line, error);
        if (++count > maxActs)
            return refuse(line, "more than " + std::to_string(maxActs) + " acts");
        const bool inDialog = blocks.size() > 1;
        if (inDialog && act.kind == Act::Kind::page)
            return refuse(line, "page is an act of the sheet, not of a dialog");
        std::vector<Act>& into = *blocks.back();
        into.push_back(std::move(act));
        // act has been moved from by now, so its kind is read from the stored copy.
        if (into.back().kind == Act::Kind::dialog) {
            // blocks also counts the top level: with eight dialogs open its size is 9, above
            // maxDepth, and a ninth is refused.
            if (blocks.size() > maxDepth)
                return refuse(line, "dialog blocks nest deeper than " + std::to_string(maxDepth));
            blocks.push_back(&into.back().acts);
            // An ok or cancel inside a block does not close the sheet, and more acts may follow it
            // there.
            blockLines.push_back(line);
        } else if (!inDialog && (into.back().kind == Act::Kind::ok || into.back().kind == Act::Kind::cancel)) {
            closed = true;
        }
    }
    if (!blockLines.empty())
        return refuse(blockLines.back(), "the dialog block has no end");
    if (!closed)
        return refuse(line, "the script does not close the sheet with ok or cancel");
    return script;
}

} // namespace uisheet
