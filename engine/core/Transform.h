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

    /// A stamp of the world pose: it takes a value it never had before whenever this transform or
    /// one of its ancestors is moved, turned, scaled or re-parented (every change takes the next
    /// number of one process-wide counter, and the stamp is the newest along the parent chain), so
    /// that a system that kept the stamp of its last look sees any change, a re-parent included.
    std::uint64_t worldVersion() const;
    /// The newest stamp of any transform (lets systems skip a scan when nothing moved).
    static std::uint64_t globalVersion() { return s_globalVersion; }

private:
    friend class GameObject;
    friend class Engine;
    void touched() { m_version = ++s_globalVersion; }

    Vec3 m_localPosition;
    Quat m_localRotation;
    Vec3 m_localScale = Vec3::one();
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    std::uint64_t m_version = 0;  // the counter's value at this transform's last change
    static inline std::uint64_t s_globalVersion = 0;
};

} // namespace tumblet
