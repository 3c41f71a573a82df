#pragma once
// NetMessage: the behaviour that hands the message client's received records to the game. Each
// frame it takes every queued record, oldest first (also those that arrive meanwhile), and calls
// its own MessageReceive with it by name, as a timed routine. The client is created, and connects,
// on this behaviour's first frame.

#include "engine/net/codec/SocketModle.h"
#include "engine/reflect/FieldTraits.h"
#include "game/foundation/Mono.h"

namespace tumblet {

/// A record as a method argument: {"type": 1, "are": 0, "command": 0, "message": "text" or null}.
template <>
struct FieldTraits<net::SocketModle> {
    static void read(const nlohmann::json& j, net::SocketModle& v, LoadContext&);
    static void write(const net::SocketModle& v, DumpContext&, nlohmann::json& out);
};

}  // namespace tumblet

/// The handler operation of a received record; nothing implements it.
class IHandler {
public:
    virtual ~IHandler() = default;
    virtual void MessageReceive(tumblet::net::SocketModle sm) = 0;
};

class NetMessage : public Mono {
    TUMBLET_COMPONENT(NetMessage)
protected:
    /// On the first frame: logs that the dispatcher is running.
    void onStart() override;
    /// Each frame: dispatches every queued record of NetWork::instance() to "MessageReceive".
    void onUpdate() override;

private:
    /// The handler of one received record. Empty: what the game does with a record is up to a
    /// derived class that registers its own "MessageReceive".
    void MessageReceive(tumblet::net::SocketModle modle);
};
