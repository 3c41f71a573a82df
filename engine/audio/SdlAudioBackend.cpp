// The SDL mixer backend: one mixer channel per playing voice; clips are decoded into chunks once
// (files through the mixer's loader, generated clips from an in-memory WAV), each shrunk to its
// samples, and kept while something holds its clip (freed at the end of the first frame of a scene
// that has no use for it).

#include "engine/assets/Assets.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tumblet::audio {
namespace {

constexpr int kChannels = 32;
constexpr int kChannelBits = 6;  // voice = generation << 6 | channel
static_assert(kChannels <= (1 << kChannelBits));
constexpr int kGenerationMask = (1 << (30 - kChannelBits)) - 1;

class SdlAudioBackend : public AudioBackend {
public:
    SdlAudioBackend() : m_generation(kChannels, 0) {}

    ~SdlAudioBackend() override {
        Mix_HaltChannel(-1);
        for (auto& [name, chunk] : m_chunks)
            if (chunk) Mix_FreeChunk(chunk);
        for (Mix_Chunk* chunk : m_stale)
            if (chunk) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    int play(const AudioClip& clip, float volume, bool loop, double) override {
        Mix_Chunk* chunk = chunkFor(clip);
        if (!chunk) return -1;
        const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0 || channel >= kChannels) return -1;  // every channel busy: the sound is dropped
        Mix_Volume(channel, toMixerVolume(volume));
        m_generation[channel] = (m_generation[channel] + 1) & kGenerationMask;
        return m_generation[channel] << kChannelBits | channel;
    }

    void stop(int voice) override {
        if (owns(voice)) Mix_HaltChannel(voice & (kChannels - 1));
    }

    bool playing(int voice, double) const override { return owns(voice) && Mix_Playing(voice & (kChannels - 1)) != 0; }

    void setVolume(int voice, float volume) override {
        if (owns(voice)) Mix_Volume(voice & (kChannels - 1), toMixerVolume(volume));
    }

    void prepare(const AudioClip& clip) override { chunkFor(clip); }
    bool audible() const override { return true; }
    void setPaused(bool paused) override {
        if (paused) Mix_Pause(-1);
        else Mix_Resume(-1);
    }
    void setMasterVolume(float volume) override { Mix_MasterVolume(toMixerVolume(volume)); }
    std::size_t decodedBytes() const override {
        std::size_t sum = 0;
        for (const auto& [name, chunk] : m_chunks) {
            if (!chunk) continue;
#if defined(__GLIBC__)
            sum += chunk->allocated ? malloc_usable_size(chunk->abuf) : chunk->alen;
#else
            sum += chunk->alen;
#endif
        }
        return sum;
    }

    void releaseUnused(const std::set<std::string>& inUse) override {
        std::set<const Mix_Chunk*> playing;
        for (int channel = 0; channel < kChannels; ++channel)
            if (Mix_Playing(channel)) playing.insert(Mix_GetChunk(channel));
        for (auto it = m_chunks.begin(); it != m_chunks.end();) {
            if (inUse.count(it->first) || playing.count(it->second)) {
                ++it;
                continue;
            }
            if (it->second) Mix_FreeChunk(it->second);
            it = m_chunks.erase(it);
        }
    }

private:
    static int toMixerVolume(float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f); }

    /// Whether the voice is the latest sound of its channel.
    bool owns(int voice) const {
        if (voice < 0) return false;
        const int channel = voice & (kChannels - 1);
        return m_generation[channel] == voice >> kChannelBits;
    }

    Mix_Chunk* chunkFor(const AudioClip& clip) {
        if (!clip) return nullptr;
        const std::string name = clip.name();
        if (m_assetsGeneration != Assets::cacheGeneration()) {
            // The files were read afresh (a live reload): later plays decode them again. Chunks
            // still playing stay alive until the backend closes.
            for (auto& [n, c] : m_chunks) m_stale.push_back(c);
            m_chunks.clear();
            m_assetsGeneration = Assets::cacheGeneration();
        }
        if (auto it = m_chunks.find(name); it != m_chunks.end()) return it->second;
        Mix_Chunk* chunk = nullptr;
        if (clip.generated()) {
            const std::string wav = encodeWav(synthesize(name));
            chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
        } else {
            chunk = Mix_LoadWAV(Assets::resolve(name).string().c_str());
        }
        // A clip the mixer cannot decode is reported once and stays silent.
        if (!chunk) Log::format("audio: cannot load \"{}\": {}", name, Mix_GetError());
        else compact(*chunk);
        m_chunks[name] = chunk;
        return chunk;
    }

    /// The mixer keeps the buffer its converter worked in, up to 16 times the clip's samples before
    /// conversion and 4 times what it plays; the chunk keeps a copy of just the samples instead.
    static void compact(Mix_Chunk& chunk) {
        if (!chunk.allocated || !chunk.abuf || chunk.alen == 0) return;
        auto* samples = static_cast<Uint8*>(SDL_malloc(chunk.alen));
        if (!samples) return;  // keeps the larger buffer
        std::memcpy(samples, chunk.abuf, chunk.alen);
        SDL_free(chunk.abuf);  // Mix_FreeChunk frees the copy the same way
        chunk.abuf = samples;
    }

    std::unordered_map<std::string, Mix_Chunk*> m_chunks;
    std::vector<Mix_Chunk*> m_stale;  // decoded before a reload, freed with the backend
    unsigned m_assetsGeneration = Assets::cacheGeneration();
    std::vector<int> m_generation;
};

}  // namespace

std::unique_ptr<AudioBackend> openSdlAudioBackend(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG);  // Ogg support if the library has it; WAV needs nothing
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        error = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    return std::make_unique<SdlAudioBackend>();
}

}  // namespace tumblet::audio
