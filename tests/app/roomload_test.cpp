// The room server's load program against the server executable, briefly and with few rooms: every
// client joins, and every update reaches every other player of its room (scripts/load-roomserver.sh
// runs the full load and reports the figures; nothing here is timed).

#include "tests/engine/net/ChildProcess.h"

#include <gtest/gtest.h>

#include <regex>

namespace tumblet::test {
namespace {

TEST(RoomLoad, EveryUpdateReachesTheOthersOfItsRoom) {
    ChildProcess server({TUMBLET_BINARY_DIR "/app/roomserver/tumblet-roomserver", "--port", "0"});
    const auto listening = server.waitForLine("listening on 127.0.0.1:");
    ASSERT_TRUE(listening) << ::testing::PrintToString(server.lines());
    const std::string port = listening->substr(listening->rfind(':') + 1);

    ChildProcess load({TUMBLET_BINARY_DIR "/app/roomload/tumblet-roomload", "--port", port, "--rooms", "3", "--players", "3",
                       "--seconds", "1", "--threads", "2"});
    EXPECT_TRUE(load.waitForLine("joined 9 clients"));
    const auto received = load.waitForLine("received ");
    ASSERT_TRUE(received) << ::testing::PrintToString(load.lines());
    std::smatch m;
    ASSERT_TRUE(std::regex_match(*received, m, std::regex(R"(received (\d+) of (\d+) expected)"))) << *received;
    EXPECT_GT(std::stoll(m[2]), 0);
    EXPECT_EQ(m[1], m[2]);
    EXPECT_TRUE(load.waitForLine("delay median"));
    EXPECT_EQ(load.wait(), 0);
    server.signal(SIGTERM);
    EXPECT_EQ(server.wait(), 0);
}

}  // namespace
}  // namespace tumblet::test
