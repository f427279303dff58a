// Reading a resource source. The text comes from a module file, so it is
// outside input: every number, text, count and the version block's size is
// bounded, and the first fault is reported with its line.
#include "ResourceSource.h"

#include "Desktop.h"
#include "RWByteOrder.h"
#include "WinText.h"
#include "winshim/version.h"

#include <algorithm>

#include <charconv>
#include <cstring>
#include <limits>
#include <optional>

namespace winshim::ui::detail {
namespace {

// One piece of a line as the statement parsers see it. For a quoted token `text` still holds the
// quotes and raw escapes, so it can't match a keyword or parse as a number; the usable content is
// in `unquoted`. `text` is a view into the source, so tokens must not outlive it.
struct Token {
    std::string_view text;
    bool quoted = false;
    std::string unquoted; // a quoted token's text with escapes applied
};

// What is wrong, without a position: `read` adds the line number when it turns the fault into a
// ResourceError.
struct Fault {
    std::string message;
};

// The tokens of one line; a `#` outside quotes ends it.
std::variant<std::vector<Token>, Fault> tokenize(std::string_view line)
{
    std::vector<Token> out;
    // Room for a usual line's tokens at its first, so a line grows its list
    // once; a blank or comment line allocates nothing.
    auto add = [&out](Token&& t) {
        if (out.capacity() == 0)
            out.reserve(8);
        out.push_back(std::move(t));
    };
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // A carriage return counts as blank, so a source with CRLF line ends reads the same as one
        // with LF.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#')
            break;
        if (c == '"') {
            Token t;
            t.quoted = true;
            std::size_t j = i + 1;
            bool closed = false;
            // Escapes are resolved while looking for the closing quote, so an escaped quote does
            // not end the text: "a\"b" is one token whose `unquoted` is a"b. A `#` in here is an
            // ordinary character.
            while (j < line.size()) {
                const char d = line[j];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // Checked before looking at the next character, which would otherwise be read past
                // the end of the line.
                if (d == '\\') {
                    if (j + 1 >= line.size())
                        return Fault{"a backslash ends the line"};
                    const char e = line[j + 1];
                    if (e == 'n')
                        t.unquoted += '\n';
                    else if (e == 't')
                        t.unquoted += '\t';
                    else if (e == '"' || e == '\\')
                        t.unquoted += e;
                    else
                        return Fault{std::string("unknown escape \\") + e};
                    // Steps over both characters of the escape, so that the second one is not
                    // taken for a closing quote or the start of another escape.
                    j += 2;
                    continue;
                }
                t.unquoted += d;
                ++j;
            }
            if (!closed)
                return Fault{"a text is not closed"};
            // The view runs from the opening quote through the closing one; scanning resumes right
            // after it, so no blank is needed before the next token.
            t.text = line.substr(i, j + 1 - i);
            add(std::move(t));
            i = j + 1;
            continue;
        }
        // A bare word ends at a blank, a quote or a `#`, so abc"def" gives two tokens, a word and
        // a text. A backslash has no meaning here. The word has at least one character, because
        // the cases above took everything that could stop it at once; the outer loop therefore
        // moves on.
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r' && line[j] != '"' &&
               line[j] != '#')
            ++j;
        Token t;
        t.text = line.substr(i, j - i);
        add(std::move(t));
        i = j;
    }
    return out;
}

