#pragma once
// Base of the game's behaviours: a component with per-frame, physics-step, contact and tap hooks,
// timed routines and delayed calls by method name. Hooks are empty by default.

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

#include <any>
#include <string_view>

namespace tumblet {

class Collider2D;
struct Collision2D;

class Behaviour : public Component {
public:
    Behaviour() : Component(true) {}
    ~Behaviour() override;

    /// Once, before the first onUpdate, in the frame after the behaviour was created (step 4).
    virtual void onStart() {}
    /// Once per frame (step 7). Not called while inactive or disabled, nor before onStart.
    virtual void onUpdate() {}
    /// Once per physics step, before the world steps (step 5). Time::deltaTime() reads the fixed step.
    virtual void onFixedUpdate() {}
    /// Once per frame after the timed routines and animations, before drawing (step 9).
    virtual void onLateUpdate() {}

    /// Another collider entered, stays in (each physics step) or left a trigger of this object.
    virtual void onTriggerEnter(Collider2D& other) {}
    virtual void onTriggerStay(Collider2D& other) {}
    virtual void onTriggerExit(Collider2D& other) {}
    /// A solid contact of this object's collider began.
    virtual void onCollisionEnter(Collision2D& collision) {}
    /// The primary pointer went down over a collider of this object.
    virtual void onTap() {}

    /// Starts a timed routine owned by this behaviour; it runs at once up to its first wait.
    /// It stops when the behaviour is destroyed or its object is deactivated.
    void startRoutine(Routine routine);
    /// Calls the method `method` of this behaviour's class by name with one argument (or none when
    /// `arg` is empty). A method that returns a Routine is started as one; a plain method runs at once.
    /// Throws MissingNameError for an unknown name.
    void startRoutine(std::string_view method, std::any arg = {});
    /// Stops every timed routine of this behaviour.
    void stopAllRoutines();

    /// Calls the method `method` (no argument) after `delaySeconds` of scaled time.
    void invoke(std::string_view method, float delaySeconds);
    /// Whether a delayed call of `method` is pending.
    bool isInvoking(std::string_view method) const;
    void cancelInvoke();

    bool started() const { return m_started; }

private:
    friend class Engine;
    bool m_started = false;
    bool m_startQueued = false;
};

inline Behaviour* Component::asBehaviour() { return m_isBehaviour ? static_cast<Behaviour*>(this) : nullptr; }

/// Calls a method of `target`'s class by name (see Behaviour::startRoutine). Used by UI bindings,
/// delayed calls and animation events.
void callMethod(Component& target, std::string_view method, const std::any& arg = {});

}  // namespace tumblet
