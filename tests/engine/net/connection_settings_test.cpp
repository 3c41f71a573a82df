// The members every client's settings file shares (host, ports, connect timeout), read by one
// reader for the room service and the message client, and the launcher's override of the server.

#include "engine/net/ConnectionSettings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

namespace tumblet::test {
namespace {

using namespace std::chrono_literals;

ConnectionSettings read(const char* text) {
    ConnectionSettings s{"127.0.0.1", 5055, 5056, 1000ms};
    readConnectionSettings(parseSettingsObject(text, "test settings"), s, "test settings");
    return s;
}

TEST(ConnectionSettings, MembersLeftOutKeepTheirValuesAndGivenOnesReplaceThem) {
    const ConnectionSettings kept = read("{}");
    EXPECT_EQ(kept.host, "127.0.0.1");
    EXPECT_EQ(kept.port, 5055);
    EXPECT_EQ(kept.wsPort, 5056);
    EXPECT_EQ(kept.connectTimeout, 1000ms);
    const ConnectionSettings given = read(R"({"host": "10.0.0.2", "port": 4000, "wsPort": 4001, "connectTimeout": 2.5})");
    EXPECT_EQ(given.host, "10.0.0.2");
    EXPECT_EQ(given.port, 4000);
    EXPECT_EQ(given.wsPort, 4001);
    EXPECT_EQ(given.connectTimeout, 2500ms);
}

TEST(ConnectionSettings, TimeoutsRoundToTheNearestMillisecond) {
    // 1.001 s is 1000.9999... ms as a double: cutting the fraction would give 1000.
    const std::pair<const char*, std::chrono::milliseconds> cases[] = {
        {R"({"connectTimeout": 1.001})", 1001ms}, {R"({"connectTimeout": 0.01})", 10ms},
        {R"({"connectTimeout": 0.0104})", 10ms},  {R"({"connectTimeout": 0.0106})", 11ms},
        {R"({"connectTimeout": 600})", 600000ms}, {R"({"connectTimeout": 3})", 3000ms},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(read(text).connectTimeout, expected) << text;
}

TEST(ConnectionSettings, AWrongKindOrRangeIsRefusedNamingTheMember) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"host": 1})", "/host"},
        {R"({"port": 0})", "/port"},
        {R"({"port": 65536})", "/port"},
        {R"({"port": 18446744073709551615})", "/port"},  // wraps to -1 if read as signed
        {R"({"port": 18446744073709486081})", "/port"},  // 2^64 - 65535: wraps into range as signed
        {R"({"port": 80.5})", "/port"},
        {R"({"port": "80"})", "/port"},
        {R"({"wsPort": -1})", "/wsPort"},
        {R"({"connectTimeout": 0})", "/connectTimeout"},
        {R"({"connectTimeout": 0.009})", "/connectTimeout"},
        {R"({"connectTimeout": 601})", "/connectTimeout"},
        {R"({"connectTimeout": -1})", "/connectTimeout"},
        {R"({"connectTimeout": "3"})", "/connectTimeout"},
        {R"({"connectTimeout": null})", "/connectTimeout"},
        {R"({"connectTimeout": 1e400})", "test settings"},  // not JSON a double can hold
        {"[1, 2]", "expected a JSON object"},
        {"{\"host\": ", "test settings"},
    };
    for (const auto& [text, named] : cases) {
        try {
            read(text);
            ADD_FAILURE() << text << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << text << ": " << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("test settings", 0), 0u) << e.what();
        }
    }
}

TEST(ConnectionSettings, TheOverrideReplacesHostAndPortOnlyAndIsSafeToReadWhileSet) {
    ServerOverride o;
    ConnectionSettings s{"127.0.0.1", 5055, 5056, 1000ms};
    o.applyTo(s);
    EXPECT_EQ(s.host, "127.0.0.1");
    EXPECT_EQ(s.port, 5055);  // a native build connects to the TCP port
    o.set({"10.1.2.3", 4567});
    o.applyTo(s);
    EXPECT_EQ(s.host, "10.1.2.3");
    EXPECT_EQ(s.port, 4567);
    EXPECT_EQ(s.wsPort, 5056);
    EXPECT_EQ(s.connectTimeout, 1000ms);

    // One thread sets and clears it while another reads: each read sees one whole endpoint
    // (ThreadSanitizer checks the lock).
    o.clear();
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            o.set({i % 2 ? std::string(40, 'a') : std::string("b"), static_cast<std::uint16_t>(i % 2 ? 1111 : 2222)});
            o.clear();
        }
        stop = true;
    });
    while (!stop) {
        ConnectionSettings r{"c", 3333, 0, 1000ms};
        o.applyTo(r);
        const bool whole = (r.host == "c" && r.port == 3333) || (r.host == std::string(40, 'a') && r.port == 1111) ||
                           (r.host == "b" && r.port == 2222);
        if (!whole) {
            ADD_FAILURE() << "a torn read: " << r.host << ":" << r.port;
            break;
        }
    }
    writer.join();
}

}  // namespace
}  // namespace tumblet::test
