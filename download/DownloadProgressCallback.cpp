#include "download/DownloadProgressCallback.h"

#include "app/Unit1.h"
#include "text/Gbk.h"

namespace {

// The callback runs on the window's thread, inside the download call.
TForm1* routedWindow = nullptr;

} // namespace

namespace kq3 {

DownloadProgressRoute::DownloadProgressRoute(TForm1* window) : previous_(routedWindow) {
    routedWindow = window;
}

DownloadProgressRoute::~DownloadProgressRoute() {
    routedWindow = previous_;
}

} // namespace kq3

void OnDownloadProgress(std::int32_t current, std::int32_t total, std::int32_t state,
                        const char* progressText) noexcept {
    try {
        const QString text = kq3::fromGbk(progressText);
        if (routedWindow)
            routedWindow->OnDownloadProgress(current, total, state, text);
    } catch (...) {
        // The library's thread of control must not see the tool's errors.
    }
}
