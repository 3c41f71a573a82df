#pragma once
// TcpLink: a ByteLink over a TCP socket of the server's own io_context (standalone asio). Reads
// go one at a time into a fixed buffer: the sockets of an io_context's links are watched by one
// level-triggered epoll set, and each turn the set is ready every link with bytes reads once
// (one system call per batch of bytes). Sent bytes are appended to one output buffer; a send
// starts no write at once: the links sent something are listed, and one handler posted behind
// the handlers already due writes each of them once, so everything sent to a link in one turn of
// the loop (the updates of several players) goes out in one system call. The list belongs to the
// io_context (an asio service), whose one thread runs every link of it. The write is tried at once without waiting (most take all
// of it); only what the socket did not take waits for it to drain, in one asynchronous write, while later bytes gather in the
// other buffer. The two buffers keep their storage from write to write, so relaying costs no allocation.

#include "engine/net/room/ByteLink.h"

#include <asio/ip/tcp.hpp>

#include <array>

namespace tumblet::room {

class TcpFlushList;
class TcpReadyList;

class TcpLink final : public ByteLink, public std::enable_shared_from_this<TcpLink> {
public:
    explicit TcpLink(asio::ip::tcp::socket socket);
    ~TcpLink() override;

    std::string peerName() const override { return m_peer; }
    std::string_view carrier() const override { return "TCP"; }
    void start(Receiver& receiver) override;
    void send(Bytes bytes) override;
    void sendCopy(std::span<const std::uint8_t> bytes) override;
    void close() override;

private:
    friend class TcpFlushList;
    friend class TcpReadyList;
    void receive();
    void read();
    void flush();
    void writeRest(std::size_t from);
    void end(std::string_view reason);

    asio::ip::tcp::socket m_socket;
    TcpFlushList& m_flushList;  // the io_context's links to write this turn
    TcpReadyList& m_readyList;  // the io_context's links watched for bytes to read
    std::string m_peer;
    Receiver* m_receiver = nullptr;  // null once closed or ended
    std::array<std::uint8_t, 4096> m_buffer{};
    std::vector<std::uint8_t> m_out;      // bytes sent to the link and not yet handed to the socket
    std::vector<std::uint8_t> m_writing;  // the bytes of the asynchronous write under way
    bool m_waiting = false;               // an asynchronous write is under way
    bool m_flushPosted = false;           // listed to be written after the handlers due
};

}  // namespace tumblet::room
