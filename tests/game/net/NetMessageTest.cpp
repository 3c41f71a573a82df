// NetMessage in a running engine: the client of the settings override is created on the
// behaviour's first frame, once, and each frame hands every queued record to "MessageReceive",
// oldest first. This is the only test of the process that touches NetWork::instance().

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/net/NetMessage.h"
#include "game/net/NetSettings.h"
#include "game/net/NetWork.h"
#include "game/net/codec/FrameCodec.h"
#include "tests/support/EngineTest.h"

#include <asio.hpp>

#include <chrono>
#include <thread>

using namespace tumblet;
using namespace tumblet::net;
using asio::ip::tcp;

/// Records what reaches MessageReceive (registered under the same name, so it replaces the base's).
class NetMessageProbe : public NetMessage {
    TUMBLET_COMPONENT(NetMessageProbe)
public:
    std::vector<std::int32_t> received;
    void receive(SocketModle sm) { received.push_back(sm.are); }
};

TUMBLET_REFLECT(NetMessageProbe) {
    t.base<NetMessage>();
    t.method("MessageReceive", &NetMessageProbe::receive);
}

namespace {

class NetMessageTest : public test::EngineTest {};

// The server side of the next connection, or a closed socket after 5 seconds.
tcp::socket acceptWithin(tcp::acceptor& acceptor) {
    acceptor.non_blocking(true);
    std::error_code ec;
    for (int i = 0; i < 5000; ++i) {
        tcp::socket s = acceptor.accept(ec);
        if (!ec) return s;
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

} // namespace

TEST_F(NetMessageTest, FirstFrameConnectsOnceAndEachFrameDispatchesOldestFirst) {
    if (NetWork::hasInstance()) GTEST_SKIP() << "the one client of this process was used by an earlier run";
    Log::setEcho(false);
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    setServerOverride("127.0.0.1", acceptor.local_endpoint().port());

    NetMessageProbe& probe = engine->createObject("Net").addComponent<NetMessageProbe>();
    frames(1);
    tcp::socket peer = acceptWithin(acceptor);
    ASSERT_TRUE(peer.is_open());
    EXPECT_EQ(logLinesWith("进入了NetMessage方法").size(), 1u);
    EXPECT_EQ(logLinesWith("连接成功").size(), 1u);

    std::vector<std::uint8_t> burst;
    for (std::int32_t are : {1, 2, 3}) {
        const auto f = frameBytes(0, are, 0, {});
        burst.insert(burst.end(), f.begin(), f.end());
    }
    asio::write(peer, asio::buffer(burst));
    ASSERT_TRUE(eventually([] { return NetWork::instance().smlist.size() == 3; }));
    frames(1);
    EXPECT_EQ(probe.received, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_TRUE(NetWork::instance().smlist.empty());
    frames(2);
    EXPECT_EQ(probe.received.size(), 3u);

    // Every read of instance is the same client: the server saw one connection only.
    EXPECT_EQ(&NetWork::instance(), &NetWork::instance());
    std::error_code ec;
    acceptor.accept(ec);
    EXPECT_EQ(ec, asio::error::would_block);
    EXPECT_EQ(logLinesWith("连接成功").size(), 1u);

    NetWork::closeInstance();
    clearServerOverride();
}
