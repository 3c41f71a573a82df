#include "engine/audio/Synth.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace tumblet::audio {
namespace {

constexpr double kTwoPi = 6.283185307179586;

/// A small deterministic noise source, so every build makes the same clip.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : m_state(seed ? seed : 1) {}
    /// Uniform in -1..1.
    double next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state / 2147483647.5 - 1.0;
    }

private:
    std::uint32_t m_state;
};

/// A sine oscillator whose frequency may change from sample to sample.
class Osc {
public:
    double next(double hz, int rate) {
        const double v = std::sin(m_phase);
        m_phase += kTwoPi * hz / rate;
        if (m_phase > kTwoPi) m_phase -= kTwoPi;
        return v;
    }

private:
    double m_phase = 0;
};

/// Rises linearly over `attack`, then decays exponentially with time constant `tau`.
double pluck(double t, double attack, double tau) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / tau);
}

/// Sweeps exponentially from `a` to `b` over `seconds`, then stays at `b`.
double sweep(double a, double b, double t, double seconds) {
    const double k = std::clamp(t / seconds, 0.0, 1.0);
    return a * std::pow(b / a, k);
}

/// Scales to `peak` and fades the first and last milliseconds, so a clip never starts or stops on
/// a step (an audible click) and never clips when mixed with a few others.
void finish(std::vector<float>& s, int rate, double peak) {
    double maxAbs = 0;
    for (float v : s) maxAbs = std::max(maxAbs, static_cast<double>(std::fabs(v)));
    const double gain = maxAbs > 0 ? peak / maxAbs : 0;
    const std::size_t fadeIn = static_cast<std::size_t>(0.001 * rate), fadeOut = static_cast<std::size_t>(0.006 * rate);
    for (std::size_t i = 0; i < s.size(); ++i) {
        double g = gain;
        if (i < fadeIn) g *= static_cast<double>(i) / fadeIn;
        if (i + fadeOut > s.size()) g *= static_cast<double>(s.size() - i) / fadeOut;
        s[i] = static_cast<float>(s[i] * g);
    }
}

PcmClip render(double seconds, int rate, double peak, const std::function<double(double)>& sample) {
    PcmClip clip;
    clip.sampleRate = rate;
    clip.samples.resize(static_cast<std::size_t>(std::ceil(seconds * rate)));
    for (std::size_t i = 0; i < clip.samples.size(); ++i)
        clip.samples[i] = static_cast<float>(sample(static_cast<double>(i) / rate));
    finish(clip.samples, rate, peak);
    return clip;
}

// --- the effects ---------------------------------------------------------------------------------

/// A soft pop: a sine that drops from 520 to 240 Hz, with a rounded second harmonic.
PcmClip place(int rate) {
    Osc a, b;
    return render(0.12, rate, 0.55, [&](double t) {
        const double hz = sweep(520, 240, t, 0.07);
        return pluck(t, 0.004, 0.03) * (a.next(hz, rate) + 0.25 * b.next(2 * hz, rate));
    });
}

/// A crunch: a burst of noise whose brightness and loudness fall fast, over a low thump, with a
/// few crackles in its tail.
PcmClip smash(int rate) {
    Noise noise(0x5EED1234u);
    Noise grains(0x00C0FFEEu);
    Osc thump;
    double low = 0, band = 0;
    double grainStart = -1, grainGain = 0;
    return render(0.34, rate, 0.7, [&](double t) {
        // One-pole low-pass whose cut-off slides from 7 kHz to 500 Hz.
        const double cutoff = sweep(7000, 500, t, 0.2);
        const double k = 1 - std::exp(-kTwoPi * cutoff / rate);
        low += k * (noise.next() - low);
        double v = low * pluck(t, 0.001, 0.06);
        v += 0.8 * thump.next(sweep(150, 50, t, 0.12), rate) * pluck(t, 0.002, 0.05);
        // Crackles: short grains of brighter noise, about one every 25 ms until 0.22 s.
        if (t < 0.22 && grains.next() > 1 - 2.0 / (0.025 * rate)) {
            grainStart = t;
            grainGain = 0.35 + 0.25 * grains.next();
        }
        if (grainStart >= 0) {
            const double n = noise.next();
            band += 0.6 * (n - band);
            v += (n - band) * grainGain * pluck(t - grainStart, 0.0005, 0.006);
        }
        return v;
    });
}

