#pragma once
// Every in-process benchmark prints what its figures leave out, so that a
// rate or a ratio against another program is not read as a whole job's.

#include <cstdio>

namespace benchnote {

/// Against a whole Ghostscript process: what the comparison does not match.
inline constexpr const char* againstGhostscript =
    "the back-end alone inside this process (no job tool, driver server, page filters or job-text "
    "reading, no process start-up) against a whole Ghostscript process, start-up included (about "
    "0.1-0.2 s), on a PostScript program of similar but not identical content: not a per-page or "
    "like-for-like ratio. bench/compare-gs.sh compares whole processes on the same job, per added page";

inline void leftOut(const char* what)
{
    std::printf("\nLeft out of these figures: %s.\n", what);
}

} // namespace benchnote