// Parses a whole token as a decimal or 0x number and accepts it only within lo..hi, both ends
// included. Trailing characters fail the parse: "12a" gives nothing, and neither does a lone "-"
// or "0x".
std::optional<std::int64_t> number(std::string_view s, std::int64_t lo, std::int64_t hi)
{
    bool negative = false;
    if (!s.empty() && s[0] == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // Twelve digits are at most 48 bits even in hexadecimal, so the value fits 64 bits and the
    // negation below can't overflow. The limit counts leading zeros too, but not the sign or the
    // 0x prefix.
    if (s.empty() || s.size() > 12)
        return std::nullopt;
    std::int64_t v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (ec != std::errc() || p != s.data() + s.size())
        return std::nullopt;
    if (negative)
        v = -v;
    if (v < lo || v > hi)
        return std::nullopt;
    return v;
}

// Converts a quoted token and limits its length, counted in UTF-16 units after escapes. An empty
// text "" is accepted and gives an empty string; a caller that needs content checks for that
// itself.
std::optional<std::u16string> text(const Token& t)
{
    if (!t.quoted)
        return std::nullopt;
    std::u16string w = toUtf16(t.unquoted);
    if (w.size() > kMaxTextChars)
        return std::nullopt;
    return w;
}

// Maps a kind word to the control it creates and the style bits an item of that kind starts with.
// Options on the item's line are applied on top of these bits.
struct ItemKind {
    const char* name;
    Kind kind;
    DWORD style;
};

constexpr ItemKind kItemKinds[] = {
    {"pushbutton", Kind::Button, BS_PUSHBUTTON | WS_TABSTOP},
    {"defpushbutton", Kind::Button, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"checkbox", Kind::Button, BS_CHECKBOX | WS_TABSTOP},
    {"autocheckbox", Kind::Button, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"radiobutton", Kind::Button, BS_RADIOBUTTON},
    {"autoradiobutton", Kind::Button, BS_AUTORADIOBUTTON},
    {"auto3state", Kind::Button, BS_AUTO3STATE | WS_TABSTOP},
    {"groupbox", Kind::Button, BS_GROUPBOX},
    {"ownerdrawbutton", Kind::Button, BS_OWNERDRAW | WS_TABSTOP},
    {"static", Kind::Static, SS_LEFT},
    {"ownerdrawstatic", Kind::Static, SS_OWNERDRAW},
    {"edit", Kind::Edit, WS_TABSTOP},
    {"combobox", Kind::ComboBox, CBS_DROPDOWNLIST | WS_TABSTOP},
    {"listbox", Kind::ListBox, LBS_NOTIFY | WS_TABSTOP},
    {"scrollbar", Kind::ScrollBar, SBS_HORZ},
    {"updown", Kind::UpDown, 0},
    {"custom", Kind::Custom, 0},
};

// Exact, case-sensitive lookup; null means the word names no kind. The result points into the
// static table, so it stays valid.
const ItemKind* itemKind(std::string_view name)
{
    for (const auto& k : kItemKinds)
        if (name == k.name)
            return &k;
    return nullptr;
}

// Applies one unquoted word after an item's box. Some options are tied to a kind, and on another
// kind they fall through to the unknown-option fault: "multi" works for a listbox but not for an
// edit. The options may come in any order before the text.
std::optional<Fault> itemOption(ItemTemplate& item, Kind kind, std::string_view option)
{
    if (option == "hidden")
        item.hidden = true;
    else if (option == "disabled")
        item.disabled = true;
    else if (option == "group")
        item.style |= WS_GROUP;
    else if (option == "tabstop")
        item.style |= WS_TABSTOP;
    else if (option == "notify" && kind == Kind::Button)
        item.style |= BS_NOTIFY;
    else if (option == "notify" && kind == Kind::Static)
        item.style |= SS_NOTIFY;
    else if (option == "notify" && kind == Kind::ListBox)
        item.style |= LBS_NOTIFY;
    else if (option == "editable" && kind == Kind::ComboBox)
        item.style = (item.style & ~0x3u) | CBS_DROPDOWN;
    else if (option == "multi" && kind == Kind::ListBox)
        item.style |= LBS_MULTIPLESEL;
    else if (option == "vertical" && kind == Kind::ScrollBar)
        item.style |= SBS_VERT;
    else if (option == "horizontal" && kind == Kind::UpDown)
        item.style |= UDS_HORZ;
    else if (option.starts_with("class=") && kind == Kind::Custom) {
        const std::string_view name = option.substr(6);
        if (name.empty() || name.size() > 64)
            return Fault{"a class name must have 1 to 64 characters"};
        item.className = toUtf16(name);
    } else if (option.starts_with("style=")) {
        // The bits are added to those the item already has, so style= can set bits but not clear a
        // default of the kind. The upper bound keeps the cast to DWORD lossless.
        const auto v = number(option.substr(6), 0, 0xFFFFFFFFLL);
        if (!v)
            return Fault{"style= needs a number of 32 bits"};
        item.style |= static_cast<DWORD>(*v);
    } else
        return Fault{"unknown option '" + std::string(option) + "'"};
    return std::nullopt;
}

// ---- The version block ---------------------------------------------------------------

struct VersionSource {
    DWORD fileMS = 0, fileLS = 0, productMS = 0, productLS = 0;
    DWORD fileType = VFT_DLL;
    std::vector<DWORD> translations;                 // language | code page << 16
    std::vector<std::pair<std::u16string, std::vector<std::pair<std::u16string, std::u16string>>>> tables;
    std::size_t values = 0;
};

// A node of the version tree before it is written out. `valueLength` is kept apart from
// `value.size()` because its unit depends on the type: characters for text, bytes for binary data.
struct Node {
    std::u16string key;
    WORD type = 0; // 1: the value is text
    std::vector<BYTE> value;
    WORD valueLength = 0;
    std::vector<Node> children;
};

// Pads to a multiple of four counted from the start of the buffer. This agrees with the walk in
// `nodeAt`, which aligns offsets from the block's start, because the root is written at offset 0.
void pad4(std::vector<BYTE>& out)
{
    while (out.size() % 4)
        out.push_back(0);
}

// Writes a node and its children depth first: three header words, the key with its terminator,
// padding, the value, then each child. With the 15-character root key the header and key take 6 +
// 30 + 2 = 38 bytes, so the value starts at 40, and its 52 bytes put the first child at 92. On
// false, `out` holds an unfinished block and must be dropped.
bool emit(std::vector<BYTE>& out, const Node& node)
{
    pad4(out);
    const std::size_t start = out.size();
    // Reserves the header; its length word is known only once the children have been written.
    out.resize(start + 6);
    for (char16_t c : node.key)
        rwbytes::appendLe16(out, c);
    out.push_back(0);
    out.push_back(0);
    pad4(out);
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const Node& child : node.children)
        if (!emit(out, child))
            return false;
    // Padding placed ahead of a child counts towards the parent's length, but not towards the
    // child's own, because `start` is taken after padding.
    const std::size_t length = out.size() - start;
    // The length field is 16 bits wide, so a larger node can't be described. The limits on single
    // texts don't prevent this: 40 values of 1024 characters already take over 80,000 bytes.
    if (length > 0xFFFF)
        return false;
    rwbytes::putLe16(out, start, static_cast<std::uint32_t>(length));
    rwbytes::putLe16(out, start + 2, node.valueLength);
    rwbytes::putLe16(out, start + 4, node.type);
    return true;
}

