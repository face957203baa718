// The weight trend: a window of its own that plots the net weight of the last
// minutes as the reports arrive, marks the unstable ones, and on request logs
// every report to a CSV file while it is open.
//
// The reports only go into a bounded history (and the log); the chart is
// redrawn from the history at most every kRedrawIntervalMs, reduced to a few
// points per pixel column, so a stream of 100 reports a second never queues
// up behind the drawing. Pause freezes the picture only: the history and the
// log go on. Closing the window stops the log and closes its file.
//
// The chart is drawn by the trend plot module (TrendPlotModule.h), loaded when
// the window is first shown; when it cannot be loaded, the window says why in
// the chart's place and the history and the log go on.
#pragma once

#include "rules/WeightReport.h"
#include "text/LanguageLoader.h"
#include "weighing/CsvLogFile.h"
#include "weighing/TrendPlotModule.h"
#include "weighing/WeightHistory.h"
#include "weighing/WeightTrendTexts.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace kq3 {

class WeightTrendWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRedrawIntervalMs = 100;

    // A window of its own above `parent`, hidden until shown, that draws with
    // the trend plot module in `plotFolder`.
    explicit WeightTrendWindow(QWidget* parent = nullptr,
                               const QString& plotFolder = trendPlotFolder());
    ~WeightTrendWindow() override;

    // Captions and hints from the section "frmWeightTrend", the other texts
    // from "WeightTrend Titles".
    void applyLanguage(const LanguageLoader& loader);
    const WeightTrendTexts& texts() const { return texts_; }

    // One report as it arrives, with the unit title the weight panel shows;
    // stamped with the time of arrival.
    void addReport(const WeightReport& report, const QString& unitTitle);
    // The same with the times given: `seconds` on the trend's monotonic clock.
    void addReportAt(const WeightReport& report, const QString& unitTitle, double seconds,
                     const QDateTime& arrival);
    // Draws the history up to `seconds` (the right edge of the plot).
    void redrawAt(double seconds);
    // What the redraw timer does while the window is shown: redraws up to
    // now unless paused, and brings the log's line count up to date.
    void refresh();
    // Seconds on the trend's monotonic clock.
    double clockSeconds() const;

    bool paused() const { return paused_; }
    void setPaused(bool paused);

    // Starts logging every report to `path`, replacing the file. When it
    // cannot be created, says so in the window and returns false.
    bool startLogging(const QString& path);
    void stopLogging();
    bool logging() const { return log_.isOpen(); }

    const WeightHistory& history() const { return history_; }
    // What stands where the chart is drawn: the plot's widget, or the line
    // that says why the module could not be loaded. Asking makes the controls.
    QWidget* plotWidget() { return build(), plotArea_; }

    // Makes the controls and the chart the first time the window is shown.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void btnPauseClick();
    void btnResumeClick();
    void btnLogClick();
    void btnStopLogClick();
    void cbxSpanSelect();

    // The controls and the chart, made once, when first needed: the window is
    // made with the main window, and a chart costs start-up time.
    void build();
    void buildPlot();
    void applyTexts();
    void showLogState();
    void showLogFailure(const QString& text);
    double spanSeconds() const;

    WeightTrendTexts texts_;
    std::optional<LanguageLoader> language_; // applied to the controls once made
    WeightHistory history_;
    CsvLogFile log_;
    QElapsedTimer clock_;
    bool paused_ = false;
    int unitIndex_ = -1;
    int decimals_ = -1; // none reported yet
    QString unitTitle_;
    QString plotFolder_;

    QPushButton* btnPause = nullptr;
    QPushButton* btnResume = nullptr;
    QPushButton* btnLog = nullptr;
    QPushButton* btnStopLog = nullptr;
    QComboBox* cbxSpan = nullptr;
    QLabel* lblSpan = nullptr;
    QLabel* lblMinutes = nullptr;
    QLabel* lblPaused = nullptr;
    QLabel* lblLog = nullptr;
    QWidget* plotArea_ = nullptr; // set once the controls are made
    TrendPlot* plot_ = nullptr;   // owned by its widget; none when the module failed
    QLabel* lblPlotFailure = nullptr;
    QString plotFailure_; // the loader's reason
    QTimer* redrawTimer_ = nullptr;
};

} // namespace kq3
