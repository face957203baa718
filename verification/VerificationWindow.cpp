/*
 * Runs a scale verification from one window. `build` lays out the plan controls and the result
 * views. `setBox` turns the box's capacity and precision rows into an Instrument, or uses a class
 * III, 30000 g, 10 g fallback, and fills in a default plan. `start` parses the controls into a
 * Plan and creates a Runner, and `addReport` converts each weight report to grams and feeds it to
 * that Runner. `handle` turns each resulting Event into table rows, plot updates, notices, and
 * then the next prompt or the verdict. A 500 ms timer cancels a run when the link is reported lost
 * or no weighing report has come for five seconds, and `runner_` outlives its run so the verdict
 * and the report still see it until the next start.
 */
#include "verification/VerificationWindow.h"

#include "rules/VerificationRunner.h"
#include "verification/BoxKnowledge.h"

#include "protocol/weighing_units.h"
#include "verification/ErrorPlotView.h"
#include "verification/LoadText.h"
#include "wegrix/include/wegrix.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace kq3::verification {
namespace {

using T = VerificationText;

// The plan the window offers before the box has told its rows.
constexpr double kFallbackCapacityGrams = 30000;
constexpr double kFallbackDivisionGrams = 10;

// Pass and fail colours of the verdict cells; they are the same colours as the #1a7f37 and #cf222e
// style sheets that showVerdict gives the prompt.
const QColor kPassedColour(26, 127, 55);
const QColor kFailedColour(207, 34, 46);

// These helpers give each widget its object name and parent it to `parent`, which owns it from
// then on.
QLabel* label(const QString& name, const QString& caption, QWidget* parent) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
}

QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

QLineEdit* edit(const QString& name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// A number typed with '.' as its decimal point (or the user's own).
std::optional<double> number(const QString& text) {
    // Tries the C locale first so "7.5" parses under any locale, then the user's locale so a
    // number written with that locale's own decimal point also parses; text around the number is
    // trimmed, and infinities or NaN give an empty result just as non-numbers do.
    bool ok = false;
    double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

// Kilograms to grams without the binary fraction's dust (7.5 kg is 7500 g).
double grams(double kilograms) {
    // Rounds to a millionth of a gram after scaling: 7.5 kg becomes 7.5e9 before rounding and 7500
    // g after dividing back.
    return std::round(kilograms * 1000.0 * 1e6) / 1e6;
}

QString shortest(double value) {
    // Up to ten significant digits with trailing zeros dropped: 30000 / 1000 shows as 30 and 7.5
    // stays 7.5.
    return QString::number(value, 'g', 10);
}

} // namespace

// build must run before setBox and applyTexts because both write into its widgets. setBox with an
// empty BoxKnowledge fills in the fallback instrument and its default plan, since planShown_ is
// still false. The link timer is only created here; start starts it.
VerificationWindow::VerificationWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), box_(std::make_unique<BoxKnowledge>()) {
    setObjectName(u"frmVerification"_s);
    setWindowTitle(u"检定"_s);
    build();
    linkWatch_ = new QTimer(this);
    linkWatch_->setInterval(kLinkWatchMs);
    connect(linkWatch_, &QTimer::timeout, this, &VerificationWindow::watchLink);
    setBox({});
    applyTexts();
}

bool VerificationWindow::running() const {
    // runner_ is null before the first start, so it is tested before asking the runner.
    return runner_ && runner_->running();
}

VerificationWindow::~VerificationWindow() = default;

