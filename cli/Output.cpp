/*
 * Writes results and failures through stdio. With --json each one goes out as a single compact
 * JSON line; otherwise results are plain lines and failures appear only on stderr.
 */
#include "cli/Output.h"

#include <QJsonDocument>

#include <cstdio>

namespace kq3::cli {

void Output::result(const QJsonObject& object, const std::string& line) const {
    if (json_) {
        const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
        std::fputc('\n', stdout);
    } else {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
    }
    // Flushing after each result lets a reader on a pipe see every reading as soon as it is
    // written.
    std::fflush(stdout);
}

void Output::failure(const std::string& command, const std::string& message, int exitStatus,
                     std::optional<std::int32_t> resultCode) const {
    // An empty command drops the prefix: failure("", "bad option", ...) prints "kq3-cli: bad
    // option", while "zero" gives "kq3-cli: zero: bad option".
    std::fprintf(stderr, "kq3-cli: %s%s%s\n", command.c_str(), command.empty() ? "" : ": ",
                 message.c_str());
    if (json_) {
        const QJsonObject object{
            {"command",
             command.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(command))},
            {"ok", false},
            {"error", QString::fromStdString(message)},
            {"exit_status", exitStatus},
            {"result_code", resultCode ? QJsonValue(*resultCode) : QJsonValue()}};
        const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

} // namespace kq3::cli
