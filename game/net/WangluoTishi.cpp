/*
 * Polls the current fault on each update, turns it into a text table key and rewrites the label
 * only when that key or the player's language differs from the pair last shown. The key is worked
 * out apart from the label, so the reflected "fault" property answers even when no label is set.
 */
#include "game/net/WangluoTishi.h"

#include "engine/net/RoomService.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Text.h"
#include "game/net/NetWork.h"
#include "game/ui/DuoyuWenben.h"

namespace tumblet::net {

TUMBLET_REFLECT(WangluoTishi) {
    t.base<Mono>();
    t.field("label", &WangluoTishi::label);
    t.field("room", &WangluoTishi::room);
    t.readOnly("fault", [](const WangluoTishi& w) { return w.faultKey(); });
}

std::string WangluoTishi::faultKey() const {
    if (room) {
        switch (RoomService::fault()) {
        case RoomService::Fault::None: return "";
        case RoomService::Fault::Unreachable: return "NetErrorConnect";
        case RoomService::Fault::Lost: return "NetErrorLost";
        case RoomService::Fault::Refused: return "NetErrorRoom";
        }
        return "";
    }
    // instance() would construct the client and block on its connect, so its existence is asked
    // first.
    if (!NetWork::hasInstance()) return "";
    switch (NetWork::instance().fault()) {
    case NetWork::Fault::None: return "";
    case NetWork::Fault::Connect: return "NetErrorConnect";
    case NetWork::Fault::Lost: return "NetErrorLost";
    case NetWork::Fault::Send: return "NetErrorSend";
    }
    return "";
}

void WangluoTishi::onUpdate() {
    Mono::onUpdate();
    if (!label) return;
    const std::string key = faultKey();
    const SystemLanguage language = DuoyuWenben::playerLanguage();
    // m_key starts as "-", which faultKey() never returns, so the first update with a label writes
    // even without a fault.
    if (key == m_key && language == m_language) return;
    m_key = key;
    m_language = language;
    label->setText(key.empty() ? std::string() : DuoyuWenben::text("UI", key, language));
}

}  // namespace tumblet::net
