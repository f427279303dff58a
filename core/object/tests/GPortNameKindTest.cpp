// The port-name classification table.

#include "GPortNameKind.h"

#include <gtest/gtest.h>

namespace {

TEST(ClassifyPortName, Table)
{
    using namespace GPortNameKind;
    struct Case {
        const char16_t* name;
        int kind;
    } cases[] = {
        {u"lpt1", parallelPort},               // one digit
        {u"LPT1:", parallelPort},              // any case, trailing colon
        {u"Lpt9", parallelPort},
        {u"lpt12", otherName},                 // two digits
        {u"lpt1::", otherName},                // too long
        {u"lptx", otherName},                  // no digit
        {u"lpt", otherName},                   // too short
        {u"com1:", serialPort},
        {u"COM4", serialPort},
        {u"com:", otherName},                  // colon without a digit
        {u"com1x", otherName},                 // fifth byte not a colon
        {u"FILE:", filePort},                  // capitals
        {u"file:", filePort},
        {u"file", otherName},                  // no colon
        {u"file:x", otherName},                // must equal "file:"
        {u"\\\\server\\queue", networkPath},   // two backslashes, whatever follows
        {u"\\\\", networkPath},
        {u"\\server", otherName},              // one backslash
        {u"", otherName},
        {u"IP_10.0.0.1", otherName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(RWWString(c.name).toAscii().str());
        EXPECT_EQ(classifyPortName(RWWString(c.name)), c.kind);
    }
    // The narrow form counts only up to its first NUL.
    EXPECT_EQ(classifyPortName(RWWString(u"lpt1\0junk", 9)), parallelPort);
}

} // namespace
