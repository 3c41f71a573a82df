// The room server against blocking clients on loopback: rooms with a player limit, copies
// replicated to everyone in the room (later joiners included), transforms relayed, copies removed
// when their owner drops, and bad input dropping or refusing only its sender.

#include "tests/engine/net/room/RawRoomClient.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tumblet::test {
namespace {

using room::Kind;

// Every client connects before the first joins, and the joins then go one at a time, each waiting
// for its Joined, so the number of players in the room is known at every step.
TEST(RoomServer, FourPlayersShareARoomTheFifthIsRefusedAndStaysConnected) {
    ServerThread server;
    std::vector<std::unique_ptr<RawRoomClient>> clients;
    for (int i = 0; i < 5; ++i) clients.push_back(std::make_unique<RawRoomClient>(server.port()));
    for (int i = 0; i < 4; ++i) {
        RawRoomClient& c = *clients[i];
        c.join("rooms", 4);
        const auto joined = c.expect(Kind::Joined);
        ASSERT_TRUE(joined) << i;
        EXPECT_EQ(joined->fields["room"], "rooms");
        // The count already includes the joiner: the first sees "rooms 1/4" and the fourth "rooms
        // 4/4".
        EXPECT_EQ(joined->fields["description"], fmt::format("rooms {}/4", i + 1));
        c.spawn(c.viewId(), "PlayerSp", float(i), 1.0f);
        // The first player moves before the last one joins: the late joiner sees where it is now.
        if (i == 0) c.move(c.viewId(), 7.5f, -2.0f);
    }
    RawRoomClient& fifth = *clients[4];
    fifth.join("rooms", 4);
    const auto refused = fifth.expect(Kind::JoinRefused);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->fields["reason"], "full (4/4)");
    fifth.spawn(fifth.viewId());  // outside any room: refused, nothing replicated
    EXPECT_TRUE(fifth.expect(Kind::Refused));

    // Each member must have been told of the three other copies exactly once and never of its own,
    // whether it joined before them or after.
    for (int i = 0; i < 4; ++i) {
        const auto all = clients[i]->drain();
        std::vector<std::int32_t> seen;
        for (const auto& m : all) {
            if (m.kind != Kind::Spawned) continue;
            seen.push_back(m.are);
            EXPECT_EQ(m.fields["template"], "PlayerSp");
            // A Spawned message carries the owner's player number in `command`, and it must agree
            // with the number that the view id itself encodes.
            EXPECT_EQ(m.command, room::ownerOfView(m.are));
        }
        // Copies arrive in an order that depends on who joined when, so only `seen` is sorted.
        // `others` is built in client order, so the comparison needs view ids that rise with the
        // order in which the clients connected.
        std::sort(seen.begin(), seen.end());
        std::vector<std::int32_t> others;
        for (int j = 0; j < 4; ++j)
            if (j != i) others.push_back(clients[j]->viewId());
        EXPECT_EQ(seen, others) << "client " << i;
        if (i == 3) {
            // Client 0 moved before client 3 joined, so this Moved can only be the server telling
            // a newcomer the current position. Without it the copy would appear at its spawn
            // point, x 0 and y 1, instead of 7.5 and -2.
            const auto moved =
                std::find_if(all.begin(), all.end(), [&](const room::Message& m) { return m.kind == Kind::Moved; });
            ASSERT_NE(moved, all.end());
            EXPECT_EQ(moved->are, clients[0]->viewId());
            EXPECT_EQ(moved->floats, (std::vector<float>{7.5f, -2.0f, 0, 0}));
        }
    }
    // The fifth client was never let in, so it must not have received the copies of a room it only
    // asked to join.
    EXPECT_EQ(countKind(fifth.drain(), Kind::Spawned), 0u);
    // Still connected: it can join another room.
    fifth.join("other", 4);
    EXPECT_TRUE(fifth.expect(Kind::Joined));
    EXPECT_EQ(server.logCount("refused room \"rooms\": full (4/4)"), 1u);
}

