#pragma once
// A checker of the document structuring comments of a PostScript job, as a
// test oracle: it reads the comment lines only (the PostScript itself is
// Ghostscript's to judge) and lists every rule the job breaks.
//
// A full job: "%!PS-Adobe-3.0" first (after Ctrl-D, a TBCP switch or PJL),
// the header up to %%EndComments, then %%BeginProlog/%%EndProlog and
// %%BeginSetup/%%EndSetup in that order, pages numbered 1, 2, ... each with
// its %%BeginPageSetup, %%EndPageSetup and %%PageTrailer, balanced
// resources, a %%Trailer that resolves every "(atend)" field of the header
// (a bounding box as four integers), %%Pages equal to the number of pages,
// and %%EOF as the last comment line.
//
// A job without pages is only the document trailer: %%Trailer first,
// %%Pages: 0 and %%EOF last, no page and no header.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace drvtest {

struct DscReport {
    /// Each broken rule, in reading order; empty when the job is sound.
    std::vector<std::string> problems;
    /// Number of %%Page comments.
    int pages = 0;
    /// The trailer's %%Pages value (-1 when missing or unreadable).
    int pagesComment = -1;
    /// The trailer's bounding box (llx lly urx ury), when it held four integers.
    std::vector<int> boundingBox;
    bool trailerOnly = false;

    bool ok() const noexcept { return problems.empty(); }
    /// The problems joined, one per line.
    std::string text() const;
};

/// Checks a full job, or a job without pages when it starts with %%Trailer.
DscReport checkDsc(std::string_view job);

/// The bytes a printer sees behind the Tagged Binary Communications
/// Protocol: the switch 0x01 'M' dropped, each 0x01 X turned into X ^ 0x40.
std::string decodeTbcp(std::string_view bytes);

} // namespace drvtest