// Makes a text entry whose length counts UTF-16 units including the terminator: "1.0" is stored in
// 8 bytes with a `valueLength` of 4. Values come through `text`, so the count fits a WORD.
Node textNode(std::u16string key, const std::u16string& value)
{
    Node n;
    n.key = std::move(key);
    n.type = 1;
    for (char16_t c : value)
        rwbytes::appendLe16(n.value, c);
    n.value.push_back(0);
    n.value.push_back(0);
    n.valueLength = static_cast<WORD>(value.size() + 1);
    return n;
}

// Builds the tree and serializes it. The root always carries the fixed information, so even a
// version block with no lines gives a non-empty result; the string and translation branches are
// added only when something was declared for them. Nothing is returned when the block would be too
// long.
std::optional<std::vector<BYTE>> buildVersion(const VersionSource& v)
{
    Node root;
    root.key = u"VS_VERSION_INFO";
    for (DWORD d : {VS_FFI_SIGNATURE, 0x00010000u, v.fileMS, v.fileLS, v.productMS, v.productLS, 0x3Fu, 0u,
                    VOS_NT_WINDOWS32, v.fileType, 0u, 0u, 0u})
        rwbytes::appendLe32(root.value, d);
    // Thirteen DWORDs of four bytes each; this must follow any change to the list above.
    root.valueLength = 52;
    if (!v.tables.empty()) {
        Node strings;
        strings.key = u"StringFileInfo";
        strings.type = 1;
        for (const auto& [key, values] : v.tables) {
            Node table;
            table.key = key;
            table.type = 1;
            for (const auto& [name, value] : values)
                table.children.push_back(textNode(name, value));
            strings.children.push_back(std::move(table));
        }
        root.children.push_back(std::move(strings));
    }
    if (!v.translations.empty()) {
        Node vars;
        vars.key = u"VarFileInfo";
        vars.type = 1;
        Node translation;
        translation.key = u"Translation";
        // Little-endian order puts the language word first in memory: 0x04B00409 is stored as 09
        // 04 B0 04.
        for (DWORD t : v.translations)
            rwbytes::appendLe32(translation.value, t);
        // This value is binary, so its length is in bytes and the node's type stays 0. With at
        // most 64 translations it is 256 at the most.
        translation.valueLength = static_cast<WORD>(translation.value.size());
        vars.children.push_back(std::move(translation));
        root.children.push_back(std::move(vars));
    }
    std::vector<BYTE> out;
    if (!emit(out, root))
        return std::nullopt;
    return out;
}

