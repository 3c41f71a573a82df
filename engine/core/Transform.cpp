/*
 * Works out world poses on demand by walking the parent chain; no world value is cached, so a read
 * costs as much as the tree is deep. The world setters convert their value through the parent and
 * hand it to the local setters. Every change to the local pose or the parent ends in touched(),
 * which stamps the transform and lists it for whoever calls takeMoved(). setParent() is the one
 * place here that relinks the tree, and it must keep the child lists, the engine's roots, the pose
 * and the active state in step.
 */
#include "engine/core/Transform.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

#include <algorithm>
#include <cmath>

namespace tumblet {
namespace {
// An axis scaled to 0 has no inverse; answering 0 keeps infinities and NaN from that division out
// of stored poses.
float safeDiv(float a, float b) { return std::fabs(b) < 1e-12f ? 0.0f : a / b; }
}  // namespace

Transform::~Transform() {
    // The slot stays (a taker skips it), so that tearing down many moved objects is linear.
    if (m_movedIndex >= 0) s_moved[static_cast<std::size_t>(m_movedIndex)] = nullptr;
}

void Transform::takeMoved(std::vector<Transform*>& out) {
    out.clear();
    // The cleared vector becomes the new list, so a taker that passes the same vector again reuses
    // its storage.
    out.swap(s_moved);
    // Without this reset a moved transform would not be listed again, and its destructor would
    // write to a stale place in the new list.
    for (Transform* t : out)
        if (t) t->m_movedIndex = -1;
    ++s_movedTakes;
}

void Transform::setLocalPosition(Vec3 p) {
    m_localPosition = p;
    touched();
    // Must follow touched(), which gives m_version its new stamp; before it, this would copy the
    // stamp of the previous change.
    m_positionVersion = m_version;
}
void Transform::setLocalRotation(Quat q) {
    m_localRotation = q.normalized();
    touched();
}
void Transform::setLocalScale(Vec3 s) {
    m_localScale = s;
    touched();
}

Vec3 Transform::transformPoint(Vec3 local) const {
    // Scale first, then rotate, then move. Unrotated, with scale 2 and position 5, a local x of 1
    // becomes 2 and then 7.
    const Vec3 inParent = m_localPosition + m_localRotation * Vec3::scale(m_localScale, local);
    return m_parent ? m_parent->transformPoint(inParent) : inParent;
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    // Undoes transformPoint() in reverse, outermost ancestor first: 7 in the parent becomes 2,
    // then 1. On an axis of scale 0 the result is 0.
    const Vec3 inParent = m_parent ? m_parent->inverseTransformPoint(world) : world;
    const Vec3 r = m_localRotation.inverse() * (inParent - m_localPosition);
    return {safeDiv(r.x, m_localScale.x), safeDiv(r.y, m_localScale.y), safeDiv(r.z, m_localScale.z)};
}

Vec3 Transform::position() const { return m_parent ? m_parent->transformPoint(m_localPosition) : m_localPosition; }

Quat Transform::rotation() const { return m_parent ? m_parent->rotation() * m_localRotation : m_localRotation; }

// Multiplies axis by axis and ignores the rotations between levels, so under a turned parent with
// uneven scale it is only an approximation.
Vec3 Transform::lossyScale() const { return m_parent ? Vec3::scale(m_parent->lossyScale(), m_localScale) : m_localScale; }

void Transform::setPosition(Vec3 p) { setLocalPosition(m_parent ? m_parent->inverseTransformPoint(p) : p); }

// World rotation is parent * local, so the parent's inverse has to stand on the left.
void Transform::setRotation(Quat q) { setLocalRotation(m_parent ? m_parent->rotation().inverse() * q : q); }

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_parent) return;
    if (gameObject().m_destroyPending) {
        Log::format("setParent: \"{}\" is being destroyed; its parent stays", name());
        return;
    }
    if (parent && parent->gameObject().m_destroyPending) {
        Log::format("setParent: \"{}\" cannot move under \"{}\", which is being destroyed", name(), parent->name());
        return;
    }
    // A loop in the parent chain would make every walk up it endless. Starting at `parent` itself
    // also catches an attempt to become one's own child.
    for (Transform* p = parent; p; p = p->m_parent)
        if (p == this) {
            Log::line("setParent: a transform cannot become a child of itself or of its descendant");
            return;
        }
    // Read before relinking, because these values depend on the old parent chain.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();
    Engine& engine = Engine::current();
    // An object is listed either by its parent or among the engine's roots. It leaves the old list
    // before m_parent changes, since that pointer tells which list it is in.
    if (m_parent) std::erase(m_parent->m_children, this);
    else engine.rootsChanged(gameObject(), false);
    m_parent = parent;
    if (m_parent) m_parent->m_children.push_back(this);
    else engine.rootsChanged(gameObject(), true);
    // Writes the fields directly instead of calling the setters, so positionVersion() stays as it
    // was and the change gets one stamp below.
    if (worldPositionStays) {
        m_localPosition = m_parent ? m_parent->inverseTransformPoint(worldPos) : worldPos;
        m_localRotation = m_parent ? (m_parent->rotation().inverse() * worldRot).normalized() : worldRot;
        const Vec3 ps = m_parent ? m_parent->lossyScale() : Vec3::one();
        // A world scale of 2 under a parent of scale 4 gives a local 0.5. Where the parent's scale
        // is 0 the local scale becomes 0 too.
        m_localScale = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
    }
    // Needed even when the local values are kept, since a new parent alone changes the world pose.
    touched();
    gameObject().refreshActive(!m_parent || m_parent->gameObject().activeInHierarchy());
}

Transform& Transform::getChild(int index) const {
    if (index < 0 || index >= childCount())
        throw IndexOutOfRangeError("child index " + std::to_string(index) + " outside 0.." + std::to_string(childCount() - 1));
    return *m_children[static_cast<std::size_t>(index)];
}

Transform* Transform::find(const std::string& childName) const {
    for (Transform* c : m_children)
        if (c->gameObject().name() == childName) return c;
    return nullptr;
}

int Transform::siblingIndex() const {
    if (!m_parent) {
        const auto& roots = Engine::current().roots();
        auto it = std::find(roots.begin(), roots.end(), &gameObject());
        // A root that the engine does not list reports 0, the same as the first root.
        return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
    }
    auto it = std::find(m_parent->m_children.begin(), m_parent->m_children.end(), this);
    return static_cast<int>(it - m_parent->m_children.begin());
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->m_parent) t = t->m_parent;
    return *t;
}

// The walk starts at this transform, so it counts as a child of itself.
bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->m_parent)
        if (t == &other) return true;
    return false;
}

std::uint64_t Transform::worldVersion() const {
    // A change anywhere on the chain takes a number above every stamp there is, so the newest
    // stamp changes with it; a sum could come back to an old total after a re-parent.
    std::uint64_t v = m_version;
    for (const Transform* t = m_parent; t; t = t->m_parent) v = std::max(v, t->m_version);
    return v;
}

}  // namespace tumblet
