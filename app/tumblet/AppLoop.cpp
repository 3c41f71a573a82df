/*
 * A loop whose first step() already reports the end, leaving only the status it was built with to
 * be read.
 */
#include "app/tumblet/AppLoop.h"

namespace tumblet::app {
namespace {

class Finished final : public AppLoop {
public:
    explicit Finished(int status) : m_status(status) {}
    bool step() override { return false; }
    int status() const override { return m_status; }

private:
    int m_status;
};

}  // namespace

std::unique_ptr<AppLoop> finishedLoop(int status) { return std::make_unique<Finished>(status); }

}  // namespace tumblet::app
