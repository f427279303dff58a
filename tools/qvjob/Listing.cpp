/*
 * Answers the two listing commands with plain text on the caller's stream. printListing checks the
 * options before any output, then hands over to listKeys, which walks the key table, or to
 * listPapers, which describes each chosen profile and prints its papers line by line. Sizes stay
 * integers in hundredths of an inch until they become text. A refusal travels back as a value,
 * false from listPapers and a message from printListing, so the caller decides where it is shown.
 */
#include "Listing.h"

#include "GSettingKeys.h"
#include "PrinterProfiles.h"

#include <charconv>
#include <cstdint>
#include <iomanip>

namespace qvjob {

namespace {

using qvplatform::PaperDescription;
using qvplatform::PrinterDescription;
using qvplatform::PrinterProfile;
using qvplatform::PrinterProfiles;

// Paper codes from here on are custom sizes (the template and the user's).
constexpr std::int16_t firstCustomSizeCode = 16384;
// Job texts measure in 1/600 inch unless a `units` line says otherwise.
constexpr std::int32_t jobUnitsPerHundredth = 6;

// Hundredths of an inch as inches with two decimals, without locale.
std::string inches(std::int32_t hundredths)
{
    // The sign is taken off first because -50 / 100 is 0 and would lose it: -50 gives "-0.50". The
    // ".0" pads small fractions, so 1105 gives "11.05" and not "11.5".
    const char sign = hundredths < 0 ? '-' : '\0';
    const std::int32_t magnitude = hundredths < 0 ? -hundredths : hundredths;
    const std::int32_t fraction = magnitude % 100;
    std::string out = std::to_string(magnitude / 100) + (fraction < 10 ? ".0" : ".") + std::to_string(fraction);
    return sign ? sign + out : out;
}

std::string size(std::int32_t width, std::int32_t height)
{
    return inches(width) + " x " + inches(height) + " in";
}

void listPaper(std::ostream& out, const PaperDescription& p)
{
    // The margins come off both sides: a width of 850 with 25 left and right leaves 800, printed
    // as 8.00 inches and 4800 job units.
    const std::int32_t width = p.width - p.left - p.right;
    const std::int32_t height = p.height - p.top - p.bottom;
    // setw holds for one field only, but std::left stays set on the stream, so std::right must
    // restore the alignment for the next line's number.
    out << "    " << std::setw(5) << p.driverCode << "  " << std::left << std::setw(18) << p.name << std::right
        << size(p.width, p.height) << "; printable " << size(width, height) << " from " << inches(p.left)
        << " in left, " << inches(p.top) << " in top (" << width * jobUnitsPerHundredth << " x "
        << height * jobUnitsPerHundredth << " job units)\n";
}

void listPrinter(std::ostream& out, const PrinterProfile& profile)
{
    const PrinterDescription d = PrinterProfiles::describe(profile);
    out << profile.name << " (" << d.name << "):\n";
    // Codes from 16384 up are skipped here, in the standard list only; the user's sizes are
    // printed from customSizes below, under their ids.
    for (const PaperDescription& p : d.papers)
        if (p.driverCode < firstCustomSizeCode)
            listPaper(out, p);
    if (!d.alternatePapers.empty()) {
        out << "  with the alternate media (set 711 1):\n";
        for (const PaperDescription& p : d.alternatePapers)
            listPaper(out, p);
    }
    for (const qvplatform::CustomSizeDescription& c : d.customSizes)
        out << "    " << std::setw(5) << c.id << "  " << std::left << std::setw(18) << c.name << std::right
            << size(static_cast<std::int32_t>(c.width), static_cast<std::int32_t>(c.height))
            << "; a custom size of the user's\n";
    // A maximum width of zero leaves the range line out.
    if (d.customMaxWidth > 0)
        out << "  custom sizes from " << size(d.customMinWidth, d.customMinHeight) << " to "
            << size(d.customMaxWidth, d.customMaxHeight) << "\n";
}

} // namespace

bool isListing(std::string_view firstArgument) noexcept
{
    return firstArgument == "keys" || firstArgument == "papers";
}

// Needs argc of at least 2 and a word isListing accepts, since anything but "keys" ends up at the
// papers listing. An empty printer doubles as "none given yet", which is how a second --printer is
// noticed.
std::string printListing(int argc, const char* const* argv, std::ostream& out)
{
    const std::string_view what = argv[1];
    std::string_view printer;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (what == "papers" && arg == "--printer" && i + 1 < argc && printer.empty())
            printer = argv[++i];
        else if (what == "papers" && arg == "--printer")
            return i + 1 < argc ? "one --printer only" : "--printer needs a value";
        else
            return "qvjob " + std::string(what) + " takes " + (what == "papers" ? "only --printer NAME" : "nothing") +
                   ", not '" + std::string(arg) + "'";
    }
    if (what == "keys") {
        listKeys(out);
        return {};
    }
    // listPapers looks the name up before it writes, so this message never follows a partial
    // listing.
    if (!listPapers(out, printer))
        return "unknown printer '" + std::string(printer) + "' (printers: " + PrinterProfiles::names(false) + ")";
    return {};
}

void listKeys(std::ostream& out)
{
    out << "Keys a set line takes besides those the printer's settings hold. A set line\n"
           "names a key path from the printer settings' groups, 362 page setup (the\n"
           "document's settings), 364 job options, 365 device configuration and 366\n"
           "watermarks, to a value: `set 362/296 1` asks for greys, `set 362/260 23` A4\n"
           "(qvjob papers lists the paper numbers), `set 362/249/323 600` a resolution.\n\n";
    for (const SettingKey::Description& d : SettingKey::jobSettings)
        out << std::setw(5) << d.key << "  " << std::left << std::setw(28) << d.name << std::right << d.meaning
            << '\n';
}

bool listPapers(std::ostream& out, std::string_view printer)
{
    const PrinterProfile* only = printer.empty() ? nullptr : PrinterProfiles::find(printer);
    if (!printer.empty() && !only)
        return false;
    out << "Paper sizes: the number `set 362/260 N` takes, the paper, its size and the\n"
           "area the printer prints on, whose top left corner is a job text's (0, 0).\n";
    // The chosen profile is matched by address, so find must point into the same collection all()
    // walks; a pointer to a copy would print the heading and no printer.
    for (const PrinterProfile& profile : PrinterProfiles::all())
        if (!only || &profile == only) {
            out << '\n';
            listPrinter(out, profile);
        }
    return true;
}

} // namespace qvjob
