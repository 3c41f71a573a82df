#pragma once
// WangluoTishi: shows what went wrong with the network on a label of its own, in the player's
// language (the text table's "NetError..." rows): the room service's fault with `room` set (the
// online scene), else the message client's (the net scene). The label is empty while nothing is
// wrong, and follows the fault as it changes (a room joined again clears it). It never makes the
// message client: before the first send there is nothing to report.

#include "engine/core/Application.h"
#include "game/foundation/Mono.h"

#include <string>

namespace tumblet {
class Text;
}

namespace tumblet::net {

class WangluoTishi : public Mono {
    TUMBLET_COMPONENT(WangluoTishi)

    tumblet::Ref<tumblet::Text> label;
    /// Watch the room service instead of the message client.
    bool room = false;

    /// The text table key of the fault now ("" when there is none).
    std::string faultKey() const;

protected:
    void onUpdate() override;

private:
    std::string m_key = "-";
    tumblet::SystemLanguage m_language = tumblet::SystemLanguage::Unknown;
};

}  // namespace tumblet::net