void VerificationWindow::build() {
    lblBox = label(u"lblBox"_s, QString(), this);
    lblBox->setWordWrap(true);
    lblBox->setTextInteractionFlags(Qt::TextSelectableByMouse);

    chkBoxRows = new QCheckBox(u"按OP盒的量程和精度"_s, this);
    chkBoxRows->setObjectName(u"chkBoxRows"_s);
    lblClass = label(u"lblClass"_s, u"准确度等级"_s, this);
    cbxClass = new QComboBox(this);
    cbxClass->setObjectName(u"cbxClass"_s);
    for (const AccuracyClass accuracy :
         {AccuracyClass::I, AccuracyClass::II, AccuracyClass::III, AccuracyClass::IIII})
        cbxClass->addItem(QString::fromUtf8(accuracyClassName(accuracy)));
    lblCapacity = label(u"lblCapacity"_s, u"最大称量 (kg)"_s, this);
    edtCapacity = edit(u"edtCapacity"_s, this);
    lblDivision = label(u"lblDivision"_s, u"检定分度值 e (g)"_s, this);
    edtDivision = edit(u"edtDivision"_s, this);
    lblLoads = label(u"lblLoads"_s, u"检定载荷 (kg)"_s, this);
    edtLoads = edit(u"edtLoads"_s, this);
    edtLoads->setToolTip(u"从小到大，用逗号分开，例如 0, 7.5, 15, 22.5, 30"_s);
    chkUpAndDown = new QCheckBox(u"加载后再卸载"_s, this);
    chkUpAndDown->setObjectName(u"chkUpAndDown"_s);
    lblRepeatLoad = label(u"lblRepeatLoad"_s, u"重复性载荷 (kg)"_s, this);
    edtRepeatLoad = edit(u"edtRepeatLoad"_s, this);
    lblRepeatCount = label(u"lblRepeatCount"_s, u"重复次数"_s, this);
    spnRepeatCount = new QSpinBox(this);
    spnRepeatCount->setObjectName(u"spnRepeatCount"_s);
    // A count of 0 turns repeatability off, and planFromControls then does not read the repeat
    // load field at all.
    spnRepeatCount->setRange(0, 10);
    lblSite = label(u"lblSite"_s, u"使用地点"_s, this);
    edtSite = edit(u"edtSite"_s, this);
    btnDefaultPlan = button(u"btnDefaultPlan"_s, u"默认计划"_s, this);
    btnDefaultPlan->setToolTip(
        u"0、25%、50%、75% 和 100% 的最大称量，加载和卸载，50% 处重复三次"_s);
    btnStart = button(u"btnStart"_s, u"开始"_s, this);
    btnCancel = button(u"btnCancel"_s, u"取消"_s, this);
    btnSave = button(u"btnSave"_s, u"保存报告…"_s, this);
    btnSave->setToolTip(u"PDF 报告和同名的 CSV 文件"_s);

    lblStep = label(u"lblStep"_s, QString(), this);
    lblPrompt = label(u"lblPrompt"_s, QString(), this);
    QFont big = lblPrompt->font();
    big.setPixelSize(26);
    big.setBold(true);
    lblPrompt->setFont(big);
    lblPrompt->setWordWrap(true);
    lblPrompt->setMinimumHeight(72);
    lblNotice = label(u"lblNotice"_s, QString(), this);
    lblNotice->setWordWrap(true);
    lblNotice->setStyleSheet(u"color: #b00000;"_s);
    lblReading = label(u"lblReading"_s, QString(), this);
    QFont reading = lblReading->font();
    reading.setPixelSize(18);
    lblReading->setFont(reading);

    plot_ = new ErrorPlotView(this);
    plot_->setObjectName(u"plot"_s);
    // Six columns, matching the six header labels applyTexts sets and the six cells addPointRow
    // writes per point.
    tblPoints = new QTableWidget(0, 6, this);
    tblPoints->setObjectName(u"tblPoints"_s);
    tblPoints->verticalHeader()->hide();
    tblPoints->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblPoints->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tblPoints->horizontalHeader()->setStretchLastSection(true);
    lblVerdict = label(u"lblVerdict"_s, QString(), this);
    lblVerdict->setWordWrap(true);
    lblSaved = label(u"lblSaved"_s, QString(), this);
    lblSaved->setWordWrap(true);
    lblSaved->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* planGrid = new QGridLayout;
    planGrid->addWidget(chkBoxRows, 0, 0, 1, 6);
    planGrid->addWidget(lblClass, 1, 0);
    planGrid->addWidget(cbxClass, 1, 1);
    planGrid->addWidget(lblCapacity, 1, 2);
    planGrid->addWidget(edtCapacity, 1, 3);
    planGrid->addWidget(lblDivision, 1, 4);
    planGrid->addWidget(edtDivision, 1, 5);
    planGrid->addWidget(lblLoads, 2, 0);
    planGrid->addWidget(edtLoads, 2, 1, 1, 3);
    planGrid->addWidget(chkUpAndDown, 2, 4, 1, 2);
    planGrid->addWidget(lblRepeatLoad, 3, 0);
    planGrid->addWidget(edtRepeatLoad, 3, 1);
    planGrid->addWidget(lblRepeatCount, 3, 2);
    planGrid->addWidget(spnRepeatCount, 3, 3);
    planGrid->addWidget(lblSite, 3, 4);
    planGrid->addWidget(edtSite, 3, 5);
    planGrid->setColumnStretch(1, 1);
    planGrid->setColumnStretch(3, 1);
    planGrid->setColumnStretch(5, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnDefaultPlan);
    buttons->addStretch(1);
    buttons->addWidget(btnStart);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnSave);

    auto* results = new QHBoxLayout;
    results->addWidget(plot_, 1);
    results->addWidget(tblPoints, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblBox);
    layout->addLayout(planGrid);
    layout->addLayout(buttons);
    layout->addWidget(lblStep);
    layout->addWidget(lblPrompt);
    layout->addWidget(lblNotice);
    layout->addWidget(lblReading);
    layout->addLayout(results, 1);
    layout->addWidget(lblVerdict);
    layout->addWidget(lblSaved);
    resize(1000, 720);

    connect(btnStart, &QPushButton::clicked, this, &VerificationWindow::btnStartClick);
    connect(btnCancel, &QPushButton::clicked, this, &VerificationWindow::btnCancelClick);
    connect(btnSave, &QPushButton::clicked, this, &VerificationWindow::btnSaveClick);
    connect(btnDefaultPlan, &QPushButton::clicked, this, &VerificationWindow::btnDefaultPlanClick);
    connect(chkBoxRows, &QCheckBox::clicked, this, &VerificationWindow::chkBoxRowsClick);
    // No run exists yet, so this leaves Save and the box option disabled until setBox has decided
    // about the box's rows.
    showRunning(false);
    btnSave->setEnabled(false);
}

