#include "engine/assets/DataStore.h"

#include "engine/assets/SyncDataStore.h"
#include "engine/assets/ThreadedDataStore.h"

namespace tumblet {

std::unique_ptr<DataStore> DataStore::makeDefault() {
    // The one place that chooses by platform: a web build without threads writes at once.
#if defined(TUMBLET_NO_THREADS) || (defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__))
    return std::make_unique<SyncDataStore>();
#else
    return std::make_unique<ThreadedDataStore>();
#endif
}

} // namespace tumblet
