#include "engine/net/RoomService.h"

namespace tumblet {

RoomService& RoomService::get() { return Engine::current().module<RoomService>(); }

} // namespace tumblet
