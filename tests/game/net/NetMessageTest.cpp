// The scene "net" in a running engine, against a server the test starts on loopback: the client of
// the settings override is created on the dispatcher's first frame, once; the send button sends a
// frame; each frame every queued record is listed, oldest first. This is the only test of the
// process that touches NetWork::instance().

#include "tests/support/EngineTest.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/net/codec/FrameCodec.h"
#include "engine/net/codec/Payload.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/net/NetSettings.h"
#include "game/net/NetWork.h"

#include <asio.hpp>

#include <chrono>
#include <sstream>
#include <thread>

using namespace tumblet;
using namespace tumblet::net;
using asio::ip::tcp;

namespace {

// The server side of the next connection, or a closed socket after 5 seconds.
tcp::socket acceptWithin(tcp::acceptor& acceptor) {
    acceptor.non_blocking(true);
    std::error_code ec;
    for (int i = 0; i < 5000; ++i) {
        tcp::socket s = acceptor.accept(ec);
        if (!ec) {
            s.non_blocking(false);
            return s;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return tcp::socket(acceptor.get_executor());
}

bool eventually(const std::function<bool()>& pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class NetSceneTest : public test::EngineTest {
protected:
};

}  // namespace

TEST_F(NetSceneTest, SendButtonSendsAndEachFrameListsEveryRecordOldestFirst) {
    if (NetWork::hasInstance()) GTEST_SKIP() << "the one client of this process was used by an earlier run";
    Log::setEcho(false);
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    setServerOverride("127.0.0.1", acceptor.local_endpoint().port());

    engine->loadSceneNow("net");
    frames(1);
    tcp::socket peer = acceptWithin(acceptor);
    ASSERT_TRUE(peer.is_open());
    EXPECT_EQ(logLinesWith("进入了NetMessage方法").size(), 1u);
    EXPECT_EQ(logLinesWith("连接成功").size(), 1u);

    click("Canvas/SendButton");
    const std::vector<std::uint8_t> sent = frameBytes(1, 1, 1, std::string("你好"));
    std::vector<std::uint8_t> got(sent.size());
    asio::read(peer, asio::buffer(got));
    EXPECT_EQ(got, sent);

    // The echo and two more records arrive in one receive; the next frame lists all three.
    std::vector<std::uint8_t> burst = sent;
    for (const auto& f : {frameBytes(0, 7, 0, {}), frameBytes(2, -3, 9, PlayerInfo{5, "Ann", 1.5f, 2, 40, true})})
        burst.insert(burst.end(), f.begin(), f.end());
    asio::write(peer, asio::buffer(burst));
    ASSERT_TRUE(eventually([] { return NetWork::instance().smlist.size() == 3; }));
    frames(1);
    EXPECT_TRUE(NetWork::instance().smlist.empty());
    EXPECT_EQ(at("Canvas/List").getComponent<Text>()->text(),
              "type=1 are=1 command=1 你好\n"
              "type=0 are=7 command=0 null\n"
              R"(type=2 are=-3 command=9 {"id":5,"name":"Ann","online":true,"score":40,"x":1.5,"y":2.0})");

    // Every read of instance is the same client: the server saw one connection only.
    EXPECT_EQ(&NetWork::instance(), &NetWork::instance());
    std::error_code ec;
    acceptor.accept(ec);
    EXPECT_EQ(ec, asio::error::would_block);
    EXPECT_EQ(logLinesWith("连接成功").size(), 1u);

    // The app's shutdown closes the client, which registered itself when it was made: the
    // server's side of the connection reads its end.
    Application::shutdown();
    peer.non_blocking(true);
    std::array<std::uint8_t, 64> rest{};
    std::error_code readError;
    ASSERT_TRUE(eventually([&] {
        peer.read_some(asio::buffer(rest), readError);
        return readError && readError != asio::error::would_block;
    }));
    EXPECT_EQ(readError, asio::error::eof);
    clearServerOverride();
}
