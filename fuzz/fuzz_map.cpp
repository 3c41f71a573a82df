// The map reader: the input is a map file (Tiled's JSON map format) read with TileMapAsset::read
// from an assets folder of its own (a temporary folder holding a tileset, its picture and a
// template, copied from fuzz/assets/). Any input ends in a map or in one LoadError naming the file;
// nothing else may escape, and no input may crash, hang or take much memory.

#include "engine/assets/Assets.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/tilemap/TileMapAsset.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace tumblet;

namespace {
std::filesystem::path g_map;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::setSilenced(true);
    // A folder of its own under the system's temporary folder (TMPDIR, else the default).
    std::string pattern = (std::filesystem::temp_directory_path() / "tumblet-fuzz-map-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    const std::filesystem::path root(pattern);
    std::filesystem::copy(TUMBLET_FUZZ_ASSETS, root, std::filesystem::copy_options::recursive);
    Assets::setRoot(root);
    g_map = root / "maps" / "fuzz.tmj";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(g_map, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        (void)TileMapAsset::read("maps/fuzz.tmj");
    } catch (const LoadError&) {}
    return 0;
}
