#pragma once
// The script uisheet plays on a property sheet: one act of the user a line,
// '#' to the line's end a comment, blank lines ignored.
//
//     page <template id>          show that page (the first page is shown at the start)
//     click <id>                  a button, check box or radio button
//     check <id> / uncheck <id>   a check box, clicked only when it is not so already
//     select <id> <index>         a combo or list box entry by position (0 first)
//     choose <id> "<text>"        a combo or list box entry by its exact text
//     type <id> "<text>"          text typed over an edit or an editable combo box
//     leave <id>                  the focus leaves the item (an edit takes what was typed)
//     spin <id> <delta>           an up-down arrow pressed |delta| times (held),
//                                 up for a positive delta
//     file "<path>"               the file the next file chooser is answered with
//     answer ok|cancel|yes|no     the answer of the next message box
//     dialog <template id>        the acts up to the matching `end` run in the
//     ...                         next modal dialog of that template (given
//     end                         before the act that opens it; nests)
//     ok | cancel                 closes the sheet (the last line), or inside
//                                 a dialog block clicks its OK or Cancel
//
// A script is outside input: bounded (maxBytes, maxLineLength, maxActs,
// maxDepth, maxTextLength), and the first fault is refused with its line.

#include "Refusal.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace uisheet {

struct Act {
    enum class Kind : std::uint8_t {
        page, click, check, uncheck, select, choose, type, leave, spin, answer, file, dialog, ok, cancel
    };
    Kind kind = Kind::click;
    std::uint32_t line = 0;
    std::int32_t id = 0;     ///< control or template id
    std::int32_t number = 0; ///< select: index; spin: delta; answer: the message-box answer
    std::u16string text;     ///< choose, type; file: the path
    std::vector<Act> acts;   ///< dialog: the block's acts
};

struct Script {
    std::vector<Act> acts; ///< top level; the last one is ok or cancel
    toolrun::Refusal error; ///< the refused line and why (acts then empty)
};

inline constexpr std::size_t maxBytes = 1u << 20;
inline constexpr std::size_t maxLineLength = 4096;
inline constexpr std::size_t maxActs = 10000;
inline constexpr std::size_t maxDepth = 8;
inline constexpr std::size_t maxTextLength = 1024;
/// The most arrow steps one spin takes.
inline constexpr std::int32_t maxSpinSteps = 1000;

/// Reads a whole script; never throws on bad input.
Script readScript(std::string_view text);

/// The name of an act as the script spells it.
const char* actName(Act::Kind kind);

} // namespace uisheet
