// Firmware download.
#include "c_boundary.h"
#include "library_state.h"

extern "C" {

// A throw from download() becomes WG_RESULT_BUSY for this thread. The void return carries no
// status.
void __DownloadProgramme(const char* file, const char* port, int32_t baud,
                         WgDownloadProgress progress) {
    return wegrix::guarded(
        [&] { wegrix::Library::instance().download(file, port, baud, progress); });
}

} // extern "C"
