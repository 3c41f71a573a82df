#pragma once
// TcpLink: a ByteLink over a TCP socket of the server's own io_context (standalone asio). Reads
// go one at a time into a fixed buffer; blocks queued while a write is under way go out together
// in the next write (one gathered system call), so a burst of relayed updates costs one write.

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
};

} // namespace tumblet::room
