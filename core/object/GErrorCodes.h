#pragma once
// Every error code a job's render session can end with (the first code
// its error commands carry), with what it means to the user. The places
// that return a code keep their own named constant; GErrorCodes.cpp holds
// them to this table (core/object/tests/ErrorCodesTest.cpp checks them).

#include <cstdint>

namespace gerrorcodes {

enum : std::uint16_t {
    /// The output channel failed: its file could not be made or written.
    channelFailed = 1,
    /// A spooled page or its font state could not be written or read back.
    spoolFailed = 2,
    /// The back-end could not make its output buffer or stream.
    noOutputBuffer = 4,
    /// The PCL XL writer stopped: its output stream failed.
    outputStreamFailed = 5,
    /// The back-end could not have the memory a drawing needed.
    backEndOutOfMemory = 6,
    /// A page or drawing came with no document pending.
    noDocumentPending = 403,
    /// A pass-through the printer does not take.
    passThroughNotSupported = 501,
    /// The document start found no output channel.
    noChannel = 601,
    /// No installed-options query answered, or no configuration.
    noInstalledOptionsQuery = 603,
};

struct ErrorMeaning {
    std::uint16_t code;
    const char* meaning;
};

inline constexpr ErrorMeaning errorMeanings[] = {
    {channelFailed, "the output channel failed: its file could not be made or written"},
    {spoolFailed, "a spooled page could not be written or read back (the temporary folder)"},
    {noOutputBuffer, "the printer language could not make its output buffer"},
    {outputStreamFailed, "the printer language's output stream failed"},
    {backEndOutOfMemory, "the printer language ran out of memory for a drawing"},
    {noDocumentPending, "no document was pending: a page or drawing outside a document"},
    {passThroughNotSupported, "the printer takes no pass-through data of this kind"},
    {noChannel, "the document found no output channel to print to"},
    {noInstalledOptionsQuery, "the printer's installed options could not be queried"},
};

/// The meaning of `code`; a plain sentence for a code the table lacks.
const char* errorMeaning(std::uint16_t code) noexcept;

} // namespace gerrorcodes
