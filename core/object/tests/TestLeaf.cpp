#include "TestLeaf.h"

#include "GClassRegistration.h"

namespace objtest {
namespace {

RWCollectable* createLeaf()
{
    return new TestLeaf;
}

RWCollectable* createOtherLeaf()
{
    return new OtherLeaf;
}

// Registered like the library's classes: at load, by a static object.
const GClassRegistration leafRegistration(&createLeaf, leafId, "TestLeaf");
const GClassRegistration otherLeafRegistration(&createOtherLeaf, otherLeafId, "OtherLeaf");

} // namespace
} // namespace objtest