void VerificationWindow::applyLanguage(const LanguageLoader& loader) {
    // The table rows are loaded into texts_ before the window captions, and applyTexts runs last
    // so headers, plot texts and the idle notice are rebuilt in the new language.
    loader.applyToRows(QString::fromLatin1(VerificationTexts::kTableSection), texts_.rows);
    loader.applyToWindow({this, QString::fromLatin1(VerificationTexts::kWindowSection)});
    applyTexts();
}

void VerificationWindow::applyTexts() {
    plot_->setTexts(texts_);
    showBox();
    // A notice raised by a run or a box instrument is kept; only the idle notice shown when there
    // is no box instrument is re-translated.
    if (!runner_ && !boxInstrument_) {
        noticeText_ = texts_[T::NoStatus];
        lblNotice->setText(noticeText_);
    }
    const QString kg = texts_[T::LoadUnit];
    // The headers carry their units through %1: load and reading in the translated kilogram unit,
    // error and MPE always in g.
    tblPoints->setHorizontalHeaderLabels(
        {texts_[T::StepColumn], texts_[T::LoadColumn].arg(kg), texts_[T::ReadingColumn].arg(kg),
         texts_[T::ErrorColumn].arg(u"g"_s), texts_[T::MpeColumn].arg(u"g"_s),
         texts_[T::VerdictColumn]});
}

