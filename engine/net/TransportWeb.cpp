// The web choice of transport: the page's WebSocket.

#include "engine/net/Transport.h"

#include "engine/net/WebSocketTransport.h"

namespace tumblet {

std::unique_ptr<Transport> Transport::makeDefault() { return std::make_unique<WebSocketTransport>(); }

bool Transport::usesWebSocket() { return true; }

}  // namespace tumblet
