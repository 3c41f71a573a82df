#pragma once
// Position, rotation and scale of a scene object, relative to its parent (local) and to the world.
// Every scene object has exactly one transform; parent changes keep the world pose by default.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <vector>

namespace tumblet {

class Transform : public Component {
public:
    Transform() = default;
    ~Transform() override;

    Vec3 localPosition() const { return m_localPosition; }
    Quat localRotation() const { return m_localRotation; }
    Vec3 localScale() const { return m_localScale; }
    void setLocalPosition(Vec3 p);
    void setLocalRotation(Quat q);
    void setLocalScale(Vec3 s);
    Vec3 localEulerAngles() const { return m_localRotation.eulerAngles(); }
    void setLocalEulerAngles(Vec3 deg) { setLocalRotation(Quat::euler(deg)); }

    /// World position, rotation and the lossy world scale (product of the scales up the chain).
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void setPosition(Vec3 p);
    void setRotation(Quat q);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vec3 deg) { setRotation(Quat::euler(deg)); }

    /// Local-to-world conversion of a point and its inverse.
    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    void translate(Vec3 delta) { setPosition(position() + delta); }

    Transform* parent() const { return m_parent; }
    /// Moves this transform under `parent` (nullptr: to the scene root), last among its siblings.
    /// With worldPositionStays the world pose is kept, else the local values are kept. Refused with
    /// one log line while this object or `parent`'s is being destroyed (from their onDisable and
    /// onDestroy hooks), so that a destroyed tree never loses or gains an object on the way.
    void setParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(m_children.size()); }
    /// The child at `index`; throws IndexOutOfRangeError outside 0..childCount()-1.
    Transform& getChild(int index) const;
    const std::vector<Transform*>& children() const { return m_children; }
    /// The first direct child of that name, or nullptr.
    Transform* find(const std::string& childName) const;
    int siblingIndex() const;
    Transform& root();
    bool isChildOf(const Transform& other) const;

    /// The stamp taken by the last write of this transform's position (setLocalPosition,
    /// setPosition, translate); 0 if it was never written. Parenting does not count: it keeps the
    /// local or the world values and places nothing. Lets a component made earlier tell whether its
    /// object has been placed since (see globalVersion()).
    std::uint64_t positionVersion() const { return m_positionVersion; }

    /// A stamp of the world pose: it takes a value it never had before whenever this transform or
    /// one of its ancestors is moved, turned, scaled or re-parented (every change takes the next
    /// number of one process-wide counter, and the stamp is the newest along the parent chain), so
    /// that a system that kept the stamp of its last look sees any change, a re-parent included.
    std::uint64_t worldVersion() const;
    /// The newest stamp of any transform (lets systems skip a scan when nothing moved).
    static std::uint64_t globalVersion() { return s_globalVersion; }

    /// The change list: transforms whose local pose or parent changed since the list was last
    /// taken, each once; a listed transform stands for its whole subtree. A system that keeps
    /// things in step with transforms takes the list and visits only what is under it. There is one
    /// list per process: a taker that sees movedTakes() differ from the count after its own last
    /// take knows that someone else took moves it never saw, and must look at everything.
    static bool anyMoved() { return !s_moved.empty(); }
    /// Hands the list over (entries may be nullptr: transforms destroyed since they moved) and
    /// starts a new one.
    static void takeMoved(std::vector<Transform*>& out);
    static std::uint64_t movedTakes() { return s_movedTakes; }

private:
    friend class GameObject;
    friend class Engine;
    void touched() {
        m_version = ++s_globalVersion;
        if (m_movedIndex < 0) {
            m_movedIndex = static_cast<std::int64_t>(s_moved.size());
            s_moved.push_back(this);
        }
    }

    Vec3 m_localPosition;
    Quat m_localRotation;
    Vec3 m_localScale = Vec3::one();
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    std::uint64_t m_version = 0;          // the counter's value at this transform's last change
    std::uint64_t m_positionVersion = 0;  // the counter's value at the last write of the position
    std::int64_t m_movedIndex = -1;       // place in the change list, or -1 when not listed
    static inline std::uint64_t s_globalVersion = 0;
    static inline std::vector<Transform*> s_moved;  // the change list
    static inline std::uint64_t s_movedTakes = 0;   // how often the list was taken
};

}  // namespace tumblet