/// One bell-like note: a sine with a quiet octave and a quieter inharmonic partial.
double bell(Osc& f, Osc& o, Osc& p, double hz, double t, double tau, int rate) {
    return pluck(t, 0.003, tau) * (f.next(hz, rate) + 0.18 * o.next(2 * hz, rate) + 0.1 * p.next(2.76 * hz, rate));
}

/// A rising chime: four bell notes of a major arpeggio, 70 ms apart.
PcmClip powerUp(int rate) {
    static constexpr double notes[] = {783.99, 987.77, 1174.66, 1567.98};  // G5 B5 D6 G6
    Osc osc[4][3];
    return render(0.62, rate, 0.6, [&](double t) {
        double v = 0;
        for (int i = 0; i < 4; ++i) {
            const double local = t - 0.07 * i;
            if (local >= 0) v += bell(osc[i][0], osc[i][1], osc[i][2], notes[i], local, 0.16, rate);
        }
        return v;
    });
}

/// A soft, hollow voice: odd harmonics falling off like a triangle wave.
double hollow(Osc (&o)[3], double hz, int rate) {
    return o[0].next(hz, rate) + o[1].next(3 * hz, rate) / 9 + o[2].next(5 * hz, rate) / 25;
}

/// The end of a lost round: three low notes going down, the last one held and wavering.
PcmClip gameOver(int rate) {
    struct Note {
        double start, length, hz;
    };
    static constexpr Note notes[] = {{0.0, 0.22, 196.00}, {0.22, 0.22, 155.56}, {0.44, 0.5, 130.81}};  // G3 Eb3 C3
    Osc osc[3][3];
    Osc vibrato;
    return render(0.95, rate, 0.6, [&](double t) {
        double v = 0;
        const double wobble = 1 + 0.006 * vibrato.next(5, rate);
        for (int i = 0; i < 3; ++i) {
            const double local = t - notes[i].start;
            if (local < 0 || local > notes[i].length) continue;
            const double release = std::clamp((notes[i].length - local) / 0.03, 0.0, 1.0);
            const double hz = notes[i].hz * (i == 2 ? wobble : 1.0);
            v += hollow(osc[i], hz, rate) * pluck(local, 0.012, i == 2 ? 0.35 : 0.3) * release;
        }
        return v;
    });
}

/// A brassy voice: six harmonics whose upper ones fade faster (the note mellows as it sounds).
double brass(Osc (&o)[6], double hz, double local, int rate) {
    double v = 0;
    for (int h = 0; h < 6; ++h) v += o[h].next(hz * (h + 1), rate) / (h + 1) * std::exp(-local * h * 1.5);
    return v;
}

/// A little fanfare for a won round: C5 E5 G5 quickly, then C6 held over a soft fifth.
PcmClip congratulations(int rate) {
    struct Note {
        double start, length, hz;
    };
    static constexpr Note notes[] = {{0.0, 0.12, 523.25},   {0.12, 0.12, 659.25}, {0.24, 0.12, 783.99},
                                     {0.36, 0.62, 1046.50}, {0.36, 0.62, 392.00}, {0.36, 0.62, 523.25}};
    Osc osc[6][6];
    Osc vibrato;
    return render(1.0, rate, 0.65, [&](double t) {
        double v = 0;
        const double wobble = 1 + 0.004 * vibrato.next(6, rate) * std::clamp((t - 0.45) / 0.2, 0.0, 1.0);
        for (int i = 0; i < 6; ++i) {
            const double local = t - notes[i].start;
            if (local < 0 || local > notes[i].length) continue;
            const double release = std::clamp((notes[i].length - local) / 0.04, 0.0, 1.0);
            const double level = i >= 4 ? 0.35 : 1.0;  // the harmony under the last note is quieter
            const double tau = i >= 3 ? 0.4 : 0.2;
            v += level * brass(osc[i], notes[i].hz * (i >= 3 ? wobble : 1.0), local, rate) * pluck(local, 0.008, tau) * release;
        }
        return v;
    });
}

