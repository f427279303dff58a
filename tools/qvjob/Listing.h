#pragma once
// What the job tool lists for a user writing a job text: the keys a `set`
// line takes (from include/GSettingKeys.h) and each printer's paper sizes
// with their numbers and printable areas (from the printers' descriptions).
//
//   qvjob keys                      every key a set line takes, its meaning
//   qvjob papers [--printer NAME]   the paper sizes of every printer, or of one

#include <ostream>
#include <string>
#include <string_view>

namespace qvjob {

/// Whether the first argument asks for a listing ("keys" or "papers").
bool isListing(std::string_view firstArgument) noexcept;

/// Prints the listing argv[1] names to `out`, reading its options. Returns ""
/// when it was printed, else why the command line is refused (nothing is
/// printed then).
std::string printListing(int argc, const char* const* argv, std::ostream& out);

/// The `set` keys: one line each, number, name and meaning.
void listKeys(std::ostream& out);

/// The paper sizes of the profile named `printer` (every profile when
/// empty): per printer, each paper's number, name, size and printable area.
/// Returns false, printing nothing, when no profile has that name.
bool listPapers(std::ostream& out, std::string_view printer);

} // namespace qvjob
