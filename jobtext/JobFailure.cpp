/*
 * Turns printer error codes into failures and renders a failure as one line of text.
 */
#include "JobFailure.h"

#include "GErrorCodes.h"

namespace jobtext {

std::string JobFailure::text() const
{
    std::string out = file;
    if (line != 0)
        out += (out.empty() ? "line " : ":") + std::to_string(line);
    return out.empty() ? message : out + ": " + message;
}

JobFailure JobFailure::printerError(std::uint16_t code, std::uint32_t line, const std::string& job)
{
    const std::string message = "the printer failed with error " + std::to_string(code) + " (" +
                                gerrorcodes::errorMeaning(code) + ")";
    // Without file and line, text() returns the message alone.
    if (code == gerrorcodes::channelFailed || code == gerrorcodes::spoolFailed)
        return {Kind::fileProblem, {}, 0, message};
    return {Kind::printerFailure, job, line, message};
}

} // namespace jobtext
