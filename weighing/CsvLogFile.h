// A CSV log on disk, written while it runs: UTF-8 with a byte-order mark (so
// a spreadsheet reads the unit titles), the header first, and each line handed
// to the system as soon as it is appended, so closing or killing the tool loses
// nothing already logged. Every failure is returned, never swallowed.
#pragma once

#include <QFile>
#include <QString>

#include <optional>

namespace kq3 {

class CsvLogFile {
public:
    struct Failure {
        QString path;
        QString reason; // the system's words
    };

    CsvLogFile() = default;
    CsvLogFile(const CsvLogFile&) = delete;
    CsvLogFile& operator=(const CsvLogFile&) = delete;
    ~CsvLogFile() = default; // QFile closes itself

    // Creates or replaces the file at `path` and writes the header line.
    // A file still open is closed first.
    std::optional<Failure> open(const QString& path, const QString& header);
    // Writes one line (the line end is added). After a failure the file is
    // closed; the lines written before it stay.
    std::optional<Failure> append(const QString& line);
    void close();

    bool isOpen() const { return file_.isOpen(); }
    QString path() const { return file_.fileName(); }
    // Lines written after the header since the last open.
    qint64 lines() const { return lines_; }

private:
    std::optional<Failure> write(const QByteArray& bytes);

    QFile file_;
    qint64 lines_ = 0;
};

} // namespace kq3
