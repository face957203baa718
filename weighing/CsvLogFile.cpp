/*
 * Writes the CSV log through one QFile opened unbuffered. open() truncates the file and writes the
 * BOM and header, and append() adds lines and counts them. Any short write closes the file, so
 * later appends report "not open".
 */
#include "weighing/CsvLogFile.h"

#include "weighing/WeightCsv.h"

namespace kq3 {

std::optional<CsvLogFile::Failure> CsvLogFile::open(const QString& path, const QString& header) {
    close();
    lines_ = 0;
    file_.setFileName(path);
    // Unbuffered: each line is one write to the system, done before append() returns.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return Failure{path, file_.errorString()};
    // The header goes through write(), so a failed header also closes the file; the header is not
    // counted in lines_.
    return write(QByteArray("\xEF\xBB\xBF") + header.toUtf8() + kCsvLineEnd);
}

std::optional<CsvLogFile::Failure> CsvLogFile::append(const QString& line) {
    if (!file_.isOpen())
        return Failure{file_.fileName(), QStringLiteral("not open")};
    if (auto failure = write(line.toUtf8() + kCsvLineEnd))
        return failure;
    ++lines_;
    return std::nullopt;
}

void CsvLogFile::close() {
    file_.close();
}

std::optional<CsvLogFile::Failure> CsvLogFile::write(const QByteArray& bytes) {
    if (file_.write(bytes) == bytes.size())
        return std::nullopt;
    Failure failure{file_.fileName(), file_.errorString()};
    file_.close();
    return failure;
}

} // namespace kq3
