#pragma once
// ZhongliContorl: sets a 2D body's gravity scale with a sign (flipped gravity). A plain class reached
// through its one lazily created object.

#include <memory>
#include <string>

namespace tumblet {
class Rigidbody2D;
}

class ZhongliContorl {
public:
    ZhongliContorl() = default;

    static inline std::unique_ptr<ZhongliContorl> instance;
    static ZhongliContorl& getInstance();

    /// Set to "up" at construction; nothing reads or changes it.
    std::string zhonglifangx = "up";

    /// Gravity scale of `rid` := -zhongli when `topB`, else zhongli.
    void genggaizhongli(bool topB, tumblet::Rigidbody2D& rid, float zhongli);
};
