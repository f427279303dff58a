#pragma once
// The commands of a job by short token, as the chain tests spell their
// jobs: "DS" document start, "PS" page start, "PE" page end, "DE" document
// end, "AB" job abort.

#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GJobAbort.h"
#include "GPageEnd.h"
#include "GPageStart.h"

#include <string>

namespace drvtest {

/// A new command for `token` (the caller owns it); null for another token.
inline GCommand* jobCommand(const std::string& token)
{
    if (token == "DS")
        return new GDocumentStart(u"Job", u"out.prn", nullptr, 0);
    if (token == "PS")
        return new GPageStart;
    if (token == "PE")
        return new GPageEnd;
    if (token == "DE")
        return new GDocumentEnd;
    if (token == "AB")
        return new GJobAbort;
    return nullptr;
}

} // namespace drvtest
