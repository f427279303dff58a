#pragma once
// The platform's BasicRenderSession under the name the tests use (a class of
// its own, so a test's session can name its base by it).

#include "BasicRenderSession.h"

namespace drvtest {

class TestRenderSession : public qvplatform::BasicRenderSession {};

} // namespace drvtest
