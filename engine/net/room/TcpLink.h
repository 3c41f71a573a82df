#pragma once
// TcpLink: a ByteLink over a TCP socket of the server's own io_context (standalone asio). Reads
// go one at a time into a fixed buffer. A send starts no write at once: the write is posted behind
// the handlers already due, and every block queued by then, or while a write is under way, goes out
// in one gathered system call, so the updates relayed to a player in one turn of the loop cost one
// write; with nothing else due the write follows at once.

#include "engine/net/room/ByteLink.h"

#include <asio/ip/tcp.hpp>

#include <array>
#include <deque>

namespace tumblet::room {

class TcpLink final : public ByteLink, public std::enable_shared_from_this<TcpLink> {
public:
    explicit TcpLink(asio::ip::tcp::socket socket);
    ~TcpLink() override;

    std::string peerName() const override { return m_peer; }
    std::string_view carrier() const override { return "TCP"; }
    void start(Receiver& receiver) override;
    void send(Bytes bytes) override;
    void close() override;

private:
    void read();
    void write();
    void end(std::string_view reason);

    asio::ip::tcp::socket m_socket;
    std::string m_peer;
    Receiver* m_receiver = nullptr;  // null once closed or ended
    std::array<std::uint8_t, 4096> m_buffer{};
    std::deque<Bytes> m_out;
    std::vector<Bytes> m_writing;  // the blocks of the write under way
    bool m_flushPosted = false;    // a write is posted to run after the handlers due
};

} // namespace tumblet::room
