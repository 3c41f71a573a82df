// Room servers that share a room directory: a room lives on one server, clients that ask another
// are redirected there and end in the same room, a room that empties or whose server stops is
// given up so that it can be made elsewhere, and a directory that cannot be asked refuses the join.

#include "tests/engine/net/room/MemoryDirectory.h"
#include "tests/engine/net/room/RawRoomClient.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>

namespace tumblet::test {
namespace {

using room::Kind;

/// A server on its own thread that shares `shared` with the others of the test.
std::unique_ptr<ServerThread> sharingServer(const std::shared_ptr<MemoryDirectory::Shared>& shared) {
    auto server = std::make_unique<ServerThread>();
    server->onServerThread([&] {
        server->server().useDirectory(
            std::make_shared<MemoryDirectory>(shared, room::ServerAddress{"127.0.0.1", server->port(), 0}));
    });
    return server;
}

/// A client that joined `name`, first on `port` and then where a redirect sent it.
struct Joined {
    std::unique_ptr<RawRoomClient> client;
    std::uint16_t port = 0;
    std::optional<room::Message> redirect;
    std::optional<room::Message> answer;  // Joined or JoinRefused
};

Joined joinFollowing(std::uint16_t port, const std::string& name) {
    Joined j;
    j.port = port;
    j.client = std::make_unique<RawRoomClient>(port);
    j.client->join(name);
    for (int hops = 0; hops < 3; ++hops) {
        std::optional<room::Message> m;
        while ((m = j.client->next()) && m->kind != Kind::Joined && m->kind != Kind::JoinRefused && m->kind != Kind::Redirect) {}
        if (!m || m->kind != Kind::Redirect) {
            j.answer = m;
            return j;
        }
        j.redirect = m;
        j.port = static_cast<std::uint16_t>(m->fields["port"].get<int>());
        j.client = std::make_unique<RawRoomClient>(j.port);
        j.client->join(name);
    }
    return j;
}

TEST(RoomDirectory, ClientsSentToEitherServerEndInOneRoomOnOneServer) {
    auto shared = std::make_shared<MemoryDirectory::Shared>();
    auto a = sharingServer(shared);
    auto b = sharingServer(shared);
    std::vector<Joined> players;
    for (int i = 0; i < 5; ++i) players.push_back(joinFollowing((i % 2 ? a : b)->port(), "rooms"));
    // The first made it on b; the others, sent to a or to b, are all in b's room.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(players[i].answer);
        EXPECT_EQ(players[i].answer->kind, Kind::Joined);
        EXPECT_EQ(players[i].port, b->port());
        EXPECT_EQ(players[i].answer->fields["description"], fmt::format("rooms {}/4", i + 1));
        EXPECT_EQ(players[i].redirect.has_value(), i % 2 == 1);
    }
    const room::Message& redirect = *players[1].redirect;
    EXPECT_EQ(redirect.fields, (nlohmann::json{{"room", "rooms"}, {"host", "127.0.0.1"}, {"port", b->port()}, {"wsPort", 0}}));
    EXPECT_EQ(a->logCount(fmt::format("sent to 127.0.0.1:{} for room \"rooms\"", b->port())), 2u);
    // The limit holds across servers: the fifth is refused by the room's server.
    ASSERT_TRUE(players[4].answer);
    EXPECT_EQ(players[4].answer->kind, Kind::JoinRefused);
    EXPECT_EQ(players[4].answer->fields["reason"], "full (4/4)");
    EXPECT_EQ(a->logCount("joined room"), 0u);

    // Everyone leaves: b gives the room up, and the next player makes it where it asks.
    players.clear();
    for (int i = 0; i < 100 && shared->holder("rooms").port != 0; ++i) std::this_thread::sleep_for(10ms);
    const Joined again = joinFollowing(a->port(), "rooms");
    ASSERT_TRUE(again.answer);
    EXPECT_EQ(again.answer->kind, Kind::Joined);
    EXPECT_FALSE(again.redirect);
    EXPECT_EQ(shared->holder("rooms").port, a->port());

    // A server that stops gives its rooms up at once.
    a->stop();
    EXPECT_EQ(shared->holder("rooms").port, 0);
    const Joined afterStop = joinFollowing(b->port(), "rooms");
    ASSERT_TRUE(afterStop.answer);
    EXPECT_EQ(afterStop.answer->kind, Kind::Joined);
    EXPECT_EQ(afterStop.answer->fields["description"], "rooms 1/4");
}

TEST(RoomDirectory, AJoinIsRefusedWhenTheDirectoryCannotBeAskedAndRoomsHereStayServed) {
    auto shared = std::make_shared<MemoryDirectory::Shared>();
    auto server = sharingServer(shared);
    const Joined first = joinFollowing(server->port(), "rooms");
    ASSERT_TRUE(first.answer);
    ASSERT_EQ(first.answer->kind, Kind::Joined);
    {
        std::lock_guard lock(shared->mutex);
        shared->failing = true;
    }
    const Joined refused = joinFollowing(server->port(), "other");
    ASSERT_TRUE(refused.answer);
    EXPECT_EQ(refused.answer->kind, Kind::JoinRefused);
    EXPECT_EQ(refused.answer->fields["reason"], "the room directory cannot be reached");
    EXPECT_EQ(server->logCount("room directory: no directory"), 1u);
    // A room this server holds needs no directory to be joined.
    const Joined second = joinFollowing(server->port(), "rooms");
    ASSERT_TRUE(second.answer);
    EXPECT_EQ(second.answer->kind, Kind::Joined);
    EXPECT_EQ(second.answer->fields["description"], "rooms 2/4");
}

}  // namespace
}  // namespace tumblet::test
