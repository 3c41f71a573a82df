#pragma once
// Fixture for physics tests: a fresh engine with helpers that build small scenes in code.

#include "ContactRecorder.h"
#include "tests/support/EngineTest.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

#include <optional>

namespace tumblet::test {

class PhysicsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ContactRecorder::records().clear();
    }

    PhysicsWorld& world() { return engine->module<PhysicsWorld>(); }

    /// An object at `pos` with a box collider (and a recorder when `record`).
    GameObject& box(const std::string& name, Vec2 pos, Vec2 size, bool trigger = false, bool record = true) {
        GameObject& g = engine->createObject(name);
        g.transform().setPosition(Vec3(pos));
        auto& c = g.addComponent<BoxCollider2D>();
        c.setSize(size);
        c.setIsTrigger(trigger);
        if (record) g.addComponent<ContactRecorder>();
        return g;
    }

    GameObject& circle(const std::string& name, Vec2 pos, float radius, bool trigger = false, bool record = true) {
        GameObject& g = engine->createObject(name);
        g.transform().setPosition(Vec3(pos));
        auto& c = g.addComponent<CircleCollider2D>();
        c.setRadius(radius);
        c.setIsTrigger(trigger);
        if (record) g.addComponent<ContactRecorder>();
        return g;
    }

    /// Adds a body; dynamic bodies float (gravity scale 0) unless `gravity`.
    static Rigidbody2D& body(GameObject& g, BodyType type, bool gravity = false) {
        auto& rb = g.addComponent<Rigidbody2D>();
        rb.setBodyType(type);
        if (!gravity) rb.setGravityScale(0);
        return rb;
    }
};

}  // namespace tumblet::test
