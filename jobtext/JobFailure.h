#pragma once
// How a played job failed, as one value: the kind of failure (which the
// tools turn into their exit status), the file and line it is about, and
// why in words. The tools print it as it stands (FILE:LINE: why).

#include "ToolRun.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace jobtext {

struct JobFailure {
    using Kind = toolrun::Ending;

    /// done when the job went through; else refusedInput (the job text, or
    /// a file it or an option names, refused before anything printed),
    /// fileProblem (a file or folder could not be read or written) or
    /// printerFailure.
    Kind kind = Kind::done;
    /// The file the message is about when the message does not name it:
    /// the job (as JobOptions::jobName names it) or a DEVMODE file an
    /// option named. Empty when the message names its file itself.
    std::string file;
    /// The line of the job text that caused the failure; 0 when none did.
    std::uint32_t line = 0;
    /// Why, in words; empty when the job went through.
    std::string message;

    bool ok() const noexcept { return kind == Kind::done; }
    /// "FILE:LINE: why", "FILE: why", "line LINE: why" (no file) or "why".
    std::string text() const;

    /// The printer's error `code`, met at `line` of the job `job`: its
    /// meaning from the core's table. The output's and the spool's errors
    /// are files that could not be written, blamed on no line.
    static JobFailure printerError(std::uint16_t code, std::uint32_t line, const std::string& job);

    friend bool operator==(const JobFailure&, const JobFailure&) = default;
    friend bool operator==(const JobFailure& f, std::string_view text) { return f.text() == text; }
    friend std::ostream& operator<<(std::ostream& out, const JobFailure& f) { return out << f.text(); }
};

} // namespace jobtext