/// A UI click: a very short high blip with a tick of noise at its start.
PcmClip click(int rate) {
    Osc osc;
    Noise noise(0xC11Cu);
    return render(0.04, rate, 0.45, [&](double t) {
        return osc.next(1800, rate) * pluck(t, 0.0005, 0.006) + 0.5 * noise.next() * pluck(t, 0.0002, 0.0015);
    });
}

/// A band of noise: the difference of two one-pole low-passes, between `lowHz` and `highHz`.
class NoiseBand {
public:
    explicit NoiseBand(std::uint32_t seed) : m_noise(seed) {}
    double next(double lowHz, double highHz, int rate) {
        const double n = m_noise.next();
        m_high += (1 - std::exp(-kTwoPi * highHz / rate)) * (n - m_high);
        m_low += (1 - std::exp(-kTwoPi * lowHz / rate)) * (n - m_low);
        return m_high - m_low;
    }

private:
    Noise m_noise;
    double m_high = 0, m_low = 0;
};

/// A jump: a square-ish blip gliding up from 280 to 760 Hz.
PcmClip jump(int rate) {
    Osc a, b;
    return render(0.16, rate, 0.4, [&](double t) {
        const double hz = sweep(280, 760, t, 0.12);
        return pluck(t, 0.004, 0.07) * (a.next(hz, rate) + 0.3 * b.next(3 * hz, rate));
    });
}

/// A sword swing: a whoosh of noise whose band rises and falls, loudest in its middle.
PcmClip swing(int rate) {
    NoiseBand band(0x5A1Bu);
    return render(0.2, rate, 0.4, [&](double t) {
        const double k = std::clamp(t / 0.2, 0.0, 1.0);
        const double centre = 600 + 2600 * std::sin(3.14159265 * k);
        const double env = std::sin(3.14159265 * std::pow(k, 0.7));
        return env * env * band.next(centre * 0.5, centre * 1.6, rate);
    });
}

/// A hit that lands: a short low punch under a bright crack.
PcmClip hit(int rate) {
    Osc punch;
    NoiseBand crack(0x0817u);
    return render(0.14, rate, 0.5, [&](double t) {
        return punch.next(sweep(180, 60, t, 0.08), rate) * pluck(t, 0.002, 0.04) +
               0.9 * crack.next(800, 6000, rate) * pluck(t, 0.0005, 0.012);
    });
}

/// Getting hurt: a buzzy voice falling from 420 to 180 Hz with a quick wobble.
PcmClip hurt(int rate) {
    Osc o[3];
    Osc wobble;
    return render(0.3, rate, 0.45, [&](double t) {
        const double hz = sweep(420, 180, t, 0.26) * (1 + 0.04 * wobble.next(28, rate));
        const double v = o[0].next(hz, rate) + o[1].next(2 * hz, rate) / 2 + o[2].next(3 * hz, rate) / 3;
        return v * pluck(t, 0.004, 0.12);
    });
}

/// A pick-up: two bright bell notes a fifth apart (E6 then B6).
PcmClip pickUp(int rate) {
    Osc osc[2][3];
    return render(0.32, rate, 0.4, [&](double t) {
        double v = bell(osc[0][0], osc[0][1], osc[0][2], 1318.51, t, 0.05, rate) * std::clamp((0.09 - t) / 0.03, 0.0, 1.0);
        if (t >= 0.06) v += bell(osc[1][0], osc[1][1], osc[1][2], 1975.53, t - 0.06, 0.1, rate);
        return v;
    });
}

