#include "game/net/NetWork.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"

#include <mutex>

namespace tumblet::net {
namespace {

std::unique_ptr<NetWork>& slot() {
    static std::unique_ptr<NetWork> nw;
    return nw;
}

constexpr std::string_view kConnected = "连接成功";
constexpr std::string_view kServerClosed = "远程服务器主动断开连接";
constexpr std::string_view kSendFailed = "网络错误，请重新登陆";

}  // namespace

NetWork& NetWork::instance() {
    std::unique_ptr<NetWork>& nw = slot();
    if (!nw) {
        nw = std::make_unique<NetWork>(currentNetSettings());
        // Its I/O thread is stopped and joined when the app shuts down.
        Application::atShutdown(&NetWork::closeInstance);
    }
    return *nw;
}

bool NetWork::hasInstance() { return slot() != nullptr; }

void NetWork::closeInstance() {
    if (slot()) slot()->close();
}

NetWork::NetWork(NetSettings settings, std::unique_ptr<Transport> transport)
    : ip(std::move(settings.host)), port(settings.port), socket(transport ? std::move(transport) : Transport::makeDefault()) {
    (void)isWrited;
    // A full queue stops the receive (the server is held back by TCP); the game loop's take
    // starts it again.
    smlist.setResume([this] {
        if (!m_closed) beginReceive();
    });
    // Natively the result comes before startConnect returns; in the browser once the socket opened.
    socket->startConnect(ip, port, settings.connectTimeout, [this](std::error_code ec) { connected(ec); });
}

void NetWork::connected(std::error_code ec) {
    if (m_closed) return;
    try {
        if (ec) throw std::system_error(ec);
        beginReceive();
        Log::line(kConnected);
    } catch (const std::exception& e) {
        const auto* se = dynamic_cast<const std::system_error*>(&e);
        Log::line(se ? se->code().message() : e.what());
        m_fault = Fault::Connect;
    }
}

NetWork::~NetWork() { close(); }

void NetWork::close() {
    m_closed = true;
    if (socket) socket->shutdown();
}

void NetWork::beginReceive() {
    socket->receive(readBuff, [this](std::error_code ec, std::size_t n) { ReceiveCallBack(ec, n); });
}

void NetWork::ReceiveCallBack(std::error_code ec, std::size_t n) {
    if (m_closed) return;  // our own close at quit: not a server disconnect
    try {
        if (ec) throw std::system_error(ec);
        if (n == 0) throw std::runtime_error("the server closed the connection");
        bylist.append(std::span<const std::uint8_t>(readBuff.data(), n));
        bool room = true;
        if (!isReading) {
            isReading = true;
            room = onData();
        }
        if (room) beginReceive();
    } catch (...) {  // whatever ends the receive ends the connection, never the I/O loop
        Log::line(kServerClosed);
        m_fault = Fault::Lost;
        bylist.clear();
        socket->close();
    }
}

bool NetWork::onData() {
    struct ReadingFlag {
        bool& flag;
        ~ReadingFlag() { flag = false; }
    } reading{isReading};
    // Same as taking each body with decode and reading it with decodes, without copying bodies.
    // The records of one receive are appended together; those cut before a bad frame still are.
    try {
        while (std::optional<SocketModle> sm = decodeNextRecord(bylist)) {
            if (!Log::silenced()) Log::line(payloadText(sm->message));
            m_batch.push_back(std::move(*sm));
        }
    } catch (...) {
        smlist.pushAll(m_batch);
        throw;
    }
    return smlist.pushAll(m_batch);
}

void NetWork::write(std::uint8_t type, std::int32_t are, std::int32_t command, const std::any& meassage) {
    const std::vector<std::uint8_t> frame = frameBytes(type, are, command, meassage);
    std::error_code ec = m_closed ? std::make_error_code(std::errc::not_connected) : socket->send(frame);
    if (ec) {
        Log::format("{}{}", kSendFailed, ec.message());
        // A send on a connection that never opened or has ended keeps that reason.
        if (m_fault == Fault::None) m_fault = Fault::Send;
    }
}

}  // namespace tumblet::net
