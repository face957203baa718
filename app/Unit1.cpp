#include "app/Unit1.h"

#include "app/CapacityTable.h"
#include "app/KeyPreview.h"
#include "app/MemoLineDetails.h"
#include "app/TabPage.h"
#include "app/uInputPswd.h"
#include "device/DeviceSettings.h"
#include "device/HandlerGuard.h"
#include "device/UsbDeviceList.h"
#include "text/Gbk.h"
#include "text/IniFile.h"
#include "text/LanguageLoader.h"
#include "ui_Unit1.h"
#include "weighing/WeightTrendWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

QFont courierNew(int pixels, bool bold = false) {
    QFont font(u"Courier New"_s);
    font.setPixelSize(pixels);
    font.setBold(bold);
    // Unhinted outlines look the same at these sizes, and hinting each new
    // glyph (the CJK face goes through FreeType's auto-hinter) was a tenth of
    // the start-up's work.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

template <std::size_t N> void fillFixedList(QComboBox* list, const std::array<QString, N>& rows) {
    list->clear();
    for (const QString& row : rows) {
        list->addItem(row);
    }
    list->setCurrentIndex(0);
}

// Shown once the window is up, not from inside its show event.
void warnWhenShown(QWidget* window, const QString& text) {
    QMetaObject::invokeMethod(
        window, [window, text] { QMessageBox::warning(window, window->windowTitle(), text); },
        Qt::QueuedConnection);
}

} // namespace

TForm1::TForm1(kq3::StartupFiles files, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TForm1>()), startupFiles_(std::move(files)) {
    // The window's font comes first: the controls are made in it rather than
    // laid out in the toolkit's default font and then again in this one. The
    // pages are made before the page control takes them, so they get the font
    // as the default of their class.
    setFont(courierNew(13));
    QApplication::setFont(font(), TabPage::staticMetaObject.className());
    ui->setupUi(this);
    completeDesign();
    connectHandlers();
    createWeightTrend();
    reports_ = kq3::ReportRegistration(this, this);
}

TForm1::~TForm1() = default;

void TForm1::setAccessCodeDialog(TfrmInputPswd* dialog) {
    accessCodeDialog_ = dialog;
}

QPlainTextEdit* TForm1::memo() const {
    return ui->mmo1;
}

// The parts of the design a .ui file cannot hold: pixel fonts, typed texts of
// lists with no item selected, the radio group's items and the status panels.
void TForm1::completeDesign() {
    for (QLabel* label : {ui->lbl3, ui->lbl4, ui->lbl5, ui->lbl6, ui->lbl7, ui->lbl8}) {
        label->setFont(courierNew(27, true));
    }
    ui->NeoNumLED->setFont(courierNew(32));
    ui->btn29->setFont(courierNew(17, true));
    QPalette red = ui->btn29->palette();
    red.setColor(QPalette::ButtonText, Qt::red);
    ui->btn29->setPalette(red);

    // Typed texts are passed on as they stand; Enter must not add them as items.
    for (QComboBox* list : findChildren<QComboBox*>()) {
        list->setInsertPolicy(QComboBox::NoInsert);
    }
    ui->cbb1->setCurrentIndex(-1);
    ui->cbb1->setEditText(u"COM1"_s);
    ui->cbxOpBoxCountryCode->setCurrentIndex(-1);
    ui->cbxOpBoxCountryCode->setEditText(u"0-标准"_s);

    ui->rg1->setItems({u"校准地与使用地在同一个城市"_s, u"校准地与使用地在不同城市"_s});
    ui->rg1->setColumns(2);
    ui->rg1->setItemIndex(1);

    createStatusPanels();
    memoLineDetails_ = new kq3::MemoLineDetails(ui->mmo1);
    dlgOpen1Filter_ = u"programme file(*.hex;*.bin)|*.hex;*.bin"_s;

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen));
}

void TForm1::createStatusPanels() {
    for (int i = 0; i < kStatusPanelCount; ++i) {
        auto* panel = new QLabel(ui->stat1);
        panel->setObjectName(u"stat1_%1"_s.arg(i));
        panel->setFixedWidth(100);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        ui->stat1->addWidget(panel);
        statusPanels_[i] = panel;
    }
}

