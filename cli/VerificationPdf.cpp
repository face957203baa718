// kq3-cli with the verification report's PDF writer: the box's words become
// the report's identity block, and the writer draws under an offscreen
// QGuiApplication (kq3-cli has no window and needs no display).
#include "cli/VerificationPdf.h"

#include "rules/ProgramFiles.h"
#include "text/LanguageRows.h"
#include "verification/VerificationReport.h"

#include <QGuiApplication>

#include <memory>

namespace kq3::cli {

bool pdfReportAvailable() {
    return true;
}

std::optional<std::string> writeVerificationPdf(const std::string& path, const BoxIdentityText& box,
                                                const verification::Plan& plan,
                                                const verification::Results& results,
                                                std::chrono::system_clock::time_point when) {
    std::unique_ptr<QGuiApplication> application;
    if (QGuiApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "kq3-cli";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
    const auto q = [](const std::string& text) { return QString::fromStdString(text); };
    verification::ReportContent content;
    content.box.hardwareId = q(box.hardwareId);
    content.box.version = q(box.version);
    content.box.sealRecord = q(box.sealRecord);
    content.box.capacity = q(box.capacity);
    content.box.precision = q(box.precision);
    content.box.gravity = q(box.gravity);
    content.box.site = q(box.site);
    content.plan = plan;
    content.results = results;
    content.when = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count());
    // The report's words: the defaults (Chinese), or those of the language
    // file the tool beside kq3-cli (or installed with it) reads.
    verification::VerificationTexts texts;
    const auto languagePath = languageFile(runningExecutable(), "KQ3.LNG");
    replaceRows(readLanguageFile(QString::fromStdString(languagePath.string())),
                QString::fromLatin1(verification::VerificationTexts::kTableSection), texts.rows);
    const auto written = verification::writePdfReport(q(path), content, texts);
    if (!written) {
        return written.error().toStdString();
    }
    return std::nullopt;
}

} // namespace kq3::cli
