// The one reader of "HOST:PORT" that the launcher, the settings files and the servers share:
// every form a user or a hostile file may write, with what it gives.

#include "engine/net/codec/Endpoint.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tumblet::net {
namespace {

TEST(Endpoint, HostAndPortFormsGoodAndHostile) {
    struct Case {
        const char* text;
        std::optional<Endpoint> expected;
    };
    const Case cases[] = {
        {"192.168.1.9:7000", Endpoint{"192.168.1.9", 7000}},
        {"rooms.example.org:5055", Endpoint{"rooms.example.org", 5055}},
        {"localhost:1", Endpoint{"localhost", 1}},
        {"h:65535", Endpoint{"h", 65535}},
        {"h:00080", Endpoint{"h", 80}},
        {"[::1]:5056", Endpoint{"::1", 5056}},
        {"[2001:db8::7]:300", Endpoint{"2001:db8::7", 300}},
        {"", std::nullopt},
        {"host", std::nullopt},
        {":300", std::nullopt},
        {"host:", std::nullopt},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:99999999999999999999", std::nullopt},  // overflows any integer type
        {"host:4294967297", std::nullopt},            // 2^32 + 1: wraps to 1 in 32 bits
        {"host:000001", std::nullopt},                // more digits than a port has
        {"host:12x", std::nullopt},
        {"host:-1", std::nullopt},
        {"host:+80", std::nullopt},
        {"host: 80", std::nullopt},
        {"host:80 ", std::nullopt},
        {"ho st:80", std::nullopt},
        {"host\n:80", std::nullopt},
        {"::1:5056", std::nullopt},  // an IPv6 address needs its brackets
        {"[::1]", std::nullopt},
        {"[]:80", std::nullopt},
        {"[host]:80", std::nullopt},
        {"[::1:80", std::nullopt},
        {"::1]:80", std::nullopt},
        {"a:b:80", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseEndpoint(c.text), c.expected) << '"' << c.text << '"';
}

TEST(Endpoint, PortsAloneAndZeroOnlyWhereAServerLetsTheSystemPick) {
    EXPECT_EQ(parsePort("5055"), 5055);
    EXPECT_EQ(parsePort("0"), std::nullopt);
    EXPECT_EQ(parsePort("0", /*allowZero=*/true), 0);
    EXPECT_EQ(parsePort("65535", true), 65535);
    for (const char* bad : {"", "65536", "3e2", "300.0", "0x50", "-0", " 1", "1 ", "123456"}) {
        EXPECT_EQ(parsePort(bad, true), std::nullopt) << bad;
    }
}

TEST(Endpoint, HostsAloneKeepTheirTextAndLoseIPv6Brackets) {
    EXPECT_EQ(parseHost("rooms2.example.org"), "rooms2.example.org");
    EXPECT_EQ(parseHost("[::1]"), "::1");
    for (const char* bad : {"", "::1", "[]", "[name]", "a b", "tab\t"}) EXPECT_EQ(parseHost(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace tumblet::net