void TForm1::connectHandlers() {
    const std::pair<QAbstractButton*, void (TForm1::*)()> clicks[] = {
        {ui->btnOpen, &TForm1::btnOpenClick},
        {ui->Button2, &TForm1::Button2Click},
        {ui->btn1, &TForm1::btn1Click},
        {ui->btn2, &TForm1::btn2Click},
        {ui->btn3, &TForm1::btn3Click},
        {ui->btn5, &TForm1::btn5Click},
        {ui->BitBtn5, &TForm1::BitBtn5Click},
        {ui->btn6, &TForm1::btn6Click},
        {ui->btn10, &TForm1::btn10Click},
        {ui->btn7, &TForm1::btn7Click},
        {ui->btn16, &TForm1::btn16Click},
        {ui->btn17, &TForm1::btn17Click},
        {ui->btn4, &TForm1::btn4Click},
        {ui->btn29, &TForm1::btn29Click},
        {ui->btn26, &TForm1::btn26Click},
        {ui->btn28, &TForm1::btn28Click},
        {ui->jzCity, &TForm1::jzCityClick},
        {ui->jzsd, &TForm1::jzsdClick},
        {ui->jzhbwd, &TForm1::jzhbwdClick},
        {ui->syCity, &TForm1::syCityClick},
        {ui->rbsydl, &TForm1::rbsydlClick},
        {ui->sywdhb, &TForm1::sywdhbClick},
        {ui->btn11, &TForm1::btn11Click},
        {ui->btnSetWindLevel, &TForm1::btnSetWindLevelClick},
        {ui->BitBtn4, &TForm1::BitBtn4Click},
        {ui->btnJZ, &TForm1::btnJZClick},
        {ui->btn18, &TForm1::btn18Click},
        {ui->btn19, &TForm1::btn19Click},
        {ui->btn20, &TForm1::btn20Click},
        {ui->btn21, &TForm1::btn21Click},
        {ui->BitBtn2, &TForm1::BitBtn2Click},
        {ui->BitBtn1, &TForm1::BitBtn1Click},
        {ui->BitBtn3, &TForm1::BitBtn3Click},
        {ui->btn25, &TForm1::btn25Click},
        {ui->btn27, &TForm1::btn27Click},
        {ui->btn23, &TForm1::btn23Click},
        {ui->btnGetOpBoxCountryCode, &TForm1::btnGetOpBoxCountryCodeClick},
        {ui->btnSetOpBoxCountryCode, &TForm1::btnSetOpBoxCountryCodeClick},
        {ui->btn12, &TForm1::btn12Click},
        {ui->btn13, &TForm1::btn13Click},
        {ui->btn22, &TForm1::btn22Click},
        {ui->btn14, &TForm1::btn14Click},
        {ui->btn15, &TForm1::btn15Click},
        {ui->btn24, &TForm1::btn24Click},
        {ui->btn9, &TForm1::btn9Click},
        {ui->btn8, &TForm1::btn8Click},
        {ui->btn30, &TForm1::btn30Click},
        {ui->btndeTare, &TForm1::btndeTareClick},
        {ui->btnClear, &TForm1::btnClearClick},
        {ui->btn31, &TForm1::btn31Click},
    };
    for (const auto& [button, handler] : clicks) {
        connect(button, &QAbstractButton::clicked, this, handler);
    }
    // Only the user's pick runs the handler, not a selection made by code.
    connect(ui->ComboBox1, &QComboBox::activated, this, &TForm1::ComboBox1Select);
    connect(ui->rg1, &RadioGroup::clicked, this, &TForm1::rg1Click);
    new kq3::KeyPreview(
        this, [this](int& key, Qt::KeyboardModifiers modifiers) { FormKeyDown(key, modifiers); });
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!formShown_) {
        formShown_ = true;
        FormShow();
    }
}

