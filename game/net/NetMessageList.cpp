/*
 * Adds a visible log and a send button to the dispatcher it derives from; registering showRecord
 * under the name "MessageReceive" routes the drained records to it.
 */
#include "game/net/NetMessageList.h"

#include "engine/net/codec/FrameCodec.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/net/NetWork.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

TUMBLET_REFLECT(NetMessageList) {
    t.base<NetMessage>();
    t.field("list", &NetMessageList::list);
    t.field("sendText", &NetMessageList::sendText);
    t.field("sendType", &NetMessageList::sendType);
    t.field("sendCommand", &NetMessageList::sendCommand);
    t.field("maxLines", &NetMessageList::maxLines);
    t.method("sendMessage", &NetMessageList::sendMessage);
    t.method("MessageReceive", &NetMessageList::showRecord);
}

void NetMessageList::sendMessage() {
    // Counted before the write, so the first frame carries 1 and a failed send still uses up its
    // number.
    ++m_sent;
    tumblet::net::NetWork::instance().write(static_cast<std::uint8_t>(sendType), m_sent, sendCommand, sendText);
}

void NetMessageList::showRecord(tumblet::net::SocketModle sm) {
    // The trim after this keeps at least one line: a maxLines of 0 or less acts as 1.
    m_lines.push_back(
        fmt::format("type={} are={} command={} {}", sm.type, sm.are, sm.command, tumblet::net::payloadText(sm.message)));
    while (static_cast<int>(m_lines.size()) > std::max(1, maxLines)) m_lines.pop_front();
    list->setText(fmt::format("{}", fmt::join(m_lines, "\n")));
}
