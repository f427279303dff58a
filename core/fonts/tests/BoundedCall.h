#pragma once
// Runs a call that a lock-order fault would hang in a forked child that an
// alarm ends, so the fault fails the test at once instead of stopping the
// run. The parent's objects are untouched: a test that passes this check
// can then make the same call itself and look at what it left.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace fonttest {

/// Expects `call` to return `expected` within `seconds`.
inline void expectReturnsWithin(unsigned seconds, const std::function<int()>& call, int expected)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            alarm(seconds);
            std::_Exit(call() == expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << "killed by the alarm: the call did not return";
}

} // namespace fonttest
