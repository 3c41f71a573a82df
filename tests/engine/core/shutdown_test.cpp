// Work registered for the app's shutdown runs once, the last registered first.

#include "engine/core/Application.h"

#include <gtest/gtest.h>

#include <string>

namespace tumblet::test {
namespace {

TEST(Shutdown, HooksRunOnceLastRegisteredFirst) {
    std::string ran;
    Application::atShutdown([&] { ran += "a"; });
    Application::atShutdown([&] {
        ran += "b";
        // Registered while shutting down: kept for a later shutdown, not run by this one.
        Application::atShutdown([&] { ran += "c"; });
    });
    Application::shutdown();
    EXPECT_EQ(ran, "ba");
    Application::shutdown();
    EXPECT_EQ(ran, "bac");
    Application::shutdown();
    EXPECT_EQ(ran, "bac");
}

}  // namespace
}  // namespace tumblet::test
