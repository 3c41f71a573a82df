// Engine frame overhead against the floor of plain virtual calls, and the cost of one save.

#include "engine/assets/Assets.h"
#include "engine/assets/DataFiles.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/foundation/PlayerDataManager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace tumblet;

class IdleBehaviour : public Behaviour {
    TUMBLET_COMPONENT(IdleBehaviour)
    void onUpdate() override {}
    void onFixedUpdate() override {}
};
TUMBLET_REFLECT(IdleBehaviour) {}

/// One whole engine frame (one physics step) over 1000 objects with per-frame and physics-step hooks.
void BM_EngineFrame1000Idle(benchmark::State& state) {
    Log::setSilenced(true);
    Engine engine;
    for (int i = 0; i < 1000; ++i) engine.createObject("Idle").addComponent<IdleBehaviour>();
    engine.frame(0.02);  // first-frame hooks
    for (auto _ : state) engine.frame(0.02);
    Log::setSilenced(false);
}
BENCHMARK(BM_EngineFrame1000Idle);

struct Empty {
    virtual ~Empty() = default;
    virtual void a() {}
    virtual void b() {}
};
struct EmptyImpl : Empty {
    void a() override {}
    void b() override {}
};

/// The floor: 2000 calls of empty virtual functions through a vector of 1000 objects.
void BM_EmptyVirtualCalls1000(benchmark::State& state) {
    std::vector<std::unique_ptr<Empty>> objects;
    for (int i = 0; i < 1000; ++i) objects.push_back(std::make_unique<EmptyImpl>());
    for (auto _ : state) {
        for (auto& o : objects) {
            benchmark::DoNotOptimize(o.get());
            o->a();
        }
        for (auto& o : objects) {
            benchmark::DoNotOptimize(o.get());
            o->b();
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EmptyVirtualCalls1000);

/// A data folder of the benchmark's own for the saves of one benchmark, removed at the end.
struct SaveFolder {
    explicit SaveFolder(const char* name) : path(std::filesystem::temp_directory_path() / name) {
        std::filesystem::create_directories(path);
        DataFolder::set(path);
    }
    ~SaveFolder() {
        DataFiles::flush();
        std::filesystem::remove_all(path);
    }
    std::filesystem::path path;
};

/// One save of the record as the game calls it: the frame hands the bytes to the writer thread.
void BM_SaveData(benchmark::State& state) {
    SaveFolder folder("tumblet-bench-save");
    PlayerDataManager& m = PlayerDataManager::Instance();
    for (auto _ : state) {
        ++m.Data().fenshu;
        m.SaveData();
    }
}
BENCHMARK(BM_SaveData)->UseRealTime();

/// One save waited for until it is on the disk (temporary file, fdatasync, rename over the old one):
/// what the writer thread spends on each save it does not skip.
void BM_SaveDataOnDisk(benchmark::State& state) {
    SaveFolder folder("tumblet-bench-save-disk");
    PlayerDataManager& m = PlayerDataManager::Instance();
    for (auto _ : state) {
        ++m.Data().fenshu;
        m.SaveData();
        DataFiles::flush();
    }
}
BENCHMARK(BM_SaveDataOnDisk)->UseRealTime()->Unit(benchmark::kMicrosecond);

/// For comparison, the same steps with plain system calls on the calling thread.
void BM_RawWriteSyncRename(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "tumblet-bench-raw";
    std::filesystem::create_directories(folder);
    const std::string tmp = (folder / ".raw.tmp").string(), path = (folder / "raw.Json").string();
    const char text[] = R"({"currPos":0,"fenshu":3,"savelanguage":0})";
    for (auto _ : state) {
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        benchmark::DoNotOptimize(::write(fd, text, sizeof text - 1));
        ::fdatasync(fd);
        ::close(fd);
        ::rename(tmp.c_str(), path.c_str());
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RawWriteSyncRename)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
