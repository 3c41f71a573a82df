/*
 * Empties the message client's queue once per frame and starts a "MessageReceive" routine for each
 * record, packed in a std::any. The field traits at the top convert a record to and from JSON, so
 * that it can serve as a method argument.
 */
#include "game/net/NetMessage.h"

#include "engine/core/Log.h"
#include "engine/net/codec/FrameCodec.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/net/NetWork.h"

#include <nlohmann/json.hpp>

using tumblet::net::NetWork;
using tumblet::net::SocketModle;

namespace tumblet {

void FieldTraits<SocketModle>::read(const nlohmann::json& j, SocketModle& v, LoadContext&) {
    if (!j.is_object()) throwExpected("a message record", j);
    // A missing member reads as 0, but one that is present and not an integer, null included, is
    // an error.
    const auto number = [&](const char* key) -> std::int64_t {
        if (!j.contains(key)) return 0;
        if (!j[key].is_number_integer()) throwExpected("an integer", j[key]);
        return j[key].get<std::int64_t>();
    };
    v.type = static_cast<std::uint8_t>(number("type"));
    v.are = static_cast<std::int32_t>(number("are"));
    v.command = static_cast<std::int32_t>(number("command"));
    // Cleared first, so a missing or null message does not leave the payload of an earlier value.
    v.message.reset();
    if (j.contains("message") && !j["message"].is_null()) {
        if (!j["message"].is_string()) throwExpected("a text or null", j["message"]);
        v.message = j["message"].get<std::string>();
    }
}

void FieldTraits<SocketModle>::write(const SocketModle& v, DumpContext&, nlohmann::json& out) {
    out = {{"type", v.type}, {"are", v.are}, {"command", v.command}, {"message", net::payloadText(v.message)}};
}

}  // namespace tumblet

TUMBLET_REFLECT(NetMessage) {
    t.base<Mono>();
    t.method("MessageReceive", &NetMessage::MessageReceive);
}

void NetMessage::onStart() { tumblet::Log::line("进入了NetMessage方法"); }

void NetMessage::onUpdate() {
    // The handler is found by its registered name, which is how NetMessageList gets the records in
    // its showRecord.
    NetWork::instance().smlist.drain([this](SocketModle sm) { startRoutine("MessageReceive", std::any(std::move(sm))); });
}

void NetMessage::MessageReceive(SocketModle) {}