std::optional<std::pair<DWORD, DWORD>> versionNumber(std::string_view s)
{
    DWORD parts[4];
    for (int i = 0; i < 4; ++i) {
        // The first three parts need a dot after them, while the last takes all that remains.
        // "1.2.3" thus fails for want of a dot, and "1.2.3.4.5" fails because "4.5" is not a
        // number.
        const std::size_t dot = i < 3 ? s.find('.') : s.size();
        if (dot == std::string_view::npos)
            return std::nullopt;
        const auto v = number(s.substr(0, dot), 0, 0xFFFF);
        if (!v)
            return std::nullopt;
        parts[i] = static_cast<DWORD>(*v);
        // Skips the part and its dot. The last part has no dot, so the step is cut to what is
        // left.
        s.remove_prefix(std::min(s.size(), dot + 1));
    }
    return std::pair{parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]};
}

// Reads one to four hexadecimal digits, with or without 0x, so "0409" is 0x0409 and not decimal
// 409. A sign is refused.
std::optional<DWORD> hexWord(std::string_view s)
{
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        s.remove_prefix(2);
    if (s.empty() || s.size() > 4)
        return std::nullopt;
    DWORD v = 0;
    for (char c : s) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        v = v * 16 + static_cast<DWORD>(d);
    }
    return v;
}

// ---- The reader ----------------------------------------------------------------------

class Reader {
public:
    std::variant<ResourceSet, ResourceError> read(std::string_view source)
    {
        if (source.size() > kMaxSourceBytes)
            return ResourceError{0, "the source is larger than 1 MiB"};
        if (source.find('\0') != std::string_view::npos)
            return ResourceError{0, "the source holds a NUL byte"};
        const auto lines = splitLines(source);
        for (std::size_t n = 0; n < lines.size(); ++n) {
            if (auto fault = line(lines[n]))
                return ResourceError{n + 1, fault->message};
        }
        // The end of the source closes the last block too. Without this a version block at the end
        // would never be built. Its fault is reported at the last line.
        if (auto fault = close())
            return ResourceError{lines.size(), fault->message};
        return std::move(set_);
    }

private:
    enum class Block { None, Dialog, Version };

    // Handles one line. Indentation decides whether it belongs to the open block or starts a new
    // statement.
    std::optional<Fault> line(std::string_view text)
    {
        if (text.size() > kMaxLineBytes)
            return Fault{"the line is longer than 4096 bytes"};
        auto tokenized = tokenize(text);
        if (auto* f = std::get_if<Fault>(&tokenized))
            return *f;
        const auto& tokens = std::get<std::vector<Token>>(tokenized);
        // Blank and comment lines return before indentation is looked at, so an unindented comment
        // between items does not close the dialog. It also means `text[0]` below exists.
        if (tokens.empty())
            return std::nullopt;
        const bool indented = text[0] == ' ' || text[0] == '\t';
        if (indented) {
            if (block_ == Block::Dialog)
                return item(tokens);
            if (block_ == Block::Version)
                return versionLine(tokens);
            return Fault{"an indented line outside a dialog or version block"};
        }
        // An unindented statement ends the block before it. A version block that turns out too
        // large is therefore reported at the line of the next statement.
        if (auto fault = close())
            return fault;
        if (tokens[0].quoted)
            return Fault{"a statement starts with a word"};
        const std::string_view word = tokens[0].text;
        if (word == "dialog")
            return dialog(tokens);
        if (word == "cursor")
            return cursor(tokens);
        if (word == "version") {
            if (tokens.size() != 1)
                return Fault{"version takes nothing on its line"};
            if (!set_.version.empty() || versionOpen_)
                return Fault{"a second version block"};
            block_ = Block::Version;
            // Stays set after the block closes, so a second version statement is refused wherever
            // it comes.
            versionOpen_ = true;
            version_ = VersionSource{};
            return std::nullopt;
        }
        return Fault{"unknown statement '" + std::string(word) + "'"};
    }

