#include "engine/audio/AudioBackend.h"

#include <limits>

namespace tumblet::audio {

int SilentBackend::play(const AudioClip& clip, float volume, bool loop, double now) {
    // Forget voices that ended, so a long session does not collect them.
    std::erase_if(m_voices, [now](const auto& v) { return v.second <= now; });
    const int voice = m_next++;
    m_voices[voice] = loop ? std::numeric_limits<double>::infinity() : now + clip.length();
    return voice;
}

bool SilentBackend::playing(int voice, double now) const {
    const auto it = m_voices.find(voice);
    return it != m_voices.end() && now < it->second;
}

}  // namespace tumblet::audio
