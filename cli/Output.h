// Where results go: one JSON object per result or reading on stdout with
// --json, else a line for people; failures also say why on stderr.
#pragma once

#include <QJsonObject>

#include <cstdint>
#include <optional>
#include <string>

namespace kq3::cli {

class Output {
public:
    explicit Output(bool json) : json_(json) {}
    bool json() const { return json_; }

    // A result: `object` with --json, `line` otherwise.
    void result(const QJsonObject& object, const std::string& line) const;
    // A failure: the message on stderr and, with --json, one object on stdout:
    // {"command":C,"ok":false,"error":M,"exit_status":N,"result_code":R}, where
    // C is null when no command was recognised and R is the library's result
    // code of the failed call, null when no call failed (a check of our own).
    void failure(const std::string& command, const std::string& message, int exitStatus,
                 std::optional<std::int32_t> resultCode) const;

private:
    bool json_;
};

} // namespace kq3::cli