    // Ends the open block. A dialog was filled in place and needs no work, while a version block
    // is serialized here. Calling it with no block open does nothing.
    std::optional<Fault> close()
    {
        if (block_ == Block::Version) {
            auto bytes = buildVersion(version_);
            if (!bytes)
                return Fault{"the version block is larger than 65535 bytes"};
            set_.version = std::move(*bytes);
        }
        block_ = Block::None;
        return std::nullopt;
    }

    std::optional<Fault> dialog(const std::vector<Token>& t)
    {
        if (t.size() < 4 || t.size() > 5)
            return Fault{"dialog <id> <width> <height> [\"caption\"]"};
        // The ranges make the casts below lossless. The token count was checked first, so these
        // indexes exist.
        const auto id = number(t[1].text, 1, 0xFFFF);
        const auto w = number(t[2].text, 0, 0x7FFF);
        const auto h = number(t[3].text, 0, 0x7FFF);
        if (t[1].quoted || !id)
            return Fault{"a dialog id is a number from 1 to 65535"};
        if (t[2].quoted || t[3].quoted || !w || !h)
            return Fault{"a dialog size is two numbers from 0 to 32767"};
        if (set_.dialogs.count(static_cast<WORD>(*id)))
            return Fault{"dialog " + std::to_string(*id) + " is declared twice"};
        if (set_.dialogs.size() >= kMaxDialogs)
            return Fault{"more than 1024 dialogs"};
        DialogTemplate d;
        d.id = static_cast<WORD>(*id);
        d.units = SIZE{static_cast<LONG>(*w), static_cast<LONG>(*h)};
        if (t.size() == 5) {
            auto caption = text(t[4]);
            if (!caption)
                return Fault{"a caption is a quoted text of at most 1024 characters"};
            d.caption = std::move(*caption);
        }
        // A map does not move its elements when others are added, so the pointer stays good while
        // items are appended to this dialog.
        current_ = &set_.dialogs.emplace(d.id, std::move(d)).first->second;
        block_ = Block::Dialog;
        return std::nullopt;
    }

    // Adds a control to the open dialog. It is only reached while `block_` is Dialog, which means
    // `dialog` has set `current_`. The item is appended last, once every check has passed.
    std::optional<Fault> item(const std::vector<Token>& t)
    {
        if (t.size() < 6 || t[0].quoted)
            return Fault{"<kind> <id> <x> <y> <width> <height> [options] [\"text\"]"};
        const ItemKind* kind = itemKind(t[0].text);
        if (!kind)
            return Fault{"unknown item kind '" + std::string(t[0].text) + "'"};
        if (current_->items.size() >= kMaxItems)
            return Fault{"more than 512 items in a dialog"};
        const auto id = number(t[1].text, -1, 0xFFFF);
        if (t[1].quoted || !id)
            return Fault{"an item id is a number from -1 to 65535"};
        std::optional<std::int64_t> box[4];
        for (int i = 0; i < 4; ++i) {
            // Positions may be negative, sizes may not.
            box[i] = t[2 + i].quoted ? std::nullopt
                                     : number(t[2 + i].text, i < 2 ? -0x8000 : 0, 0x7FFF);
            if (!box[i])
                return Fault{i < 2 ? "an item position is a number from -32768 to 32767"
                                   : "an item size is a number from 0 to 32767"};
        }
        ItemTemplate item;
        item.kind = toUtf16(t[0].text);
        item.kindCode = kind->kind;
        item.id = static_cast<INT>(*id);
        item.style = kind->style;
        // The source gives a position and a size, but the template stores edges: x 10 with width
        // 50 becomes left 10, right 60. The largest edge is 32767 + 32767 = 65534, which fits a
        // LONG.
        item.units = RECT{static_cast<LONG>(*box[0]), static_cast<LONG>(*box[1]),
                          static_cast<LONG>(*box[0] + *box[2]), static_cast<LONG>(*box[1] + *box[3])};
        for (std::size_t i = 6; i < t.size(); ++i) {
            if (t[i].quoted) {
                if (i + 1 != t.size())
                    return Fault{"an item's text comes last"};
                auto caption = text(t[i]);
                if (!caption)
                    return Fault{"an item text is a quoted text of at most 1024 characters"};
                item.text = std::move(*caption);
                continue;
            }
            if (auto fault = itemOption(item, kind->kind, t[i].text))
                return fault;
        }
        // Checked after all options, because class= may stand anywhere among them.
        if (kind->kind == Kind::Custom && item.className.empty())
            return Fault{"a custom item needs class=<name>"};
        current_->items.push_back(std::move(item));
        return std::nullopt;
    }

