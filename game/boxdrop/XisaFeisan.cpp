/*
 * Draws three numbers at creation and turns them into direction, speed and spin, set once on the
 * fragment's body. A fragment without a Rigidbody2D is left as it is.
 */
#include "game/boxdrop/XisaFeisan.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/reflect/TypeBuilder.h"

#include <cmath>
#include <random>

using namespace tumblet;

TUMBLET_REFLECT(XisaFeisan) {
    t.base<Mono>();
    t.field("suduMin", &XisaFeisan::suduMin);
    t.field("suduMax", &XisaFeisan::suduMax);
    t.field("sanjiao", &XisaFeisan::sanjiao);
    t.field("xuanzhuan", &XisaFeisan::xuanzhuan);
}

void XisaFeisan::onCreate() {
    Mono::onCreate();
    Rigidbody2D* body = gameObject().getComponent<Rigidbody2D>();
    if (!body) return;
    // The seed depends on the creation index alone, so the same index gives the same kick.
    std::minstd_rand gen(static_cast<std::uint32_t>(gameObject().creationIndex() * 2654435761u + 1));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float a = unit(gen);
    const float s = unit(gen);
    const float w = unit(gen);
    // The angle is measured from straight up, hence sine for x and cosine for y. With sanjiao 70,
    // a draw of 0 gives -70 degrees (left), 0.5 gives 0.
    const float angle = (a * 2 - 1) * sanjiao * math::kDeg2Rad;
    const float speed = suduMin + (suduMax - suduMin) * s;
    body->setVelocity({std::sin(angle) * speed, std::cos(angle) * speed});
    body->setAngularVelocity((w * 2 - 1) * xuanzhuan);
}
