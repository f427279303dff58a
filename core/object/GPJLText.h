#pragma once
// The rule for text that goes between the quotes of a PJL string (job,
// user, hold and display names). Text from documents and settings is
// checked before it reaches a PJL line, so it cannot close the string or
// start a command of its own.

#include "RWCString.h"

#include <string>
#include <string_view>

class GPJLText {
public:
    /// True when every byte is TAB (9) or at least 32 and none is the quote
    /// (34). Bytes from 128 up are accepted (multibyte names); the empty
    /// text is accepted.
    static bool isAcceptable(std::string_view text) noexcept;
    /// A name as a quoted PJL string can carry it: each quote becomes an
    /// apostrophe and each control byte but TAB is dropped; all else stays.
    static std::string carried(std::string_view text);

    GPJLText() = delete;
};
