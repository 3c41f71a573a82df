// Tests that open a networked scene keep to themselves: the fixture of the shipped scenes points the
// online room and the message client at endpoints of the test's own, so a server of another
// process listening on the game's default addresses (a developer's room server, another test's
// game serving its room) neither joins the test's players nor is joined by them.

#include "PhoneTest.h"

#include "engine/net/RoomService.h"
#include "game/net/NetSettings.h"
#include "tests/support/EngineTest.h"

#include <asio.hpp>

#include <chrono>
#include <cstdio>
#include <thread>

namespace phone_test {
namespace {

using namespace std::chrono_literals;

std::uint16_t defaultPort(const char* scene) {
    const std::string file =
        test::readFile(Assets::root() / "settings" / (std::string(scene) == "online" ? "room.json" : "net.json"));
    return std::string(scene) == "online" ? RoomSettings::parse(file).port : net::parseNetSettings(file).port;
}

TEST_F(PhoneTest, NetworkedScenesConnectNowhereNearTheDefaultAddresses) {
    int checked = 0;
    for (const char* scene : {"online", "net"}) {
        asio::io_context io;
        asio::ip::tcp::acceptor stranger(io);
        asio::error_code ec;
        stranger.open(asio::ip::tcp::v4(), ec);
        if (!ec) stranger.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
        if (!ec) stranger.bind({asio::ip::address_v4::loopback(), defaultPort(scene)}, ec);
        if (!ec) stranger.listen(8, ec);
        if (ec) {  // another process listens there: what this test keeps out cannot be set up
            std::printf("the default port of %s is taken here (%s): not checked\n", scene, ec.message().c_str());
            continue;
        }
        ++checked;
        stranger.non_blocking(true);
        load(scene);
        bool joined = false;
        for (int i = 0; i < 60 && !joined; ++i) {
            frames(1);
            std::this_thread::sleep_for(5ms);
            asio::ip::tcp::socket peer(io);
            stranger.accept(peer, ec);
            joined = !ec;
        }
        EXPECT_FALSE(joined) << scene << " connected to a server on the default port";
        engine->loadSceneNow("games");  // leaves the room before the next scene
        frames(2);
    }
    if (checked == 0) GTEST_SKIP() << "both default ports are taken on this machine";
}

}  // namespace
}  // namespace phone_test