/// A checkpoint reached: a warm rising arpeggio C5 E5 G5 C6, the last note held.
PcmClip checkpoint(int rate) {
    static constexpr double notes[] = {523.25, 659.25, 783.99, 1046.50};
    Osc osc[4][3];
    return render(0.7, rate, 0.45, [&](double t) {
        double v = 0;
        for (int i = 0; i < 4; ++i) {
            const double local = t - 0.08 * i;
            if (local >= 0) v += bell(osc[i][0], osc[i][1], osc[i][2], notes[i], local, i == 3 ? 0.22 : 0.1, rate);
        }
        return v;
    });
}

/// A door: a low wooden thud with a short rumble, then the latch's click.
PcmClip door(int rate) {
    Osc thud;
    NoiseBand rumble(0xD002u), latch(0x1A7Cu);
    return render(0.36, rate, 0.5, [&](double t) {
        double v = thud.next(sweep(110, 70, t, 0.1), rate) * pluck(t, 0.003, 0.07);
        v += 0.8 * rumble.next(60, 500, rate) * pluck(t, 0.002, 0.05);
        if (t >= 0.2) v += 0.7 * latch.next(1500, 7000, rate) * pluck(t - 0.2, 0.0005, 0.008);
        return v;
    });
}

/// A follower joining the chain: a soft rising two-note blip (A5 then E6).
PcmClip follower(int rate) {
    Osc a, b;
    return render(0.2, rate, 0.4, [&](double t) {
        const double v = t < 0.08 ? a.next(880, rate) * pluck(t, 0.003, 0.03) : 0.0;
        return v + (t >= 0.07 ? b.next(1318.51, rate) * pluck(t - 0.07, 0.003, 0.05) : 0.0);
    });
}

/// Another player joining the room: a friendly chime of a fourth, G5 then C6, over a soft low C5.
PcmClip join(int rate) {
    Osc osc[3][3];
    return render(0.6, rate, 0.45, [&](double t) {
        double v = bell(osc[0][0], osc[0][1], osc[0][2], 783.99, t, 0.12, rate);
        if (t >= 0.12) v += bell(osc[1][0], osc[1][1], osc[1][2], 1046.50, t - 0.12, 0.2, rate);
        return v + 0.4 * bell(osc[2][0], osc[2][1], osc[2][2], 523.25, t, 0.2, rate);
    });
}

/// A rhythm note hit: a crisp wooden tick, short enough for notes close together.
PcmClip note(int rate) {
    Osc a, b;
    NoiseBand tick(0x7071u);
    return render(0.08, rate, 0.4, [&](double t) {
        const double body = a.next(1250, rate) + 0.5 * b.next(2730, rate);
        return body * pluck(t, 0.0005, 0.012) + 0.6 * tick.next(2000, 9000, rate) * pluck(t, 0.0002, 0.003);
    });
}

/// A monster beaten: a falling whistle over a puff of noise that fades out.
PcmClip defeat(int rate) {
    Osc whistle;
    NoiseBand puff(0xDEFEu);
    return render(0.55, rate, 0.45, [&](double t) {
        const double fall = whistle.next(sweep(700, 140, t, 0.45), rate) * pluck(t, 0.005, 0.18);
        return fall + 0.9 * puff.next(150, sweep(4000, 600, t, 0.4), rate) * pluck(t, 0.01, 0.12);
    });
}

