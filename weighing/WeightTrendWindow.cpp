/*
 * Keeps a time-ordered history of net weights and an optional CSV log, and draws them in a window
 * whose controls are made late. Reports go through addReportAt, which updates the unit, digits and
 * history and appends to the log. A timer that runs only while the window is shown calls refresh,
 * which redraws through redrawAt by reducing the history to plot columns and fitting both axes.
 * The controls, chart and texts are made by build on first show or first need, so methods that
 * touch the controls call build first.
 */
#include "weighing/WeightTrendWindow.h"

#include "text/LanguageLoader.h"
#include "weighing/NetAxisTicks.h"
#include "weighing/TrendDecimation.h"
#include "weighing/WeightCsv.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kq3 {
namespace {

// The spans the plot offers, in minutes; the history holds the longest.
constexpr int kSpanMinutes[] = {1, 2, 5, 10};
constexpr int kPixelsPerColumn = 2;
// Ten minutes, the longest span, at 100 reports a second is 60,000 samples, so the default history
// must hold at least that many.
static_assert(10 * 60 * 100 <= WeightHistory::kDefaultCapacity);

// Seconds between the time axis' ticks for a span.
int tickStep(double spanSeconds) {
    // With span 300 the step is 60, and redrawAt asks for 300 / 60 + 1 = 6 ticks from -300 to 0.
    return spanSeconds <= 60 ? 10 : spanSeconds <= 120 ? 20 : 60;
}

// The file dialog's title: the button's caption without its ellipsis.
QString dialogTitle(QString caption) {
    // Strips every trailing dot or ellipsis character, so a caption ending in "..." or "…" loses
    // all of them.
    while (caption.endsWith(u'.') || caption.endsWith(u'…'))
        caption.chop(1);
    return caption;
}

QPushButton* button(const QString& name, const QString& caption, const QString& hint,
                    QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    return b;
}

QLabel* label(const QString& name, const QString& caption, QWidget* parent) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

WeightTrendWindow::WeightTrendWindow(QWidget* parent, const QString& plotFolder)
    : QWidget(parent, Qt::Window), plotFolder_(plotFolder) {
    setObjectName(u"frmWeightTrend"_s);
    setWindowTitle(u"重量趋势"_s);
    // The trend's monotonic clock starts with the window, so sample times are seconds since
    // construction.
    clock_.start();
    redrawTimer_ = new QTimer(this);
    redrawTimer_->setInterval(kRedrawIntervalMs);
    connect(redrawTimer_, &QTimer::timeout, this, &WeightTrendWindow::refresh);
}

WeightTrendWindow::~WeightTrendWindow() = default;

void WeightTrendWindow::build() {
    // buildPlot sets plotArea_ in either outcome, so it marks that the controls exist and a second
    // call does nothing.
    if (plotArea_)
        return;
    btnPause = button(u"btnPause"_s, u"暂停"_s, u"冻结图形；历史和记录文件继续记录"_s, this);
    btnResume = button(u"btnResume"_s, u"继续"_s, u"图形重新跟随最新的重量"_s, this);
    btnResume->hide();
    lblSpan = label(u"lblSpan"_s, u"显示最近"_s, this);
    cbxSpan = new QComboBox(this);
    cbxSpan->setObjectName(u"cbxSpan"_s);
    for (const int minutes : kSpanMinutes)
        cbxSpan->addItem(QString::number(minutes), minutes);
    cbxSpan->setCurrentIndex(0);
    lblMinutes = label(u"lblMinutes"_s, u"分钟"_s, this);
    btnLog = button(u"btnLog"_s, u"记录到文件…"_s,
                    u"把每个重量报告逐行写入一个 CSV 文件，直到停止或关闭本窗口"_s, this);
    btnStopLog = button(u"btnStopLog"_s, u"停止记录"_s, u"关闭记录文件"_s, this);
    btnStopLog->hide();
    lblPaused = label(u"lblPaused"_s, u"已暂停：图形不动，历史和记录文件继续记录。"_s, this);
    lblPaused->hide();
    lblLog = label(u"lblLog"_s, QString(), this);
    lblLog->setWordWrap(true);
    lblLog->setTextInteractionFlags(Qt::TextSelectableByMouse);

    buildPlot();

    auto* controls = new QHBoxLayout;
    controls->addWidget(btnPause);
    controls->addWidget(btnResume);
    controls->addSpacing(16);
    controls->addWidget(lblSpan);
    controls->addWidget(cbxSpan);
    controls->addWidget(lblMinutes);
    controls->addStretch(1);
    controls->addWidget(btnLog);
    controls->addWidget(btnStopLog);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(plotArea_, 1);
    layout->addWidget(lblPaused);
    layout->addWidget(lblLog);
    resize(900, 540);

    connect(btnPause, &QPushButton::clicked, this, &WeightTrendWindow::btnPauseClick);
    connect(btnResume, &QPushButton::clicked, this, &WeightTrendWindow::btnResumeClick);
    connect(btnLog, &QPushButton::clicked, this, &WeightTrendWindow::btnLogClick);
    connect(btnStopLog, &QPushButton::clicked, this, &WeightTrendWindow::btnStopLogClick);
    connect(cbxSpan, &QComboBox::activated, this, &WeightTrendWindow::cbxSpanSelect);

    // A language applied before the controls existed was only stored; its captions reach them now.
    if (language_)
        language_->applyToWindow({this, QString::fromLatin1(WeightTrendTexts::kWindowSection)});
    // Digits reported before the first show were kept in decimals_ and reach the chart here.
    if (decimals_ >= 0 && plot_)
        plot_->setNetDecimals(std::clamp(decimals_, 0, 6));
    applyTexts();
    redrawAt(clockSeconds());
}

void WeightTrendWindow::setVisible(bool visible) {
    // Building before the base call means the controls exist by the time showEvent starts the
    // timer and refreshes.
    if (visible)
        build();
    QWidget::setVisible(visible);
}

void WeightTrendWindow::buildPlot() {
    auto made = makeTrendPlot(plotFolder_, this);
    // makeTrendPlot yields either the plot or a failure with a reason; only the failure path makes
    // the red label.
    if (auto* const* plot = std::get_if<TrendPlot*>(&made)) {
        plot_ = *plot;
        plotArea_ = plot_->widget();
        return;
    }
    // The rest of the window works without the chart: say why it is missing.
    plotFailure_ = std::get<TrendPlotFailure>(made).reason;
    lblPlotFailure = label(u"lblPlotFailure"_s, QString(), this);
    lblPlotFailure->setAlignment(Qt::AlignCenter);
    lblPlotFailure->setWordWrap(true);
    lblPlotFailure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblPlotFailure->setStyleSheet(u"color: #b00000;"_s);
    lblPlotFailure->setMinimumSize(480, 260);
    plotArea_ = lblPlotFailure;
}

void WeightTrendWindow::applyLanguage(const LanguageLoader& loader) {
    // The rows are updated even while nothing is built, so they are current when build applies
    // them.
    loader.applyToRows(QString::fromLatin1(WeightTrendTexts::kTableSection), texts_.rows);
    // The controls are made when the window is first shown and take their
    // captions then.
    language_ = loader;
    if (!plotArea_)
        return;
    loader.applyToWindow({this, QString::fromLatin1(WeightTrendTexts::kWindowSection)});
    applyTexts();
}

void WeightTrendWindow::applyTexts() {
    if (!plotArea_)
        return;
    if (plot_) {
        plot_->setLegends(texts_[TrendText::NetLegend], texts_[TrendText::UnstableLegend]);
        // Before any net report unitIndex_ is -1 and the axis takes the legend text, as there is
        // no unit title to fill in.
        plot_->setAxisTitles(texts_[TrendText::TimeAxis],
                             unitIndex_ < 0 ? texts_[TrendText::NetLegend]
                                            : texts_[TrendText::NetAxis].arg(unitTitle_));
    } else {
        lblPlotFailure->setText(texts_[TrendText::PlotFailed].arg(plotFailure_));
    }
    if (logging())
        showLogState();
}

double WeightTrendWindow::clockSeconds() const {
    return static_cast<double>(clock_.nsecsElapsed()) / 1e9;
}

void WeightTrendWindow::addReport(const WeightReport& report, const QString& unitTitle) {
    addReportAt(report, unitTitle, clockSeconds(), QDateTime::currentDateTime());
}

void WeightTrendWindow::addReportAt(const WeightReport& report, const QString& unitTitle,
                                    double seconds, const QDateTime& arrival) {
    // Only the reports that are drawn set the unit and the digits of the axis:
    // a diagnostic or status report may name another unit.
    if (report.carriesNet() && std::isfinite(report.net)) {
        // A changed title with the same unit index only relabels the axis; a changed index also
        // empties the history so old and new units never share the plot.
        if (report.unitIndex != unitIndex_ || unitTitle != unitTitle_) {
            // Weights in another unit would share one axis with the old ones.
            if (report.unitIndex != unitIndex_)
                history_.clear();
            unitIndex_ = report.unitIndex;
            unitTitle_ = unitTitle;
            applyTexts();
        }
        if (report.decimals != decimals_) {
            decimals_ = report.decimals;
            if (plot_)
                plot_->setNetDecimals(std::clamp(decimals_, 0, 6));
        }
        // Only finite net weights enter the history; a non-finite value or a report without a net
        // weight is still logged below.
        history_.push({seconds, report.net, report.stable()});
    }

    // Every report goes to the log, including the diagnostic and status ones the plot skips, each
    // row stamped with the wall-clock arrival.
    if (log_.isOpen()) {
        // A returned failure is shown in red with the line count so far, and the start button
        // comes back in place of stop.
        if (const auto failure = log_.append(weightCsvRow(arrival, report, unitTitle)))
            showLogFailure(texts_[TrendText::WriteFailed].arg(failure->path, failure->reason,
                                                              QString::number(log_.lines())));
    }
}

void WeightTrendWindow::redrawAt(double seconds) {
    build();
    if (!plot_)
        return;
    const double span = spanSeconds();
    // The time axis runs from -span to 0, relative to `seconds`; a 60-second span gives 60 / 10 +
    // 1 = 7 ticks.
    plot_->setTimeRange(-span, 0, static_cast<int>(span) / tickStep(span) + 1);

    // A column every two pixels: the chart strokes every segment it is given,
    // and the cost of a redraw follows the number of points.
    const int columns = std::clamp(plot_->plotWidth() / kPixelsPerColumn, 50, 2000);
    const TrendPoints points = decimate(history_, seconds, span, columns);
    plot_->setPoints(points.net, points.unstable);
    // With no points in the span the net axis keeps its last range.
    if (points.net.isEmpty())
        return;
    // At least one display step of room, so a steady weight is a line in the middle.
    const double step = std::pow(10.0, -std::clamp(decimals_, 0, 9));
    const double pad = std::max((points.highest - points.lowest) * 0.05, step);
    const NetAxisTicks axis =
        netAxisTicks(points.lowest - pad, points.highest + pad, std::clamp(decimals_, 0, 9));
    plot_->setNetRange(axis.lowest, axis.highest, axis.count);
}

void WeightTrendWindow::refresh() {
    if (!paused_)
        redrawAt(clockSeconds());
    if (logging())
        showLogState();
}

double WeightTrendWindow::spanSeconds() const {
    // The combo box holds minutes as item data; it exists only after build, so callers must have
    // built the window.
    return 60.0 * cbxSpan->currentData().toInt();
}

// build comes first because the buttons and label toggled here exist only afterwards.
void WeightTrendWindow::setPaused(bool paused) {
    build();
    paused_ = paused;
    btnPause->setVisible(!paused);
    btnResume->setVisible(paused);
    lblPaused->setVisible(paused);
    if (!paused)
        redrawAt(clockSeconds());
}

void WeightTrendWindow::btnPauseClick() {
    setPaused(true);
}

void WeightTrendWindow::btnResumeClick() {
    setPaused(false);
}

void WeightTrendWindow::cbxSpanSelect() {
    // While paused the new span waits until resume, which redraws with it.
    if (!paused_)
        redrawAt(clockSeconds());
}

void WeightTrendWindow::btnLogClick() {
    QFileDialog dialog(this, dialogTitle(btnLog->text()));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(texts_[TrendText::FileFilter]);
    dialog.setDefaultSuffix(u"csv"_s);
    dialog.selectFile(QDir::home().filePath(
        u"weight-%1.csv"_s.arg(QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s))));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    startLogging(dialog.selectedFiles().constFirst());
}

