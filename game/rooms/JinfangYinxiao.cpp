/*
 * Compares the camera's target with the last one seen on each late update and plays the sound when
 * it changes from one room to another.
 */
#include "game/rooms/JinfangYinxiao.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/boxdrop/CameraPmManager.h"

using namespace tumblet;

TUMBLET_REFLECT(JinfangYinxiao) {
    t.base<Mono>();
    t.field("sound", &JinfangYinxiao::sound);
    t.field("quietStart", &JinfangYinxiao::quietStart);
}

void JinfangYinxiao::onStart() {
    Mono::onStart();
    m_since = 0;
}

void JinfangYinxiao::onLateUpdate() {
    m_since += Time::deltaTime();
    const Transform* room = CameraPmManager::instance ? CameraPmManager::instance->mubiao.get() : nullptr;
    if (room && room != m_room && m_room && m_since > quietStart && sound) sound->play();
    // Stored during the quiet time too; a null target leaves the last room remembered.
    if (room) m_room = room;
}
