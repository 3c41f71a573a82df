#pragma once
// ErrorContorl: the behaviour on the error notice template. It shows a message on its label and
// removes its notice after `zihui` seconds (scaled time, like every delayed destruction).

#include "game/foundation/Mono.h"

#include <string>

namespace tumblet {
class Text;
}

class ErrorContorl : public Mono {
    TUMBLET_COMPONENT(ErrorContorl)

    /// Seconds from showing the message until the notice destroys itself; 0 = at the end of the frame.
    float zihui = 0.3f;
    /// The label that shows the message.
    tumblet::Ref<tumblet::Text> lab;

    /// Shows `msg` as it is and schedules the notice's destruction after `zihui` seconds.
    void chushihua(std::string msg);
};
