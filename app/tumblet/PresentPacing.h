#pragma once
// Whether the window's presents wait for the display, measured from the frames rather than taken
// from the renderer's vsync flag. The flag says only that vsync was asked for: SDL's offscreen
// driver (EGL with no display at all) reports it and returns from every present at once, so a
// loop that trusted it would run unpaced, thousands of frames a second.

#include <algorithm>
#include <array>
#include <cstddef>

namespace tumblet::app {

class PresentPacing {
public:
    /// Frames measured before each verdict: the median of this many intervals, so that a scene
    /// load or a missed vsync does not decide it.
    static constexpr std::size_t kSample = 30;

    /// `vsync`: the renderer says its presents wait for the display. `refreshRate`: the display's,
    /// in Hz; 0 (unknown, as the offscreen driver says) is taken as 60.
    PresentPacing(bool vsync, int refreshRate) : m_trusted(vsync), m_refreshRate(refreshRate > 0 ? refreshRate : 60) {}

    /// Records the time between the starts of two displayed frames, in seconds. True when it
    /// ends a sample whose median shows that the presents do not wait: from then on the game
    /// paces its frames itself (once; the caller says so in the log).
    bool frameTook(double seconds) {
        if (!m_trusted) return false;
        m_intervals[m_count++] = seconds;
        if (m_count < kSample) return false;
        m_count = 0;
        auto middle = m_intervals.begin() + kSample / 2;
        std::nth_element(m_intervals.begin(), middle, m_intervals.end());
        m_median = *middle;
        // A present that waits for the display returns once a refresh at most; three quarters of
        // the refresh interval leaves room for the clock's jitter.
        if (m_median >= 0.75 / m_refreshRate) return false;
        m_trusted = false;
        return true;
    }

    /// Whether the game has to hold its frames to 60 a second itself: no vsync, or presents that
    /// turned out not to wait.
    bool gamePaces() const { return !m_trusted; }
    /// The median interval of the last whole sample, in seconds (0 before the first).
    double median() const { return m_median; }

private:
    bool m_trusted;
    int m_refreshRate;
    std::array<double, kSample> m_intervals{};
    std::size_t m_count = 0;
    double m_median = 0;
};

}  // namespace tumblet::app