    std::optional<Fault> cursor(const std::vector<Token>& t)
    {
        if (t.size() < 2 || t.size() > 3)
            return Fault{"cursor <id> [\"name\"]"};
        const auto id = t[1].quoted ? std::nullopt : number(t[1].text, 1, 0xFFFF);
        if (!id)
            return Fault{"a cursor id is a number from 1 to 65535"};
        if (set_.cursors.count(static_cast<WORD>(*id)))
            return Fault{"cursor " + std::to_string(*id) + " is declared twice"};
        if (set_.cursors.size() >= kMaxCursors)
            return Fault{"more than 256 cursors"};
        std::u16string name;
        if (t.size() == 3) {
            auto n = text(t[2]);
            if (!n)
                return Fault{"a cursor name is a quoted text"};
            name = std::move(*n);
        }
        set_.cursors.emplace(static_cast<WORD>(*id), std::move(name));
        return std::nullopt;
    }

    // Handles one indented line of a version block. A repeated fileversion, productversion or
    // filetype replaces the earlier one, while translation and value lines add up. A quoted first
    // token becomes an empty word and ends in the unknown-line fault.
    std::optional<Fault> versionLine(const std::vector<Token>& t)
    {
        const std::string_view word = t[0].quoted ? std::string_view{} : t[0].text;
        if (word == "fileversion" || word == "productversion") {
            const auto v = t.size() == 2 && !t[1].quoted ? versionNumber(t[1].text) : std::nullopt;
            if (!v)
                return Fault{std::string(word) + " <a>.<b>.<c>.<d>, each from 0 to 65535"};
            (word == "fileversion" ? version_.fileMS : version_.productMS) = v->first;
            (word == "fileversion" ? version_.fileLS : version_.productLS) = v->second;
            return std::nullopt;
        }
        if (word == "filetype") {
            const std::string_view kind = t.size() == 2 ? t[1].text : std::string_view{};
            if (kind == "app")
                version_.fileType = VFT_APP;
            else if (kind == "dll")
                version_.fileType = VFT_DLL;
            else if (kind == "drv")
                version_.fileType = VFT_DRV;
            else
                return Fault{"filetype app|dll|drv"};
            return std::nullopt;
        }
        if (word == "translation") {
            const auto language = t.size() == 3 ? hexWord(t[1].text) : std::nullopt;
            const auto codePage = t.size() == 3 ? hexWord(t[2].text) : std::nullopt;
            if (!language || !codePage)
                return Fault{"translation <language> <code page>, hexadecimal words"};
            if (version_.translations.size() >= kMaxTranslations)
                return Fault{"more than 64 translations"};
            // The shift binds tighter than the or: 0409 and 04B0 give 0x04B00409.
            version_.translations.push_back(*language | *codePage << 16);
            return std::nullopt;
        }
        if (word == "value") {
            if (t.size() != 4 || t[1].quoted || t[1].text.size() != 8 || !hexWord(t[1].text.substr(0, 4)) ||
                !hexWord(t[1].text.substr(4)))
                return Fault{"value <language><code page> \"name\" \"text\""};
            auto name = text(t[2]);
            auto value = text(t[3]);
            if (!name || name->empty() || !value)
                return Fault{"value <language><code page> \"name\" \"text\""};
            if (version_.values >= kMaxValues)
                return Fault{"more than 256 version values"};
            std::u16string key;
            // Upper-cases the digits, so that 040904b0 and 040904B0 name the same table.
            for (char c : t[1].text)
                key += static_cast<char16_t>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
            auto table = std::find_if(version_.tables.begin(), version_.tables.end(),
                                      [&](const auto& tb) { return tb.first == key; });
            // Tables keep the order in which they first appear. Names inside a table are not
            // checked for repeats, and a later query finds the first of them.
            if (table == version_.tables.end())
                table = version_.tables.insert(version_.tables.end(), {key, {}});
            table->second.emplace_back(std::move(*name), std::move(*value));
            ++version_.values;
            return std::nullopt;
        }
        return Fault{"unknown version line"};
    }

