#pragma once
// A loopback address that never answers a connect, without leaving the machine: a listening socket
// whose accept queue is full. The system then drops further connection requests, so a connect to
// it stays in progress until the client gives up, as one to a filtered host does.

#include <asio.hpp>

#include <cerrno>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tumblet::test {

class SilentListener {
public:
    SilentListener() : m_acceptor(m_io) {
        using asio::ip::tcp;
        m_acceptor.open(tcp::v4());
        m_acceptor.bind(tcp::endpoint(asio::ip::address_v4::loopback(), 0));
        m_acceptor.listen(0);
        // Fill the queue: connect (without waiting) until one connect stays in progress.
        for (int i = 0; i < 16 && !m_silent; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0) break;
            m_fillers.push_back(fd);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(port());
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno == EINPROGRESS)
                m_silent = stillPending(fd);
        }
    }
    ~SilentListener() {
        for (int fd : m_fillers) ::close(fd);
    }
    asio::ip::tcp::endpoint endpoint() const { return m_acceptor.local_endpoint(); }
    std::uint16_t port() const { return endpoint().port(); }
    /// Whether the system drops connects here (else a test that needs it should skip).
    bool silent() const { return m_silent; }

private:
    // A connect still pending after a while: its request was dropped, not queued.
    static bool stillPending(int fd) {
        pollfd p{fd, POLLOUT, 0};
        return ::poll(&p, 1, 100) == 0;
    }
    asio::io_context m_io;
    asio::ip::tcp::acceptor m_acceptor;
    std::vector<int> m_fillers;
    bool m_silent = false;
};

}  // namespace tumblet::test
