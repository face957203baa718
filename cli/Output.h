// Where results go: one JSON object per result or reading on stdout with
// --json, else a line for people; failures also say why on stderr.
#pragma once

#include <QJsonObject>

#include <string>

namespace kq3::cli {

class Output {
public:
    explicit Output(bool json) : json_(json) {}
    bool json() const { return json_; }

    // A result: `object` with --json, `line` otherwise.
    void result(const QJsonObject& object, const std::string& line) const;
    // A failure: the message on stderr and, with --json, {"ok":false,...} on stdout.
    void failure(const std::string& command, const std::string& message, int exitStatus,
                 int resultCode) const;

private:
    bool json_;
};

} // namespace kq3::cli
