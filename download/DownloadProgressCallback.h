// The progress callback handed to __DownloadProgramme: a plain function, so
// the window it reports to is named for the length of one download.
#pragma once

#include <cstdint>

class TForm1;

namespace kq3 {

// Routes the progress reports to `window` while it lives.
class DownloadProgressRoute {
public:
    explicit DownloadProgressRoute(TForm1* window);
    ~DownloadProgressRoute();
    DownloadProgressRoute(const DownloadProgressRoute&) = delete;
    DownloadProgressRoute& operator=(const DownloadProgressRoute&) = delete;

private:
    TForm1* previous_;
};

} // namespace kq3

// Copies the library's text at once (GBK) and passes the report on to the
// routed window; without one it is dropped. No exception leaves it.
void OnDownloadProgress(std::int32_t current, std::int32_t total, std::int32_t state,
                        const char* progressText) noexcept;
