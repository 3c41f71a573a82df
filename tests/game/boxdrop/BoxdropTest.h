#pragma once
// Fixture of the box-drop tests: the shipped level and menu scenes (tests/support/GameSceneTest.h),
// driven with the pointer the way a player does (press, drag, release, tap) at world points.

#include "tests/support/GameSceneTest.h"

#include "engine/assets/DataFiles.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/boxdrop/BoxPlayer.h"
#include "game/boxdrop/BoxShengcheng.h"
#include "game/foundation/PlayerDataManager.h"

#include <fstream>
#include <sstream>
#include <string>

namespace boxdrop_test {

using namespace tumblet;

class BoxdropTest : public test::GameSceneTest {
protected:
    BoxPlayer& ball() const { return *BoxPlayer::instance; }
    BoxShengcheng& field() const { return *BoxShengcheng::instance; }
    Rigidbody2D& ballBody() const { return *ball().gameObject().getComponent<Rigidbody2D>(); }
    int score() const { return PlayerDataManager::Instance().Data().fenshu; }
    void setScore(int s) { PlayerDataManager::Instance().Data().fenshu = s; }

    int nextFrame() const { return engine->time().frameCount + 1; }
    /// Press, held for `heldFrames`, release, at a world point; runs those frames.
    void pressAndRelease(Vec3 world, int heldFrames = 1) {
        script->pointerWorld(nextFrame(), PointerAction::Down, world);
        frames(heldFrames);
        script->pointerWorld(nextFrame(), PointerAction::Up, world);
        frames(1);
    }
    /// A tap (press this frame, release the next) at a world point; runs both frames.
    void tap(Vec3 world) {
        script->tapWorld(nextFrame(), world);
        frames(2);
    }
    /// Releases the ball the way a player does (press and let go on it).
    void releaseBall() { pressAndRelease(ball().transform().position()); }
    /// Keeps the ball where code puts it: a kinematic body ignores gravity and is still met by the
    /// triggers it enters. Its gravity scale stays readable (the heavy power-up changes it).
    void holdBallStill() {
        ballBody().setBodyType(BodyType::Kinematic);
        ballBody().setVelocity({0, 0});
    }
    /// Moves the ball (its body follows before the next physics step).
    void putBall(Vec3 p) {
        ball().transform().setPosition(p);
        ballBody().setVelocity({0, 0});
    }

    /// How many times a clip was played since `from` (an index into the play log).
    int plays(const std::string& clip, std::size_t from = 0) const {
        int n = 0;
        const auto& log = AudioSystem::playLog();
        for (std::size_t i = from; i < log.size(); ++i)
            if (log[i].clip == clip) ++n;
        return n;
    }
    std::size_t playMark() const { return AudioSystem::playLog().size(); }

    std::string saveFileText() const {
        DataFiles::flush();
        std::ifstream in(DataFolder::path() / "PlayerDataManger.Json", std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

}  // namespace boxdrop_test
