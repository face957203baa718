// The verification window: the technician picks or edits a plan, starts the
// run, follows the prompts in large type while each reading appears in the
// table and on the error plot, and ends with a verdict and a report. The
// runner (rules/VerificationRunner.h) does the judging; this window only feeds
// it the box's weight reports and shows what it says.
//
// A run ends early when cancelled, when the library loses the link, or when
// the box sends no weight report for kSilenceSeconds; the points so far stay
// in the table, the plot and the report.
#pragma once

#include "rules/WeightReport.h"
#include "text/LanguageLoader.h"
#include "verification/VerificationTexts.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

namespace kq3::verification {

// The window's header names the rules' types only: moc reads it, and cannot
// read the standard library's headers of C++23 that the rules include.
struct BoxKnowledge;
struct Instrument;
struct Plan;
struct PointResult;
struct ReportContent;
class ErrorPlotView;
class Runner;
enum class Event;

class VerificationWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSilenceSeconds = 5;
    static constexpr int kLinkWatchMs = 500;

    explicit VerificationWindow(QWidget* parent = nullptr);
    ~VerificationWindow() override;

    // Captions and hints from the section "frmVerification", the other texts
    // from "Verification Titles".
    void applyLanguage(const LanguageLoader& loader);
    const VerificationTexts& texts() const { return texts_; }

    // The box as the tool knows it now; while no run goes on, the plan's
    // instrument follows the box's own rows when it has them.
    void setBox(const BoxKnowledge& box);

    // One weight report as it arrives; fed to the runner during a run.
    void addReport(const WeightReport& report);

    // The plan the controls describe; false and what is wrong with them.
    bool planFromControls(Plan& plan, QString& problem) const;
    // Fills the controls with the default plan of the instrument they name.
    void useDefaultPlan();

    bool running() const;
    // The run so far (or the last one); none before the first start.
    const Runner* runner() const { return runner_.get(); }
    QString prompt() const;

    // Starts a run with the plan of the controls; false (and says why) when
    // the plan is not valid.
    bool start();
    // Ends the run, keeping its points.
    void cancel(const QString& reason);
    // Writes the report of the last run: the PDF at `pdfPath` and the CSV
    // beside it (same name, ".csv"); says in the window what was written, or
    // why a file could not be (also in `problem`).
    bool saveReport(const QString& pdfPath, QString* problem = nullptr);
    ReportContent reportContent() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void btnStartClick();
    void btnCancelClick();
    void btnSaveClick();
    void btnDefaultPlanClick();
    void chkBoxRowsClick();

    void build();
    void applyTexts();
    void showBox();
    std::unique_ptr<Instrument> instrumentFromControls(QString& problem) const;
    void showInstrument(const Instrument& instrument);
    void handle(Event event);
    void showStep();
    void addPointRow(const PointResult& point);
    void showVerdict();
    void showRunning(bool running);
    void watchLink();
    QString loadText(double grams) const;

    VerificationTexts texts_;
    std::unique_ptr<BoxKnowledge> box_;
    std::unique_ptr<Instrument> boxInstrument_; // none without the box's rows
    std::unique_ptr<Runner> runner_;
    QDateTime startedAt_;
    QString promptText_;
    QString noticeText_;
    QElapsedTimer sinceReport_;
    int kilogramDecimals_ = 2;
    bool planShown_ = false; // the plan's controls filled for the box once

    QLabel* lblBox = nullptr;
    QCheckBox* chkBoxRows = nullptr;
    QLabel* lblClass = nullptr;
    QComboBox* cbxClass = nullptr;
    QLabel* lblCapacity = nullptr;
    QLineEdit* edtCapacity = nullptr;
    QLabel* lblDivision = nullptr;
    QLineEdit* edtDivision = nullptr;
    QLabel* lblLoads = nullptr;
    QLineEdit* edtLoads = nullptr;
    QCheckBox* chkUpAndDown = nullptr;
    QLabel* lblRepeatLoad = nullptr;
    QLineEdit* edtRepeatLoad = nullptr;
    QLabel* lblRepeatCount = nullptr;
    QSpinBox* spnRepeatCount = nullptr;
    QLabel* lblSite = nullptr;
    QLineEdit* edtSite = nullptr;
    QPushButton* btnDefaultPlan = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnSave = nullptr;
    QLabel* lblStep = nullptr;
    QLabel* lblPrompt = nullptr;
    QLabel* lblNotice = nullptr;
    QLabel* lblReading = nullptr;
    ErrorPlotView* plot_ = nullptr;
    QTableWidget* tblPoints = nullptr;
    QLabel* lblVerdict = nullptr;
    QLabel* lblSaved = nullptr;
    QTimer* linkWatch_ = nullptr;
};

} // namespace kq3::verification
