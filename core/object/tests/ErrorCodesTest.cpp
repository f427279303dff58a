// The one table of the codes a job can end with: the constants of the
// places that return them stay the table's, and each code has one meaning.

#include "GErrorCodes.h"

#include "GDriverInstance.h"
#include "GJobChannel.h"
#include "GPJL.h"
#include "GPassThroughStream.h"
#include "GPassThroughStreamHolder.h"
#include "GPcl5e.h"
#include "GPostScript.h"
#include "GPrinter.h"
#include "GRenderSession.h"
#include "GSpoolContext.h"
#include "GZephrin.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace gerrorcodes;

// Checked at compile time, so a constant that drifts from the table stops the build before a test
// can run.
static_assert(GSpoolContext::spoolError == spoolFailed);
static_assert(GPcl5e::noOutputBuffer == noOutputBuffer && GZephrin::noOutputStream == noOutputBuffer);
static_assert(GZephrin::outputStreamFailed == outputStreamFailed);
static_assert(GZephrin::outOfMemory == backEndOutOfMemory && GPostScript::outOfMemory == backEndOutOfMemory);
static_assert(GRenderSession::noDocumentPending == noDocumentPending);
static_assert(GPassThroughStream::notSupported == passThroughNotSupported &&
              GPassThroughStreamHolder::noStream == passThroughNotSupported);
static_assert(GPrinter::noChannel == noChannel && GPJL::noChannel == noChannel && GJobChannel::noChannel == noChannel);
static_assert(GDriverInstance::noInstalledOptionsQuery == noInstalledOptionsQuery);

// Walks the table once and relies on insert().second, which is false when the set already holds
// the value. A repeated code or text therefore fails at its second row, with the code printed.
TEST(ErrorCodes, EveryCodeHasOneMeaningOfItsOwn)
{
    std::set<std::uint16_t> codes;
    std::set<std::string> meanings;
    // The text returned for a code without a row. The last check needs it, to prove that no row
    // reuses that text as its own meaning.
    const std::string unlisted = errorMeaning(0);
    for (const ErrorMeaning& e : errorMeanings) {
        EXPECT_TRUE(codes.insert(e.code).second) << e.code;
        EXPECT_TRUE(meanings.insert(e.meaning).second) << e.code;
        // The std::string wrapper makes this a comparison of text; two character pointers would
        // compare addresses.
        EXPECT_EQ(std::string(errorMeaning(e.code)), e.meaning);
    }
    EXPECT_EQ(codes.count(0), 0u);
    EXPECT_EQ(meanings.count(unlisted), 0u);
}

} // namespace