void VerificationWindow::setBox(const BoxKnowledge& box) {
    // The plan as typed stays while the box's rows stay the same.
    const bool sameRows = planShown_ && box.capacityRow == box_->capacityRow &&
                          box.precisionRow == box_->precisionRow;
    *box_ = box;
    showBox();
    if (edtSite->text().isEmpty())
        edtSite->setText(box.identity.site);
    // During a run, or when the rows are unchanged, only the identity and its label are updated;
    // the instrument and plan in the controls stay as they are.
    if (running() || sameRows)
        return;
    boxInstrument_.reset();
    // Both rows are needed, and when boxInstrument refuses them the window behaves as if the box
    // had no rows.
    if (box.capacityRow && box.precisionRow)
        if (auto instrument = boxInstrument(*box.capacityRow, *box.precisionRow))
            boxInstrument_ = std::make_unique<Instrument>(*instrument);
    // When the box has rows, the box option is also checked, which makes showInstrument lock the
    // class, capacity and division fields.
    chkBoxRows->setEnabled(boxInstrument_ != nullptr);
    chkBoxRows->setChecked(boxInstrument_ != nullptr);
    noticeText_ = boxInstrument_ ? QString() : texts_[T::NoStatus];
    lblNotice->setText(noticeText_);
    // showInstrument runs before useDefaultPlan because the default plan is computed from whatever
    // instrument the controls then name.
    showInstrument(boxInstrument_ ? *boxInstrument_
                                  : *singleRange(AccuracyClass::III, kFallbackCapacityGrams,
                                                 kFallbackDivisionGrams));
    useDefaultPlan();
    planShown_ = true;
}

void VerificationWindow::showBox() {
    const BoxIdentity& id = box_->identity;
    QStringList known;
    // Five identity fields, each shown as caption, colon and value (with "-" for an empty value),
    // joined by four spaces on one selectable line.
    for (const auto& [row, value] :
         {std::pair{T::HardwareIdLabel, id.hardwareId}, std::pair{T::VersionLabel, id.version},
          std::pair{T::CapacityLabel, id.capacity}, std::pair{T::PrecisionLabel, id.precision},
          std::pair{T::GravityLabel, id.gravity}})
        known << texts_[row] + u": "_s + (value.isEmpty() ? u"-"_s : value);
    lblBox->setText(known.join(u"    "_s));
}

void VerificationWindow::showInstrument(const Instrument& instrument) {
    cbxClass->setCurrentText(QString::fromUtf8(accuracyClassName(instrument.accuracy)));
    edtCapacity->setText(shortest(instrument.capacityGrams() / 1000.0));
    // A single range shows its division as a plain number that instrumentFromControls can read
    // back; several ranges come only from the box's instrument and are shown as descriptive text.
    edtDivision->setText(
        instrument.ranges.size() == 1
            ? shortest(instrument.ranges.front().divisionGrams)
            : divisionsText(instrument, texts_[T::RangeText], texts_[T::LoadUnit]));
    // While the box's rows are in use these fields only display values, and during a run none of
    // them is editable.
    const bool own = chkBoxRows->isChecked() && boxInstrument_;
    for (QWidget* control : {static_cast<QWidget*>(cbxClass), static_cast<QWidget*>(edtCapacity),
                             static_cast<QWidget*>(edtDivision)})
        control->setEnabled(!own && !running());
    // Sets the decimals that kilogram texts use for this instrument, in the reading label, the
    // table and the prompts.
    kilogramDecimals_ = kilogramDecimals(instrument);
}

std::unique_ptr<Instrument> VerificationWindow::instrumentFromControls(QString& problem) const {
    // The box option overrides whatever the class, capacity and division fields hold.
    if (chkBoxRows->isChecked() && boxInstrument_)
        return std::make_unique<Instrument>(*boxInstrument_);
    const auto accuracy = accuracyClassNamed(cbxClass->currentText().toStdString());
    const auto capacity = number(edtCapacity->text());
    const auto division = number(edtDivision->text());
    // The checks run in this order, so only the first problem is reported: class, then capacity,
    // then division, then singleRange's own refusal.
    if (!accuracy) {
        problem = QString::fromStdString(accuracy.error());
        return nullptr;
    }
    if (!capacity || !division) {
        // Quotes the offending field as its caption, a colon and the raw typed text.
        problem = (!capacity ? lblCapacity : lblDivision)->text() + u": "_s +
                  (!capacity ? edtCapacity : edtDivision)->text();
        return nullptr;
    }
    // Capacity is typed in kg and converted, while the division is typed in g and passed as is: 30
    // and 10 become 30000 g and 10 g.
    auto instrument = singleRange(*accuracy, grams(*capacity), *division);
    if (!instrument) {
        problem = QString::fromStdString(instrument.error());
        return nullptr;
    }
    return std::make_unique<Instrument>(*instrument);
}