/// Coming back at a checkpoint: a rising shimmer that ends on a bell (G5).
PcmClip respawn(int rate) {
    Osc rise, shimmer;
    Osc b[3];
    return render(0.65, rate, 0.45, [&](double t) {
        const double hz = sweep(260, 1050, t, 0.35);
        double v = t < 0.38 ? rise.next(hz, rate) * (0.3 + 0.7 * (0.5 + 0.5 * shimmer.next(24, rate))) * std::min(1.0, t / 0.05) *
                                  std::clamp((0.38 - t) / 0.04, 0.0, 1.0) * 0.6
                            : 0.0;
        if (t >= 0.34) v += bell(b[0], b[1], b[2], 783.99, t - 0.34, 0.12, rate);
        return v;
    });
}

struct Effect {
    const char* name;
    PcmClip (*make)(int rate);
};

constexpr Effect kEffects[] = {{"place", place},
                               {"smash", smash},
                               {"powerup", powerUp},
                               {"gameover", gameOver},
                               {"congrats", congratulations},
                               {"click", click},
                               {"jump", jump},
                               {"swing", swing},
                               {"hit", hit},
                               {"hurt", hurt},
                               {"pickup", pickUp},
                               {"checkpoint", checkpoint},
                               {"door", door},
                               {"follower", follower},
                               {"join", join},
                               {"note", note},
                               {"defeat", defeat},
                               {"respawn", respawn}};

// --- parsing -------------------------------------------------------------------------------------

double parseNumber(std::string_view text, std::string_view name, const char* what) {
    double v = 0;
    // Floating-point from_chars is not everywhere: parse with strtod on a copy.
    const std::string s(text);
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v))
        throw std::invalid_argument("\"" + std::string(name) + "\": " + what + " is not a number");
    return v;
}

struct ToneParams {
    double hz = 0, seconds = 0;
};

ToneParams parseTone(std::string_view name) {
    const std::string_view rest = name.substr(5);
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos)
        throw std::invalid_argument("\"" + std::string(name) + "\": expected tone:<hertz>:<seconds>");
    ToneParams t;
    t.hz = parseNumber(rest.substr(0, colon), name, "the frequency");
    t.seconds = parseNumber(rest.substr(colon + 1), name, "the length");
    if (t.hz < 20 || t.hz > 10000) throw std::invalid_argument("\"" + std::string(name) + "\": frequency outside 20..10000 Hz");
    if (t.seconds <= 0 || t.seconds > 10) throw std::invalid_argument("\"" + std::string(name) + "\": length outside 0..10 s");
    return t;
}

const Effect& findEffect(std::string_view name) {
    const std::string_view effect = name.substr(4);
    for (const Effect& e : kEffects)
        if (effect == e.name) return e;
    std::string known;
    for (const Effect& e : kEffects) known += std::string(known.empty() ? "" : ", ") + e.name;
    throw std::invalid_argument("\"" + std::string(name) + "\": unknown effect (known: " + known + ")");
}

}  // namespace

bool isGeneratedName(std::string_view name) { return name.starts_with("tone:") || name.starts_with("sfx:"); }

const std::vector<std::string>& effectNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Effect& e : kEffects) n.emplace_back(e.name);
        return n;
    }();
    return names;
}

PcmClip synthesize(std::string_view name, int sampleRate) {
    if (name.starts_with("tone:")) {
        const ToneParams tone = parseTone(name);
        Osc osc;
        const double release = std::min(0.02, tone.seconds / 4);
        return render(tone.seconds, sampleRate, 0.5, [&](double t) {
            const double env = std::min({1.0, t / 0.005, (tone.seconds - t) / release});
            return osc.next(tone.hz, sampleRate) * std::max(0.0, env);
        });
    }
    if (name.starts_with("sfx:")) return findEffect(name).make(sampleRate);
    throw std::invalid_argument("\"" + std::string(name) + "\": not a generated clip (tone:... or sfx:...)");
}

double generatedLength(std::string_view name) {
    if (name.starts_with("tone:")) return std::ceil(parseTone(name).seconds * kSynthRate) / kSynthRate;
    return synthesize(name).seconds();
}

}  // namespace tumblet::audio
