#pragma once
// Why an input (a job text, a sheet script, a file it names) was refused:
// the line of the input that caused it, and the reason in words. Kept as a
// value so the tools place it (FILE:LINE: ...) without reading a message back.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace toolrun {

struct Refusal {
    Refusal() = default;
    Refusal(std::uint32_t line_, std::string message_, std::string source_ = {})
        : line(line_), message(std::move(message_)), source(std::move(source_))
    {
    }

    /// The input's line that caused the refusal; 0 when no line did (an
    /// empty input, a file that cannot be read).
    std::uint32_t line = 0;
    /// Why, in words; empty when nothing was refused.
    std::string message;
    /// What was refused when not the input itself: a file the caller named
    /// by an option ("--devmode FILE"). Empty for the input.
    std::string source;

    bool empty() const noexcept { return message.empty(); }

    /// "FILE:LINE: why", or "FILE: why" when no line caused it: how both
    /// tools print a refusal of their input `file` (or of the source).
    std::string at(std::string_view file) const
    {
        std::string out = source.empty() ? std::string(file) : source;
        if (line != 0)
            out += ":" + std::to_string(line);
        return out + ": " + message;
    }
    /// "line N: why", or the reason alone: for logs and tests.
    std::string text() const
    {
        return !source.empty() ? source + ": " + message
               : line != 0     ? "line " + std::to_string(line) + ": " + message
                               : message;
    }

    friend bool operator==(const Refusal&, const Refusal&) = default;
    friend bool operator==(const Refusal& r, std::string_view text) { return r.text() == text; }
    friend std::ostream& operator<<(std::ostream& out, const Refusal& r) { return out << r.text(); }
};

} // namespace toolrun