bool VerificationWindow::planFromControls(Plan& plan, QString& problem) const {
    const auto instrument = instrumentFromControls(problem);
    if (!instrument)
        return false;
    // Resetting the plan first leaves nothing from the caller's earlier Plan; on failure the plan
    // may still hold a partly parsed result.
    plan = Plan{};
    plan.instrument = *instrument;
    // Empty items are skipped, so "0, 7.5,, 15" gives three loads of 0, 7500 and 15000 g, and an
    // empty field gives no loads for validatePlan to judge.
    for (const QString& item : edtLoads->text().split(u',', Qt::SkipEmptyParts)) {
        const auto load = number(item);
        if (!load) {
            problem = lblLoads->text() + u": "_s + item.trimmed();
            return false;
        }
        plan.loadsGrams.push_back(grams(*load));
    }
    plan.upAndDown = chkUpAndDown->isChecked();
    plan.repeatCount = spnRepeatCount->value();
    // The repeat load is read only when repetitions are asked for; otherwise repeatLoadGrams keeps
    // Plan's default.
    if (plan.repeatCount > 0) {
        const auto repeat = number(edtRepeatLoad->text());
        if (!repeat) {
            problem = lblRepeatLoad->text() + u": "_s + edtRepeatLoad->text();
            return false;
        }
        plan.repeatLoadGrams = grams(*repeat);
    }
    // validatePlan has the last word on the whole plan, and its message becomes the problem.
    if (const auto valid = validatePlan(plan); !valid) {
        problem = QString::fromStdString(valid.error());
        return false;
    }
    return true;
}

// Does nothing when the controls name no valid instrument, leaving the plan fields as they were
// typed.
void VerificationWindow::useDefaultPlan() {
    QString problem;
    const auto instrument = instrumentFromControls(problem);
    if (!instrument)
        return;
    const Plan plan = defaultPlan(*instrument);
    QStringList loads;
    // The plan holds grams while the fields show kg, so 7500 g is written as 7.5.
    for (const double load : plan.loadsGrams)
        loads << shortest(load / 1000.0);
    edtLoads->setText(loads.join(u", "_s));
    chkUpAndDown->setChecked(plan.upAndDown);
    edtRepeatLoad->setText(shortest(plan.repeatLoadGrams / 1000.0));
    spnRepeatCount->setValue(plan.repeatCount);
}

QString VerificationWindow::loadText(double grams) const {
    // Uses the kilogram decimals of the instrument last shown or started, followed by the
    // translated unit; prompts and notices use this form.
    return kilogramText(grams, kilogramDecimals_) + u' ' + texts_[T::LoadUnit];
}

QString VerificationWindow::prompt() const {
    return promptText_;
}

bool VerificationWindow::start() {
    // A start during a run is refused and leaves that run untouched.
    if (running())
        return false;
    Plan plan;
    QString problem;
    if (!planFromControls(plan, problem)) {
        // The problem goes into the notice, and any previous runner and its results are kept.
        noticeText_ = texts_[T::PlanInvalid].arg(problem);
        lblNotice->setText(noticeText_);
        return false;
    }
    // Replaces the previous run, so from here on reportContent and the verdict refer only to the
    // new one.
    runner_ = std::make_unique<Runner>(plan);
    kilogramDecimals_ = kilogramDecimals(plan.instrument);
    startedAt_ = QDateTime::currentDateTime();
    // The table, plot, verdict and saved-file label are cleared before the first event, so handle
    // adds rows starting from zero.
    tblPoints->setRowCount(0);
    plot_->show(plan, {});
    lblVerdict->clear();
    lblSaved->clear();
    noticeText_.clear();
    lblNotice->clear();
    // Silence is timed from the start, so a box that never reports gets the run cancelled after
    // kSilenceSeconds.
    sinceReport_.start();
    showRunning(true);
    linkWatch_->start();
    // The runner's first event produces the first prompt through handle.
    handle(runner_->start());
    return true;
}

