#pragma once
// NetMessageList: the dispatcher of the scene "net". It shows each received record as one line of
// a UI label (type, are, command, payload as text), newest last, and sends a message frame with a
// string payload when its button is pressed.

#include "engine/core/Object.h"
#include "engine/ui/Text.h"
#include "game/net/NetMessage.h"

#include <deque>
#include <string>

class NetMessageList : public NetMessage {
    TUMBLET_COMPONENT(NetMessageList)
public:
    tumblet::Ref<tumblet::Text> list;  ///< the label that lists received records; required
    std::string sendText = "你好";     ///< payload of each sent frame
    int sendType = 1;                  ///< type byte of each sent frame
    int sendCommand = 1;               ///< command of each sent frame; `are` counts the sends from 1
    int maxLines = 14;                 ///< the label keeps this many newest lines

    /// Bound to the send button: one frame (sendType, sends so far, sendCommand, sendText).
    void sendMessage();
    /// Handler of one received record: appends its line to the label.
    void showRecord(tumblet::net::SocketModle sm);

private:
    std::deque<std::string> m_lines;
    int m_sent = 0;
};