// Every refusal here must cost b nothing but the request itself: the last step has b move its own
// copy and a still receive it.
TEST(RoomServer, MovesAreRelayedAndAnUpdateOfAnothersCopyIsRefused) {
    ServerThread server;
    RawRoomClient a(server.port()), b(server.port());
    ASSERT_TRUE(joinWithCopies({&a, &b}, "rooms"));
    ASSERT_TRUE(a.expect(Kind::Spawned));
    a.move(a.viewId(), 3, 4);
    const auto moved = b.expect(Kind::Moved);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->are, a.viewId());
    // In a Moved message `are` names the copy and `command` the player who moved it.
    EXPECT_EQ(moved->command, a.id());
    EXPECT_EQ(moved->floats, (std::vector<float>{3, 4, 0, 0}));
    // The numbers after the transform (the copy's scale and animation) are relayed as they came.
    const std::vector<float> withState{3, 4, -10, 0, -1, 1, 2, 7, 1, 0};
    // Ten numbers: the four of the transform and six more. The frame is built by hand because
    // `move` takes just the first two.
    a.sendBytes(room::frame(Kind::Transform, a.viewId(), 0, withState));
    const auto movedWithState = b.expect(Kind::Moved);
    ASSERT_TRUE(movedWithState);
    EXPECT_EQ(movedWithState->floats, withState);

    b.move(a.viewId(), 100, 100);
    const auto refused = b.expect(Kind::Refused);
    ASSERT_TRUE(refused);
    // The refusal names the kind of message it answers in `are`, not the view that was asked for.
    EXPECT_EQ(refused->are, static_cast<int>(Kind::Transform));
    // b already holds its refusal, so the server has dealt with the update by now; a relayed one
    // would turn up in this drain.
    EXPECT_EQ(countKind(a.drain(), Kind::Moved), 0u);
    EXPECT_EQ(server.logCount("refused: an update of view"), 1u);
    // b is not dropped for it, and a copy of a template not on the list is refused too.
    b.spawn(b.id() * room::kViewsPerPlayer + 2, "Boss");
    const auto notAllowed = b.expect(Kind::Refused);
    ASSERT_TRUE(notAllowed);
    EXPECT_EQ(notAllowed->fields["reason"], "template \"Boss\" is not allowed");
    EXPECT_EQ(countKind(a.drain(), Kind::Spawned), 0u);
    // A view id of another player's range is refused.
    b.spawn(a.id() * room::kViewsPerPlayer + 5);
    // View ids are handed out in blocks of kViewsPerPlayer, starting at the player number times
    // the block size, so this id belongs to a although no copy uses it.
    EXPECT_TRUE(b.expect(Kind::Refused));
    b.move(b.viewId(), 1, 2);
    EXPECT_TRUE(a.expect(Kind::Moved));
}

// Covers both ways out of a room: b closes its connection, while c sends Leave and stays
// connected. The others must see a Removed either way.
TEST(RoomServer, APlayerWhoDropsOrLeavesHasItsCopiesRemovedForTheOthers) {
    ServerThread server;
    RawRoomClient a(server.port());
    auto b = std::make_unique<RawRoomClient>(server.port());
    RawRoomClient c(server.port());
    for (RawRoomClient* cl : {&a, b.get(), &c}) {
        cl->join("rooms");
        ASSERT_TRUE(cl->expect(Kind::Joined));
        cl->spawn(cl->viewId());
    }
    const std::int32_t bView = b->viewId();
    b->close();
    const auto removed = a.expect(Kind::Removed);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->are, bView);
    const auto changed = a.expect(Kind::RoomChanged);
    ASSERT_TRUE(changed);
    // Two of three are left. The description would read the same when only a and b had joined, so
    // it is checked after the Removed that b's departure causes.
    EXPECT_EQ(changed->fields["description"], "rooms 2/4");
    c.sendBytes(room::frame(Kind::Leave, 0, 0));
    const auto cRemoved = a.expect(Kind::Removed);
    ASSERT_TRUE(cRemoved);
    EXPECT_EQ(cRemoved->are, c.viewId());
    // Just b counts as dropped; c's Leave is logged as leaving the room.
    EXPECT_EQ(server.logCount("dropped ("), 1u);  // disconnected, or reset when it left data unread
    EXPECT_EQ(server.logCount("left room \"rooms\""), 1u);
}