void VerificationWindow::addReport(const WeightReport& report) {
    // An unknown unit index gives no factor, and such a report is neither shown nor fed to the
    // runner.
    const auto perUnit = wire::gramsPerUnit(report.unitIndex);
    // Kind 0 carries the net weight alone, with no tare: that is the gross.
    const double shown = report.kind == 0 ? report.net : report.gross;
    // A report weighs when it carries a net value or signals overflow; only a net value updates
    // the reading label, so on overflow the last reading stays shown.
    const bool weighs = (report.carriesNet() || report.overflow()) && perUnit;
    if (weighs && report.carriesNet())
        lblReading->setText(texts_[T::ReadingColumn].arg(texts_[T::LoadUnit]) + u"  "_s +
                            kilogramText(shown * *perUnit, kilogramDecimals_));
    // Outside a run, readings are only displayed. Reports that do not weigh do not restart the
    // silence timer, so they cannot keep a run alive on their own.
    if (!running() || !weighs)
        return;
    sinceReport_.restart();
    // A unit whose interval is coarser than e rounds every reading by more
    // than the half e a point is judged to.
    if (const auto coarse = coarserThanE(runner_->plan().instrument, report.unitIndex)) {
        cancel(texts_[T::UnitTooCoarse].arg(gramText(coarse->intervalGrams, 2),
                                            QString::number(coarse->divisionGrams)));
        return;
    }
    // Readings reach the runner in grams: a value of 750 at 10 g per unit is fed as 7500 g.
    const Event event = runner_->feed({shown * *perUnit, report.stable(), report.overflow()});
    // Set after feeding, so it only appears while the run goes on; handle keeps this notice only
    // when the event is None and replaces it otherwise.
    if (report.overflow() && running()) {
        noticeText_ = texts_[T::Overflow];
        lblNotice->setText(noticeText_);
    }
    handle(event);
}

void VerificationWindow::handle(Event event) {
    // Appends every point the table still lacks, so several points from one event all appear; rows
    // are only ever removed by start.
    const auto& points = runner_->results().points;
    while (tblPoints->rowCount() < static_cast<int>(points.size()))
        addPointRow(points[static_cast<std::size_t>(tblPoints->rowCount())]);
    // The plot is redrawn only when the points changed or the run ended.
    if (event == Event::PointTaken || event == Event::Finished)
        plot_->show(runner_->plan(), points);
    // Prompt and PointTaken clear the notice and WrongWeight and Restarted set their own, while
    // None and Finished keep whatever addReport or an earlier event left.
    switch (event) {
    case Event::Prompt:
    case Event::PointTaken:
        noticeText_.clear();
        break;
    case Event::WrongWeight:
        noticeText_ = texts_[T::WrongWeight].arg(
            loadText(runner_->lastWrongGrams()),
            runner_->currentStep() ? loadText(runner_->currentStep()->nominalGrams) : QString());
        break;
    case Event::Restarted:
        noticeText_ = texts_[T::Restarted];
        break;
    case Event::None:
    case Event::Finished:
        break;
    }
    lblNotice->setText(noticeText_);
    // Every event ends either in the next prompt or in the verdict, depending on whether the
    // runner still runs.
    if (running())
        showStep();
    else
        showVerdict();
}

void VerificationWindow::showStep() {
    const auto step = runner_->currentStep();
    if (!step)
        return;
    // stepIndex counts from zero, so index 0 of 5 steps shows as step 1 of 5.
    lblStep->setText(texts_[T::StepOf].arg(runner_->stepIndex() + 1).arg(runner_->stepCount()) +
                     u"    "_s + texts_[T::Waiting]);
    // Unload steps and the zero load both ask for an empty platform; every other step names the
    // load to put on.
    promptText_ = step->kind == StepKind::Unload || step->nominalGrams == 0
                      ? texts_[T::EmptyPlatform]
                      : texts_[T::PutLoad].arg(loadText(step->nominalGrams));
    // Clears the verdict colour that a previous run left on the prompt.
    lblPrompt->setStyleSheet(QString());
    lblPrompt->setText(promptText_);
}