    ResourceSet set_;
    Block block_ = Block::None;
    DialogTemplate* current_ = nullptr;
    VersionSource version_;
    bool versionOpen_ = false;
};

// ---- Walking a version block ---------------------------------------------------------

struct NodeView {
    std::size_t start = 0;
    std::size_t end = 0;
    std::u16string key;
    WORD type = 0;
    WORD valueLength = 0;
    std::size_t value = 0;      // offset of the value
    std::size_t valueBytes = 0;
    std::size_t children = 0;   // offset of the first child
};

std::size_t align4(std::size_t v)
{
    return (v + 3) & ~std::size_t{3};
}

// Decodes the node at `at`, which must lie wholly before `limit`, the end of its parent or of the
// block. The key is copied, while the value is only located.
std::optional<NodeView> nodeAt(const BYTE* b, std::size_t at, std::size_t limit)
{
    // The order matters: the subtraction is unsigned and would wrap if `at` were past the limit.
    if (at > limit || limit - at < 6)
        return std::nullopt;
    NodeView n;
    n.start = at;
    const std::size_t length = rwbytes::loadLe16(b + at);
    // A length under six could not hold the header, and zero would keep a walk over siblings in
    // place.
    if (length < 6 || length > limit - at)
        return std::nullopt;
    n.end = at + length;
    n.valueLength = rwbytes::loadLe16(b + at + 2);
    n.type = rwbytes::loadLe16(b + at + 4);
    std::size_t p = at + 6;
    for (;;) {
        if (p + 2 > n.end)
            return std::nullopt;
        const WORD c = rwbytes::loadLe16(b + p);
        p += 2;
        if (c == 0)
            break;
        n.key += static_cast<char16_t>(c);
    }
    // Padding after the key may reach past a node that ends there. Cutting it to the end keeps the
    // subtraction below from wrapping.
    n.value = std::min(align4(p), n.end);
    // A text length counts characters: 4 with type 1 means 8 bytes.
    n.valueBytes = n.type == 1 ? std::size_t{n.valueLength} * 2 : n.valueLength;
    if (n.valueBytes > n.end - n.value)
        return std::nullopt;
    n.children = align4(n.value + n.valueBytes);
    return n;
}

} // namespace

std::variant<ResourceSet, ResourceError> parseResourceSource(std::string_view source)
{
    return Reader().read(source);
}

// Follows the path one key at a time from the root, ignoring case. Leading, doubled and trailing
// backslashes are skipped, so "\" and an empty path both give the root's value. The result points
// into `block`, and its length is the stored one, in characters for text. On false the outputs are
// left alone.
bool queryVersionValue(const BYTE* block, std::size_t size, std::u16string_view path, const BYTE** value,
                       UINT* length)
{
    if (!block || size < 6)
        return false;
    auto node = nodeAt(block, 0, size);
    if (!node)
        return false;
    while (!path.empty()) {
        while (!path.empty() && path.front() == u'\\')
            path.remove_prefix(1);
        if (path.empty())
            break;
        // With no further backslash `find` returns npos, and the minimum turns that into the rest
        // of the path.
        const std::size_t cut = std::min(path.find(u'\\'), path.size());
        const std::u16string_view part = path.substr(0, cut);
        path.remove_prefix(cut);
        std::optional<NodeView> found;
        // Fewer than six bytes left can't hold a node, so they end the search as padding. A
        // malformed child met before the match fails the whole query instead of being skipped.
        for (std::size_t at = node->children; at + 6 <= node->end;) {
            auto child = nodeAt(block, at, node->end);
            if (!child)
                return false;
            if (equalNoCase(child->key, part)) {
                found = child;
                break;
            }
            at = align4(child->end);
        }
        if (!found)
            return false;
        node = found;
    }
    *value = block + node->value;
    *length = node->valueLength;
    return true;
}

} // namespace winshim::ui::detail
