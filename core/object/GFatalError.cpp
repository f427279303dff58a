/*
 * Writes a fatal-error report to standard error, puts the server into shutdown for severity 2, and
 * ends the process. Text is built in fixed stack buffers and sent with write(). The process-wide
 * flag `reporting` is set by the first report and not cleared again, so a later one, from any
 * thread, skips the shutdown.
 */
#include "GFatalError.h"

#include "GDriverServerHook.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

constinit std::atomic<bool> reporting{false};
constinit std::atomic<void (*)(std::uint16_t)> endHook{nullptr};

[[noreturn]] void endProcess(std::uint16_t id)
{
    // The hook may return; abort below then still ends the process, as [[noreturn]] requires.
    if (void (*end)(std::uint16_t) = endHook.load())
        end(id);
    std::abort();
}

void writeAll(const char* text, int length)
{
    if (length <= 0)
        return;
    std::size_t left = static_cast<std::size_t>(length);
    // write may take only part of the text, so the loop goes on with the rest; it gives up on an
    // error.
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

void writeReport(std::int32_t severity, std::uint16_t id, const RWCString& sourceFile, std::int32_t line,
                 const RWCString& text)
{
    // The message for the user, composed as the driver always composed it.
    // snprintf answers what it would have written, so each length is
    // clamped to what its buffer holds.
    char message[256];
    int n = severity == 2
                ? std::snprintf(message, sizeof message,
                                "There has been a critical error and the printer driver cannot continue.  "
                                "Save your work, and exit the current application.  (Error id = %u)",
                                static_cast<unsigned>(id))
                : std::snprintf(message, sizeof message, "Error id = %u  (No error string table, yet...)",
                                static_cast<unsigned>(id));
    writeAll(message, n < static_cast<int>(sizeof message) ? n : static_cast<int>(sizeof message) - 1);

    char detail[512];
    // The precisions cap the source at 100 and the text at 200 bytes, which keeps the whole line
    // within the 512-byte buffer.
    n = std::snprintf(detail, sizeof detail,
                      "\nfatal error: id=%u severity=%d source=%.100s line=%d%s%.200s\n",
                      static_cast<unsigned>(id), static_cast<int>(severity), sourceFile.data(),
                      static_cast<int>(line), text.isNull() ? "" : " text=", text.data());
    writeAll(detail, n < static_cast<int>(sizeof detail) ? n : static_cast<int>(sizeof detail) - 1);
}

} // namespace

void reportFatalError(std::int32_t severity, std::uint16_t id, RWCString sourceFile, std::int32_t line,
                      RWCString text)
{
    if (severity != 1 && severity != 2)
        return;
    writeReport(severity, id, sourceFile, line, text);
    // exchange returns the old value, so just one caller sees false and goes on to the shutdown.
    // The report is written before this test, so a nested error still leaves its own lines.
    if (reporting.exchange(true))
        endProcess(id);
    if (severity == 2)
        GDriverServerHook::beginShutdown();
    endProcess(id);
}

void setFatalErrorEnd(void (*end)(std::uint16_t id)) noexcept
{
    endHook.store(end);
}
