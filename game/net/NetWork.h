#pragma once
// The game's TCP message client: one lazily created object that connects to the server of the
// settings when first used (giving up after the settings' connect timeout), receives on the
// transport's I/O thread, cuts the bytes into frames and records and queues the records (smlist)
// for the game loop (at most MessageQueue's capacity: a full queue stops reading until the game
// takes records). It never reconnects: after a failed connect it
// stays idle, after a receive failure or the server's close it stays closed.

#include "engine/net/Transport.h"
#include "engine/net/codec/FrameCodec.h"
#include "game/net/MessageQueue.h"
#include "game/net/NetSettings.h"

#include <any>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tumblet::net {

class NetWork {
public:
    /// The one client, constructed (and connected, blocking the caller) on the first call with
    /// currentNetSettings(); the same object ever after. Game-loop thread only.
    static NetWork& instance();
    /// Closes the one client if it exists (the app calls this when it quits): the I/O thread is
    /// stopped and joined. The object stays the client, closed.
    static void closeInstance();
    /// Whether the one client has been created.
    static bool hasInstance();

    /// Connects to settings.host:settings.port through `transport` (the build's own when none is
    /// given), waiting at most settings.connectTimeout, and starts receiving. A failed or timed-out
    /// connect is logged with its error text and leaves the client idle. Natively the connect is
    /// over when this returns; in the browser it ends later, from the page's event loop.
    explicit NetWork(NetSettings settings, std::unique_ptr<Transport> transport = {});
    ~NetWork();
    NetWork(const NetWork&) = delete;
    NetWork& operator=(const NetWork&) = delete;

    /// Frames and sends one message in one blocking send. A send failure is logged as
    /// "网络错误，请重新登陆" followed by the error text, and not retried. A payload of an
    /// unregistered type throws nrbf::NrbfError to the caller.
    void write(std::uint8_t type, std::int32_t are, std::int32_t command, const std::any& meassage = {});

    /// Cuts one complete frame body off the receive cache (see decodeFrame).
    static std::optional<std::vector<std::uint8_t>> decode(ByteList& bylist) { return decodeFrame(bylist); }
    /// Turns a frame body into a record (see decodeRecord).
    static SocketModle decodes(std::vector<std::uint8_t> by) { return decodeRecord(std::move(by)); }

    /// Closes the connection and stops the I/O thread; idempotent.
    void close();

    /// Received records waiting for dispatch, oldest first. Bounded: while it is full nothing is
    /// read from the server (see MessageQueue).
    MessageQueue smlist;

    /// What last went wrong, for a message the player can read: Connect (no connection was
    /// made), Lost (the server closed it or a receive failed), Send (a message could not be sent).
    /// Any thread may ask.
    enum class Fault { None, Connect, Lost, Send };
    Fault fault() const { return m_fault.load(); }
    const std::string& host() const { return ip; }
    std::uint16_t serverPort() const { return port; }

private:
    void connected(std::error_code ec);
    void beginReceive();
    void ReceiveCallBack(std::error_code ec, std::size_t n);
    /// Cuts the cached bytes into records and queues them; false when the queue is full.
    bool onData();

    std::string ip;
    std::uint16_t port;
    std::unique_ptr<Transport> socket;
    ByteList bylist;  // receive side only
    bool isReading = false;
    bool isWrited = false;
    std::array<std::uint8_t, 1024> readBuff{};
    std::vector<SocketModle> m_batch;  // records cut by one onData, appended under one lock
    std::atomic<bool> m_closed{false};
    std::atomic<Fault> m_fault{Fault::None};
};

}  // namespace tumblet::net
