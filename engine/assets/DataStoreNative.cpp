// The native choice of data store: the writer thread. A build without threads (TUMBLET_NO_THREADS)
// writes at once. The files of the data folder are on the disk, readable from the start, so open()
// and ready() keep the interface's defaults.

#include "engine/assets/DataStore.h"

#include "engine/assets/SyncDataStore.h"
#include "engine/assets/ThreadedDataStore.h"

namespace tumblet {

std::unique_ptr<DataStore> DataStore::makeDefault() {
#if defined(TUMBLET_NO_THREADS)
    return std::make_unique<SyncDataStore>();
#else
    return std::make_unique<ThreadedDataStore>();
#endif
}

}  // namespace tumblet