void VerificationWindow::addPointRow(const PointResult& point) {
    const int row = tblPoints->rowCount();
    tblPoints->insertRow(row);
    const Instrument& instrument = runner_->plan().instrument;
    // Error and MPE use the instrument's gram decimals, while the load and reading use the
    // kilogram decimals.
    const int g = gramDecimals(instrument);
    // Repeat rows also carry their repetition number.
    QString kind = point.step.kind == StepKind::Up ? texts_[T::UpKind]
                   : point.step.kind == StepKind::Down
                       ? texts_[T::DownKind]
                       : texts_[T::RepeatKind].arg(point.step.repetition);
    const QStringList cells{kind,
                            kilogramText(point.step.nominalGrams, kilogramDecimals_),
                            kilogramText(point.readingGrams, kilogramDecimals_),
                            gramText(point.errorGrams, g),
                            gramText(point.mpeGrams, g),
                            texts_[point.passed() ? T::PointPassed : T::PointFailed]};
    for (int column = 0; column < cells.size(); ++column) {
        auto* item = new QTableWidgetItem(cells[column]);
        // The step column aligns left and the numbers align right; only the last (verdict) cell is
        // coloured.
        item->setTextAlignment(column == 0 ? (Qt::AlignLeft | Qt::AlignVCenter)
                                           : (Qt::AlignRight | Qt::AlignVCenter));
        if (column == cells.size() - 1)
            item->setForeground(point.passed() ? kPassedColour : kFailedColour);
        tblPoints->setItem(row, column, item);
    }
    tblPoints->scrollToBottom();
}

void VerificationWindow::showVerdict() {
    // cancel also reaches this point, so the buttons and the link timer are reset whether the run
    // finished or was ended early.
    showRunning(false);
    linkWatch_->stop();
    const Results& results = runner_->results();
    const Verdict verdict = results.verdict(runner_->plan());
    // Passed and Failed have fixed texts; any other verdict shows the end reason stored in the
    // results, such as the reason passed to cancel.
    promptText_ = verdict == Verdict::Passed ? texts_[T::Passed]
                  : verdict == Verdict::Failed
                      ? texts_[T::Failed]
                      : texts_[T::Incomplete].arg(QString::fromStdString(results.endReason));
    lblPrompt->setText(promptText_);
    lblPrompt->setStyleSheet(verdict == Verdict::Passed   ? u"color: #1a7f37;"_s
                             : verdict == Verdict::Failed ? u"color: #cf222e;"_s
                                                          : u"color: #9a6700;"_s);
    lblStep->clear();
    // Shown only when the results yield a repeatability figure for this plan: readings count,
    // load, spread and MPE, then pass or fail.
    if (const auto repeatability = results.repeatability(runner_->plan())) {
        const int g = gramDecimals(runner_->plan().instrument);
        lblVerdict->setText(texts_[T::Repeatability]
                                .arg(repeatability->readingsGrams.size())
                                .arg(loadText(repeatability->loadGrams))
                                .arg(gramText(repeatability->spreadGrams, g) + u" g"_s)
                                .arg(gramText(repeatability->mpeGrams, g) + u" g"_s) +
                            u"  "_s +
                            texts_[repeatability->passed() ? T::PointPassed : T::PointFailed]);
    }
    // Save is also enabled for an ended run, whose report holds the points taken so far.
    btnSave->setEnabled(true);
}

void VerificationWindow::showRunning(bool isRunning) {
    btnStart->setEnabled(!isRunning);
    btnCancel->setEnabled(isRunning);
    btnDefaultPlan->setEnabled(!isRunning);
    // Save needs a run to report on.
    btnSave->setEnabled(!isRunning && runner_ != nullptr);
    for (QWidget* control : std::initializer_list<QWidget*>{chkBoxRows, edtLoads, chkUpAndDown,
                                                            edtRepeatLoad, spnRepeatCount})
        control->setEnabled(!isRunning);
    // Overrides the loop above: the box option is usable only when the box gave rows.
    chkBoxRows->setEnabled(!isRunning && boxInstrument_ != nullptr);
    const bool own = chkBoxRows->isChecked() && boxInstrument_;
    // Class, capacity and division stay locked while the box's instrument is in use.
    for (QWidget* control : std::initializer_list<QWidget*>{cbxClass, edtCapacity, edtDivision})
        control->setEnabled(!isRunning && !own);
}

