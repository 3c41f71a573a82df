#include "game/platformer/monsters/GuaiwuJibai.h"

#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/SpriteRenderer.h"

#include <algorithm>

using namespace tumblet;

TUMBLET_REFLECT(GuaiwuJibai) {
    t.base<Mono>();
    t.field("guaiwu", &GuaiwuJibai::guaiwu).required();
    t.field("xuetiao", &GuaiwuJibai::xuetiao);
    t.field("yinxiao", &GuaiwuJibai::yinxiao);
    t.field("jizhong", &GuaiwuJibai::jizhong);
    t.field("diaoluo", &GuaiwuJibai::diaoluo);
    t.field("xiaoshiTime", &GuaiwuJibai::xiaoshiTime);
    t.field("zhongli", &GuaiwuJibai::zhongli);
    t.readOnly("jibai", [](const GuaiwuJibai& j) { return j.m_defeated; });
}

void GuaiwuJibai::onStart() {
    Mono::onStart();
    m_life = guaiwu->life;
}

void GuaiwuJibai::onFixedUpdate() {
    // Weapon hits lower life in the physics step's trigger contacts: the strike is heard and the
    // defeat starts in the step after, before the monster acts again.
    if (m_defeated) return;
    const float life = guaiwu->life;
    if (life < m_life && jizhong) jizhong->play();
    m_life = life;
    if (life <= 0) defeat();
}

void GuaiwuJibai::onUpdate() {
    if (!m_defeated) return;
    m_time += Time::deltaTime();
    const float alpha = std::clamp(1 - m_time / std::max(xiaoshiTime, 0.01f), 0.0f, 1.0f);
    for (SpriteRenderer* s : gameObject().getComponentsInChildren<SpriteRenderer>(true)) {
        Color c = s->color();
        c.a = alpha;
        s->setColor(c);
    }
}

void GuaiwuJibai::defeat() {
    m_defeated = true;
    GuaiwuJilei& monster = *guaiwu;
    GameObject& body = monster.gameObject();
    // The hit state, then nothing of the monster acts again: its behaviours (this one excepted)
    // stop and its colliders go, which also ends every contact with the hero.
    monster.shouji = true;
    monster.isAtk = false;
    if (monster.an) monster.an->setTrigger(GuaiwuJilei::kHitState);
    for (Behaviour* b : body.getComponentsInChildren<Behaviour>(true))
        if (b != this) b->setEnabled(false);
    for (Collider2D* c : body.getComponentsInChildren<Collider2D>(true)) c->setEnabled(false);
    if (monster.gangti) {
        monster.gangti->setGravityScale(zhongli);
        monster.gangti->setVelocity({0, 1.5f});  // a little hop before the fall
    }
    if (xuetiao && xuetiao->xuetiaoGo) destroy(*xuetiao->xuetiaoGo);
    if (yinxiao) yinxiao->play();
    if (diaoluo) {
        const Vec3 at = body.transform().position();
        instantiate(diaoluo, Vec3{at.x, at.y, 0});
    }
    destroy(body, xiaoshiTime);
}
