// tumblet-makesounds [FOLDER]: writes every named effect of the sound generator as FOLDER/<name>.wav
// (default: assets/sounds), 16-bit mono, and prints each file's length, peak and size.

#include "engine/audio/Synth.h"
#include "engine/audio/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path("assets/sounds");
    std::error_code ec;
    // The error code is not checked here. If the folder cannot be made, opening the first file
    // fails and the check after the write reports it.
    fs::create_directories(folder, ec);
    for (const std::string& name : tumblet::audio::effectNames()) {
        // The generator takes the name with an "sfx:" prefix, while the file name goes without it.
        const tumblet::audio::PcmClip clip = tumblet::audio::synthesize("sfx:" + name);
        const std::string wav = tumblet::audio::encodeWav(clip);
        const fs::path file = folder / (name + ".wav");
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(wav.data(), static_cast<std::streamsize>(wav.size()));
        // Catches a failed open as well as a failed write. Files finished earlier stay in the
        // folder.
        if (!out) {
            std::fprintf(stderr, "tumblet-makesounds: cannot write %s\n", file.string().c_str());
            return 1;
        }
        float peak = 0;
        // The largest absolute sample, so -0.8 and 0.5 give 0.80; a clip without samples gives 0.
        for (float s : clip.samples) peak = std::max(peak, std::fabs(s));
        std::printf("%-28s %5.3f s  peak %4.2f  %6zu bytes\n", file.string().c_str(), clip.seconds(), peak, wav.size());
    }
    return 0;
}