// Puts any length in front of any body; the two need not agree. With a length of 1 << 30 and one
// byte behind it, the server has to object to the length alone, since the rest never comes. The
// length is written in the byte order of the machine.
std::vector<std::uint8_t> rawFrame(std::int32_t length, std::vector<std::uint8_t> body) {
    std::vector<std::uint8_t> bytes(4);
    std::memcpy(bytes.data(), &length, 4);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// Each case uses a new sender that joins and spawns first, so the bystander can witness that the
// drop also removes the sender's copy.
TEST(RoomServer, BadInputDropsOnlyItsSender) {
    const std::vector<std::uint8_t> header9{2, 1, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* name;
        std::function<void(RawRoomClient&)> send;
        const char* logged;
    };
    const std::vector<Case> cases{
        {"negative length",
         [](RawRoomClient& c) {
             c.sendBytes(rawFrame(-5, {1, 2, 3}));
         },
         "malformed input: a frame length of -5"},
        {"short body",
         [](RawRoomClient& c) {
             // The length matches the body here, so the frame is complete and is rejected for
             // being too short.
             c.sendBytes(rawFrame(3, {1, 0, 0}));
         },
         "malformed input: a frame length of 3"},
        {"huge length", [](RawRoomClient& c) { c.sendBytes(rawFrame(1 << 30, {1})); },
         "malformed input: a frame length of 1073741824"},
        {"unknown kind", [](RawRoomClient& c) { c.sendBytes(room::frame(static_cast<Kind>(77), 0, 0)); },
         "an unknown message kind 77"},
        {"server's own kind", [](RawRoomClient& c) { c.sendBytes(room::frame(Kind::Moved, 0, 0)); },
         "an unknown message kind 105"},
        {"bad payload",
         [&](RawRoomClient& c) {
             auto body = header9;
             body.insert(body.end(), {0, 1, 0, 0, 0, 0xff, 0xff});
             // The length is correct, 9 + 7 = 16, so the frame passes the length checks and the
             // fault is found in the payload.
             c.sendBytes(rawFrame(static_cast<std::int32_t>(body.size()), body));
         },
         "malformed input: a bad payload"},
        {"not JSON",
         [](RawRoomClient& c) {
             // A well-formed frame whose payload is a bare string where a join needs a JSON
             // object.
             c.sendBytes(net::frameBytes(static_cast<std::uint8_t>(Kind::JoinOrCreate), 0, 0, std::any(std::string("rooms"))));
         },
         "not one JSON object"},
        {"short transform",
         [](RawRoomClient& c) {
             c.sendBytes(room::frame(Kind::Transform, c.viewId(), 0, std::vector<float>{1, 2, 3}));
         },
         "a transform of 3 numbers, not 4 to 64"},
        {"long transform",
         [](RawRoomClient& c) { c.sendBytes(room::frame(Kind::Transform, c.viewId(), 0, std::vector<float>(65, 1.0f))); },
         "a transform of 65 numbers, not 4 to 64"},
        {"not finite",
         [](RawRoomClient& c) {
             // The bad number is the fifth, after the four of the transform, so the check has to
             // cover the trailing numbers too.
             c.sendBytes(room::frame(Kind::Transform, c.viewId(), 0, std::vector<float>{1, 2, 0, 0, std::nanf("")}));
         },
         "a transform with a number that is not finite"},
        {"flood",
         [](RawRoomClient& c) {
             // Sent in one write so that they arrive together. With an allowance of 200 refilled
             // at 200 a second, the 100 above it would need half a second to be earned.
             std::vector<std::uint8_t> many;
             for (int i = 0; i < 300; ++i) {
                 const auto f = room::frame(Kind::Transform, c.viewId(), 0, std::vector<float>{1, 2, 0, 0});
                 many.insert(many.end(), f.begin(), f.end());
             }
             c.sendBytes(many);
         },
         "flood: more than 200 messages in a second"},
    };
    ServerThread server;
    RawRoomClient bystander(server.port());
    bystander.join("rooms", 16);
    ASSERT_TRUE(bystander.expect(Kind::Joined));
    bystander.spawn(bystander.viewId());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawRoomClient sender(server.port());
        sender.join("rooms", 16);
        ASSERT_TRUE(sender.expect(Kind::Joined));
        sender.spawn(sender.viewId());
        // Waiting for the copy to appear proves the spawn was handled before the bad input goes
        // out; otherwise there might be nothing to remove.
        ASSERT_TRUE(bystander.expect(Kind::Spawned));
        c.send(sender);
        EXPECT_TRUE(sender.closedByServer());
        const auto removed = bystander.expect(Kind::Removed);
        ASSERT_TRUE(removed);
        EXPECT_EQ(removed->are, sender.viewId());
        // The log is shared by all the cases, so each expected text must fit its own case alone
        // for the count to be one.
        EXPECT_EQ(server.logCount(c.logged), 1u) << ::testing::PrintToString(server.log());
        // Clears what is left over from this case, so that the next one does not read it as its
        // own.
        bystander.drain(50ms);
    }
    // The bystander is still served.
    RawRoomClient watcher(server.port());
    watcher.join("rooms", 16);
    ASSERT_TRUE(watcher.expect(Kind::Joined));
    bystander.move(bystander.viewId(), 5, 6);
    const auto moved = watcher.expect(Kind::Moved);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->floats[0], 5);
}

// Values just past a limit, such as a name of 65 bytes or a player limit of 0, get a reply with
// the reason, and the same connection goes on to join.
TEST(RoomServer, RequestsOutOfBoundsAreRefusedWithoutADrop) {
    ServerThread server;
    RawRoomClient a(server.port());
    a.join(std::string(65, 'r'));
    auto refused = a.expect(Kind::JoinRefused);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->fields["reason"], "a room name must have 1 to 64 bytes");
    a.join("rooms", 0);
    refused = a.expect(Kind::JoinRefused);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->fields["reason"], "a player limit must be 1 to 16");
    a.join("rooms", 2);
    ASSERT_TRUE(a.expect(Kind::Joined));
    // Built by hand to carry 2000 bytes of extra data, above the 1024 allowed.
    a.sendBytes(
        room::frame(Kind::Spawn, a.viewId(), 0, nlohmann::json{{"template", "PlayerSp"}, {"data", std::string(2000, 'x')}}));
    refused = a.expect(Kind::Refused);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->fields["reason"], "extra data longer than 1024 bytes");
    // A room's limit is the creator's: a later join asking for more does not raise it.
    RawRoomClient b(server.port()), c(server.port());
    b.join("rooms", 8);
    ASSERT_TRUE(b.expect(Kind::Joined));
    c.join("rooms", 8);
    // a and b fill the room of two that a created, so c is turned away although both later joins
    // asked for eight.
    ASSERT_TRUE(c.expect(Kind::JoinRefused));
    EXPECT_FALSE(a.closedByServer(100ms));
}

}  // namespace
}  // namespace tumblet::test
