// The native choice of transport: asio over TCP.

#include "engine/net/Transport.h"

#include "engine/net/AsioTransport.h"

namespace tumblet {

std::unique_ptr<Transport> Transport::makeDefault() { return std::make_unique<AsioTransport>(); }

bool Transport::usesWebSocket() { return false; }

}  // namespace tumblet