// Start-up, once per run. The language file goes first so that the lists are
// filled from the final tables, and the caption is final before it becomes
// the application title.
void TForm1::FormShow() {
    rightJustifyLabels();
    applyLanguageFile();

    ui->cbb3->clear();
    for (const std::int32_t grams : kq3::kCapacityGrams) {
        ui->cbb3->addItem(kq3::capacityLabel(grams));
    }
    ui->cbb3->setCurrentIndex(0);
    fillFixedList(ui->cbb5, texts_.mainUnits());
    fillFixedList(ui->cbb4, texts_.precisionClasses());
    fillFixedList(ui->ComboBox1, texts_.protocolTitles());

    tareAllowed_ = true;
    readSettings();
    kq3::registerReportCallbacks();

    for (const kq3::CodedText& city : texts_.cities()) {
        ui->jzCityValue->addItem(city.text);
        ui->syCityValue->addItem(city.text);
    }
    ui->jzCityValue->setCurrentIndex(0);
    ui->syCityValue->setCurrentIndex(0);

    showOnlyFirstPage();
    ui->jzCity->show();
    ui->jzCity->setChecked(true);
    ui->jzCityValue->show();
    ui->syCity->show();
    ui->syCity->setChecked(true);
    ui->syCityValue->show();

    kq3::setApplicationTitle(windowTitle());

    __SetCommMode(WG_MODE_USB);
    addUsbDevices(kq3::splitUsbDeviceList(kq3::readUsbDeviceList()));
    // The USB controls stay hidden, so the serial mode holds for the whole run.
    __SetCommMode(WG_MODE_SERIAL);
    for (QWidget* usbControl :
         {static_cast<QWidget*>(ui->Label3), static_cast<QWidget*>(ui->cbxUsbDevs),
          static_cast<QWidget*>(ui->btnOpen), static_cast<QWidget*>(ui->Button2)}) {
        usbControl->hide();
    }
}

void TForm1::rightJustifyLabels() {
    for (QLabel* label : findChildren<QLabel*>()) {
        if (!ui->stat1->isAncestorOf(label)) {
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
}

void TForm1::applyLanguageFile() {
    if (const auto warning = kq3::missingCodecWarning(kq3::kGbkCodecName)) {
        warnWhenShown(this, *warning);
    }
    std::vector<kq3::LanguageWindow> windows{{this, u"Form1"_s}};
    if (accessCodeDialog_) {
        windows.push_back({accessCodeDialog_, u"frmInputPswd"_s});
    }
    const kq3::LanguageLoader loader = kq3::LanguageLoader::fromFile(startupFiles_.languageFile);
    loader.load(windows, ui->cbxOpBoxCountryCode, texts_);
    weightTrend_->applyLanguage(loader);
}

void TForm1::readSettings() {
    const kq3::IniFileRead file = kq3::IniFile::fromFile(startupFiles_.settingsFile);
    const kq3::DeviceSettings settings =
        kq3::DeviceSettings::fromRead(file, startupFiles_.settingsFile);
    devicePassword_ = settings.password();
    accessCodeHashes_ =
        file.file ? kq3::AccessCodeHashes::fromSettings(*file.file) : kq3::AccessCodeHashes{};
    QStringList problems;
    for (const QString& problem :
         {settings.problem(), accessCodeHashes_.problem(startupFiles_.settingsFile)}) {
        if (!problem.isEmpty())
            problems.append(problem);
    }
    if (!problems.isEmpty()) {
        warnWhenShown(this, problems.join(u"\n\n"_s));
    }
}

void TForm1::showOnlyFirstPage() {
    ui->pgc1->setCurrentWidget(ui->ts1);
    {
        // Hiding the current tab makes the tab bar select the next one, and
        // the page control would then show, and lay out, every page in turn.
        // With the bar silent the first page stays the page control's current
        // one throughout, as it is again at the end.
        const QSignalBlocker quietTabs(ui->pgc1->tabBar());
        for (int page = 0; page < ui->pgc1->count(); ++page) {
            ui->pgc1->setTabVisible(page, false);
        }
        ui->pgc1->setTabVisible(ui->pgc1->indexOf(ui->ts1), true);
    }
}

// Adds the devices as items, leaving the typed text as it was.
void TForm1::addUsbDevices(const QStringList& devices) {
    const QString typed = ui->cbxUsbDevs->currentText();
    ui->cbxUsbDevs->addItems(devices);
    ui->cbxUsbDevs->setCurrentIndex(-1);
    ui->cbxUsbDevs->setEditText(typed);
}

#include "moc_Unit1.cpp"
