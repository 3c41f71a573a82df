// The level author's check of platformer levels: a monster no detection area binds, an empty entry
// in a checkpoint list, a sign with no lines and required references left empty are each listed.

#include "tests/support/EngineTest.h"

#include "engine/assets/SceneCheck.h"

#include <gmock/gmock.h>

namespace {

using namespace tumblet;
using testing::HasSubstr;

// Runs the scene check over level files and looks at the lines it returns. One case writes a small
// scene with deliberate gaps beside a properly bound monster and matches lines by text; the other
// expects no lines for the real levels. The paths in the expected text count objects and
// components from zero in the order of the JSON, so inserting or reordering entries there shifts
// the expectations.
class LevelCheck : public test::EngineTest {};

TEST_F(LevelCheck, BadLevelDataIsListedAndASoundLevelIsNot) {
    writeAsset("scenes/bad.json", R"({"objects": [
        {"name": "Spot"},
        {"name": "Bat", "components": [{"type": "Rigidbody2D"}, {"type": "Animator"},
            {"type": "FeixingGuaiwu", "gangti": "Bat"}]},
        {"name": "Bound", "components": [{"type": "Rigidbody2D"}, {"type": "Animator"},
            {"type": "FeixingGuaiwu", "gangti": "Bound", "an": "Bound"}],
         "children": [{"name": "Detect", "components": [{"type": "GuaiwuJiance", "mubiao": "Player", "binding": "Bound"}]}]},
        {"name": "Places", "components": [{"type": "CundangGuanli", "player": "Spot", "cundangList": ["Spot", null]}]},
        {"name": "Sign", "components": [{"type": "DuihuaDialogContorl", "duihua": null, "duihuaList": []}]}]})");
    const auto lines = SceneCheck::run(*engine, "bad");
    // Counts lines containing the text, not occurrences within a line, so expecting exactly 1 also
    // catches a problem reported twice.
    auto listed = [&](const std::string& needle) {
        int n = 0;
        for (const auto& l : lines) n += l.find(needle) != std::string::npos ? 1 : 0;
        return n;
    };
    EXPECT_EQ(listed("Bat: the monster is bound by no GuaiwuJiance"), 1);
    EXPECT_EQ(listed("Bound: the monster"), 0);
    // Object 1 is Bat and its component 2 the FeixingGuaiwu, which has no "an" entry, whereas
    // Bound sets it.
    EXPECT_EQ(listed("/objects/1/components/2/an"), 1) << "the monster's controller is required";
    EXPECT_EQ(listed("/objects/3/components/0/cundangList"), 1) << "a checkpoint list with an empty entry";
    EXPECT_EQ(listed("/objects/4/components/0/duihuaList"), 1) << "a sign with no lines";
    EXPECT_EQ(listed("/objects/4/components/0/duihua\""), 0);
    // The colon ends the field name; without it the duihuaList and duihuak lines would match too.
    EXPECT_EQ(listed("/objects/4/components/0/duihua:"), 1) << "its text is required";
    // The sign's JSON never mentions this field, so leaving a key out is listed just as an
    // explicit null is.
    EXPECT_EQ(listed("/objects/4/components/0/duihuak"), 1);
}

TEST_F(LevelCheck, TheShippedLevelsPass) {
    for (const char* level : {"platformer", "platformer2"})
        EXPECT_THAT(SceneCheck::run(*engine, level), testing::IsEmpty()) << level;
}

}  // namespace