void VerificationWindow::cancel(const QString& reason) {
    // Without a run this does nothing, which lets closeEvent call it unconditionally.
    if (!running())
        return;
    // The reason is handed to the runner before the verdict is read from it.
    runner_->end(reason.toStdString());
    showVerdict();
}

void VerificationWindow::watchLink() {
    if (!running())
        return;
    // Checked on every kLinkWatchMs tick: a lost link cancels at once, and otherwise more than
    // 5000 ms since the last weighing report cancels.
    if (__WegrixLinkState() == WG_LINK_LOST)
        cancel(texts_[T::LinkLost]);
    else if (sinceReport_.elapsed() > kSilenceSeconds * 1000)
        cancel(texts_[T::NoReports].arg(kSilenceSeconds));
}

ReportContent VerificationWindow::reportContent() const {
    ReportContent content;
    content.box = box_->identity;
    // The site field overrides the box's own site.
    content.box.site = edtSite->text();
    // Before the first start, the plan and results keep their defaults.
    if (runner_) {
        content.plan = runner_->plan();
        content.results = runner_->results();
    }
    content.when = startedAt_;
    return content;
}

bool VerificationWindow::saveReport(const QString& pdfPath, QString* problem) {
    const ReportContent content = reportContent();
    const QFileInfo pdf(pdfPath);
    // The CSV sits beside the PDF with only the last suffix replaced: /data/run.v1.pdf gives
    // /data/run.v1.csv.
    const QString csvPath = pdf.dir().filePath(pdf.completeBaseName() + u".csv"_s);
    // Shows the failure in red, copies it into problem when one was passed, and returns false for
    // the caller to pass on.
    auto failed = [&](const QString& path, const QString& reason) {
        const QString text = texts_[T::WriteFailed].arg(QDir::toNativeSeparators(path), reason);
        lblSaved->setStyleSheet(u"color: #b00000;"_s);
        lblSaved->setText(text);
        if (problem)
            *problem = text;
        return false;
    };
    // The PDF is written first, and when it fails the CSV is not attempted.
    if (auto written = writePdfReport(pdfPath, content, texts_); !written)
        return failed(pdfPath, written.error());
    if (auto written = writeCsvReport(csvPath, content); !written)
        return failed(csvPath, written.error());
    // Clears the red style that an earlier failed save may have left.
    lblSaved->setStyleSheet(QString());
    lblSaved->setText(
        texts_[T::Saved].arg(QDir::toNativeSeparators(pdfPath), QDir::toNativeSeparators(csvPath)));
    return true;
}

void VerificationWindow::btnStartClick() {
    start();
}

void VerificationWindow::btnCancelClick() {
    cancel(texts_[T::Cancelled]);
}

void VerificationWindow::btnDefaultPlanClick() {
    useDefaultPlan();
}

void VerificationWindow::chkBoxRowsClick() {
    // Checking shows the box's instrument; unchecking re-enables the class, capacity and division
    // fields, which still hold the box's values as a starting point.
    if (chkBoxRows->isChecked() && boxInstrument_)
        showInstrument(*boxInstrument_);
    else
        showRunning(false);
}

void VerificationWindow::btnSaveClick() {
    // The button caption without trailing dots or ellipsis becomes the dialog title.
    QString title = btnSave->text();
    while (title.endsWith(u'.') || title.endsWith(u'…'))
        title.chop(1);
    QFileDialog dialog(this, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(texts_[T::PdfFilter]);
    dialog.setDefaultSuffix(u"pdf"_s);
    // The suggested file sits in the home folder and is named after the run's start time, down to
    // the second.
    dialog.selectFile(QDir::home().filePath(
        u"verification-%1.pdf"_s.arg(startedAt_.toString(u"yyyyMMdd-HHmmss"_s))));
    // Cancelling the dialog writes nothing; saveReport shows its own failures.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    saveReport(dialog.selectedFiles().constFirst());
}

void VerificationWindow::closeEvent(QCloseEvent* event) {
    // Closing first ends a running run, so its verdict is set and the link timer stopped.
    cancel(texts_[T::Cancelled]);
    QWidget::closeEvent(event);
}

} // namespace kq3::verification

#include "moc_VerificationWindow.cpp"