void WeightTrendWindow::btnStopLogClick() {
    stopLogging();
}

bool WeightTrendWindow::startLogging(const QString& path) {
    build();
    if (const auto failure = log_.open(path, weightCsvHeader())) {
        // On failure the buttons are left for a new try: start shown, stop hidden.
        showLogFailure(texts_[TrendText::OpenFailed].arg(failure->path, failure->reason));
        return false;
    }
    btnLog->hide();
    btnStopLog->show();
    // Clears the red colour an earlier failure may have left on the label.
    lblLog->setStyleSheet(QString());
    showLogState();
    return true;
}

void WeightTrendWindow::stopLogging() {
    if (!log_.isOpen())
        return;
    log_.close();
    btnStopLog->hide();
    btnLog->show();
    // The path and count are read after close, so the closed file still reports them.
    lblLog->setText(texts_[TrendText::Stopped].arg(QDir::toNativeSeparators(log_.path()),
                                                   QString::number(log_.lines())));
}

void WeightTrendWindow::showLogState() {
    lblLog->setText(texts_[TrendText::Logging].arg(QDir::toNativeSeparators(log_.path()),
                                                   QString::number(log_.lines())));
}

void WeightTrendWindow::showLogFailure(const QString& text) {
    btnStopLog->hide();
    btnLog->show();
    lblLog->setStyleSheet(u"color: #b00000;"_s);
    lblLog->setText(text);
}

// The timer runs only while shown, and the immediate refresh avoids a blank chart for the first
// interval.
void WeightTrendWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    redrawTimer_->start();
    refresh();
}

void WeightTrendWindow::hideEvent(QHideEvent* event) {
    redrawTimer_->stop();
    QWidget::hideEvent(event);
}

void WeightTrendWindow::closeEvent(QCloseEvent* event) {
    // Closing ends the log; a hide without a close only stops the redraw timer and leaves the log
    // open.
    stopLogging();
    QWidget::closeEvent(event);
}

} // namespace kq3

#include "moc_WeightTrendWindow.cpp"
