#pragma once
// A test suite whose web views run on the real engine, on the private X
// server of the tests' fixture (WebKitTestDisplay.h): the engine is every
// web view's for the suite. A test fails, never skips, when the display or
// the engine is missing; a suite's own SetUp starts with
// ASSERT_NO_FATAL_FAILURE(WebKitEngineSuite::SetUp()). Main thread only.

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/WebKitWebViewEngine.h"
#include "platform/ui/WebView.h"
#include "platform/ui/testing/WebKitTestDisplay.h"

namespace platform::testing {

template <class Base = ::testing::Test>
class WebKitEngineSuite : public Base {
protected:
    static void SetUpTestSuite()
    {
        s_ready = useWebKitTestDisplay(s_reason);
        if (s_ready)
            WebView::setEngineFactory([] { return makeWebKitWebViewEngine(); });
    }
    static void TearDownTestSuite() { WebView::setEngineFactory(nullptr); }

    void SetUp() override { ASSERT_TRUE(s_ready) << s_reason; }

private:
    static inline bool s_ready { false };
    static inline std::string s_reason;
};

} // namespace platform::testing
