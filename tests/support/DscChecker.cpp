/*
 * Splits a PostScript job into lines, keeps the DSC comments and walks them in order, recording a
 * problem for each rule found broken. keyOf() and valueOf() cut a comment at its colon, and
 * Checker puts problems and trailer values into the DscReport that checkDsc() returns. The walk
 * stops at %%Trailer; section order and resource balance are judged next, and the trailer last,
 * since it needs the page count and the (atend) fields gathered on the way.
 */
#include "DscChecker.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <sstream>

namespace drvtest {

namespace {

// The text is a view into the job's own bytes, so a Line is valid only as long as the job is;
// problem() copies what it reports.
struct Line {
    std::string_view text;
    std::size_t number; // 1-based
};

// Lines of the job that are DSC comments ("%!" or "%%" at a line start).
std::vector<Line> commentLines(std::string_view job)
{
    std::vector<Line> lines;
    std::size_t number = 0;
    std::size_t pos = 0;
    while (pos <= job.size()) {
        std::size_t end = job.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = job.size();
        ++number;
        std::string_view text = job.substr(pos, end - pos);
        // Ctrl-D and the TBCP switch may lead the first line.
        while (!text.empty() && (text.front() == '\x04' || text.front() == '\x01')) {
            // 0x01 goes together with the byte after it, 0x04 alone. The loop lets several such
            // prefixes follow one another.
            text.remove_prefix(text.front() == '\x01' && text.size() > 1 ? 2 : 1);
        }
        if (text.starts_with("%%") || text.starts_with("%!"))
            lines.push_back({text, number});
        if (end >= job.size())
            break;
        // CR LF counts as one line end and a lone CR or LF as one too, so line numbers hold for
        // each convention.
        pos = end + (job[end] == '\r' && end + 1 < job.size() && job[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

// The key keeps its leading %% and needs no colon: "%%Page: 1 1" gives "%%Page", while "%%EOF" is
// returned whole.
std::string_view keyOf(std::string_view line)
{
    const std::size_t colon = line.find(':');
    return colon == std::string_view::npos ? line : line.substr(0, colon);
}

std::string_view valueOf(std::string_view line)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return {};
    std::string_view v = line.substr(colon + 1);
    while (!v.empty() && v.front() == ' ')
        v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ')
        v.remove_suffix(1);
    return v;
}

// Reads integers separated by spaces. Blank text succeeds with an empty list, so callers must
// check the count as well; after a failure the list may still hold the numbers read so far.
bool parseInts(std::string_view text, std::vector<int>& out)
{
    out.clear();
    while (!text.empty()) {
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        if (text.empty())
            break;
        int v = 0;
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // A number must end at a space or at the end of the text: "612.5" stops at the point and
        // is refused. A value too large for int is refused too.
        if (ec != std::errc() || (ptr != text.data() + text.size() && *ptr != ' '))
            return false;
        out.push_back(v);
        text.remove_prefix(static_cast<std::size_t>(ptr - text.data()));
    }
    return true;
}

class Checker {
public:
    explicit Checker(DscReport& report) : report_(report) {}

    void problem(const Line& line, const std::string& what)
    {
        report_.problems.push_back("line " + std::to_string(line.number) + ": " + what + " [" +
                                   std::string(line.text.substr(0, 60)) + "]");
    }
    void problem(const std::string& what) { report_.problems.push_back(what); }

    // Checks the comments after index `from`, the %%Trailer line itself. report_.pages must be
    // final before the call, because the page total is compared at the end.
    void trailer(const std::vector<Line>& lines, std::size_t from, const std::map<std::string, bool>& atend)
    {
        std::map<std::string, bool> resolved;
        for (std::size_t i = from + 1; i < lines.size(); ++i) {
            const std::string key(keyOf(lines[i].text));
            const std::string_view value = valueOf(lines[i].text);
            if (key == "%%Page" || key == "%%BeginPageSetup")
                problem(lines[i], "page after the trailer");
            if (value == "(atend)")
                problem(lines[i], "(atend) inside the trailer");
            if (key == "%%Pages") {
                std::vector<int> n;
                if (parseInts(value, n) && n.size() == 1)
                    report_.pagesComment = n[0];
                else
                    problem(lines[i], "unreadable %%Pages");
            }
            if (key == "%%BoundingBox") {
                std::vector<int> box;
                if (parseInts(value, box) && box.size() == 4 && box[0] <= box[2] && box[1] <= box[3])
                    report_.boundingBox = box;
                else
                    problem(lines[i], "bounding box is not four integers");
            }
            // Set even when the value was unreadable, so that a bad field gets its own message and
            // is not also listed as unresolved.
            resolved[key] = true;
        }
        for (const auto& [key, pending] : atend)
            if (pending && !resolved.count(key))
                problem(key + " (atend) is not resolved in the trailer");
        // pagesComment is still -1 when no readable %%Pages came, which differs from any page
        // count and so is reported here.
        if (report_.pagesComment != report_.pages)
            problem("%%Pages says " + std::to_string(report_.pagesComment) + " but the job has " +
                    std::to_string(report_.pages) + " pages");
    }

private:
    DscReport& report_;
};

} // namespace

std::string DscReport::text() const
{
    std::ostringstream out;
    for (const std::string& p : problems)
        out << p << "\n";
    return out.str();
}

std::string decodeTbcp(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\x01' && i + 1 < bytes.size()) {
            const char next = bytes[++i];
            // 0x01 'D' becomes 0x44 ^ 0x40 = 0x04. A 0x01 that is the very last byte has nothing
            // to pair with and is copied as it is.
            if (next != 'M')
                out += static_cast<char>(next ^ 0x40);
        } else {
            out += bytes[i];
        }
    }
    return out;
}

DscReport checkDsc(std::string_view job)
{
    DscReport report;
    Checker check(report);
    const std::vector<Line> lines = commentLines(job);
    if (lines.empty()) {
        check.problem("no DSC comment at all");
        return report;
    }
    // The whole line is compared, so even a trailing space after %%EOF counts as a problem.
    if (lines.back().text != "%%EOF")
        check.problem(lines.back(), "%%EOF is not the last comment");

    if (keyOf(lines.front().text) == "%%Trailer") {
        report.trailerOnly = true;
        // No header was read, so there are no (atend) fields to resolve and the map is empty.
        check.trailer(lines, 0, {});
        if (report.pagesComment != 0)
            check.problem("a job without pages must say %%Pages: 0");
        return report;
    }
    if (!lines.front().text.starts_with("%!PS-Adobe-3.0"))
        check.problem(lines.front(), "the job does not start with %!PS-Adobe-3.0");

    // Sections in order; each at most once.
    const std::vector<std::string> order = {"%%EndComments", "%%BeginProlog", "%%EndProlog", "%%BeginSetup",
                                            "%%EndSetup"};
    std::map<std::string, std::size_t> at;
    std::map<std::string, bool> atend;
    bool inHeader = true;
    int openResources = 0;
    int expectedPage = 1;
    // Empty outside a page, then "-", "B", "BE" and "BEP" as the page's comments arrive. Each step
    // is taken only from the one before it, so a page whose %%EndPageSetup precedes its
    // %%BeginPageSetup stops at "B" and is reported when it closes.
    std::string pageState; // what the current page has seen
    std::size_t trailerAt = 0;
    auto closePage = [&](const Line& where) {
        // expectedPage was already advanced when this page opened, hence the minus one.
        if (!pageState.empty() && pageState != "BEP")
            check.problem(where, "page " + std::to_string(expectedPage - 1) +
                                     " lacks %%BeginPageSetup, %%EndPageSetup or %%PageTrailer");
        pageState.clear();
    };
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const std::string key(keyOf(line.text));
        if (inHeader) {
            if (key == "%%EndComments") {
                // From here on an "(atend)" value is no longer collected; only header fields are
                // owed an answer in the trailer.
                inHeader = false;
            } else if (valueOf(line.text) == "(atend)") {
                atend[key] = true;
            }
        }
        if (std::find(order.begin(), order.end(), key) != order.end()) {
            if (at.count(key))
                check.problem(line, key + " twice");
            // After a duplicate the later position stands, and the order check below uses that
            // one.
            at[key] = i;
        }
        if (key == "%%BeginResource")
            ++openResources;
        if (key == "%%EndResource" && --openResources < 0) {
            check.problem(line, "%%EndResource without a begin");
            // Back to zero, so that one stray end neither cancels a later begin nor shows up again
            // as an imbalance.
            openResources = 0;
        }
        if (key == "%%Page") {
            closePage(line);
            std::vector<int> n;
            // Of the two numbers the second is the ordinal. The first may have any value but must
            // be an integer as well.
            if (!parseInts(valueOf(line.text), n) || n.size() != 2 || n[1] != expectedPage)
                check.problem(line, "page ordinal is not " + std::to_string(expectedPage));
            // Counts on by one whatever the comment said: ordinals 1, 3, 3 give a single problem,
            // at the second page.
            ++expectedPage;
            ++report.pages;
            pageState = "-";
            if (!at.count("%%EndSetup"))
                check.problem(line, "page before %%EndSetup");
        }
        if (key == "%%BeginPageSetup" && pageState == "-")
            pageState = "B";
        if (key == "%%EndPageSetup" && pageState == "B")
            pageState = "BE";
        if (key == "%%PageTrailer" && pageState == "BE")
            pageState = "BEP";
        if (key == "%%Trailer") {
            closePage(line);
            trailerAt = i;
            break;
        }
    }
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (!at.count(order[k]))
            check.problem(order[k] + " is missing");
        else if (k > 0 && at.count(order[k - 1]) && at[order[k - 1]] > at[order[k]])
            check.problem(order[k] + " comes before " + order[k - 1]);
    }
    if (openResources != 0)
        check.problem("unbalanced %%BeginResource/%%EndResource");
    // Index 0 can stand for "not found" because the walk starts at 1 and a job led by %%Trailer
    // has returned earlier.
    if (trailerAt == 0) {
        check.problem("no %%Trailer");
        return report;
    }
    check.trailer(lines, trailerAt, atend);
    return report;
}

} // namespace drvtest
