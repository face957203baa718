/*
 * Builds the main window: fonts, the parts the .ui design cannot hold, and button wiring. Four tab
 * pages, the protocol group and the USB row are each made on first request through an accessor,
 * which runs setupUi once into its placeholder and then completePage. Until FormShow sets
 * pagesStarted_, completePage only stops lists from inserting typed text, and FormShow then
 * localises and fills every part made so far. Parts made afterwards are localised and filled at
 * once. FormShow runs on the first show: labels, language, lists, settings and access codes, then
 * it hides all tabs but the first and reads the USB devices before leaving the link in serial
 * mode.
 */
#include "app/Unit1.h"

#include "app/KeyPreview.h"
#include "app/MemoLineDetails.h"
#include "app/StatusCell.h"
#include "app/TabPage.h"
#include "app/uInputPswd.h"
#include "device/HandlerGuard.h"
#include "device/UsbDeviceList.h"
#include "rules/CapacityTable.h"
#include "rules/DeviceSettings.h"
#include "text/Gbk.h"
#include "text/IniFile.h"
#include "text/LanguageLoader.h"
#include "ui_DownloadPage.h"
#include "ui_FactoryPage.h"
#include "ui_OperationPage.h"
#include "ui_OtherSettingsPage.h"
#include "ui_ProtocolGroup.h"
#include "ui_Unit1.h"
#include "ui_UsbDeviceRow.h"

#include <QApplication>
#include <QGroupBox>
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

// Typed texts are passed on as they stand; Enter must not add them as items.
void setNoInsert(QWidget* root) {
    for (QComboBox* list : root->findChildren<QComboBox*>()) {
        list->setInsertPolicy(QComboBox::NoInsert);
    }
}

using Click = std::pair<QAbstractButton*, void (TForm1::*)()>;

void connectClicks(TForm1* window, std::initializer_list<Click> clicks) {
    for (const auto& [button, handler] : clicks) {
        QObject::connect(button, &QAbstractButton::clicked, window, handler);
    }
}

// Clears first, so a second fill does not duplicate rows, and then selects the first row.
template <std::size_t N> void fillFixedList(QComboBox* list, const std::array<QString, N>& rows) {
    list->clear();
    for (const QString& row : rows) {
        list->addItem(row);
    }
    list->setCurrentIndex(0);
}

// The main window's section of the language file.
const QString kMainWindowSection = u"Form1"_s;

// Shown once the window is up, not from inside its show event.
void warnWhenShown(QWidget* window, const QString& text) {
    // The queued call runs from the event loop after the current event finishes, so the dialog
    // opens over a window that is already visible.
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
    // Makes the window's font the class default for TabPage, so pages built by setupUi take it
    // before they join the page control.
    QApplication::setFont(font(), TabPage::staticMetaObject.className());
    // setupUi must come before every step below, since they all reach widgets through ui.
    ui->setupUi(this);
    completeDesign();
    connectHandlers();
    createStaleWeightMonitor();
    createWeightTrend();
    createVerification();
    reports_ = kq3::ReportRegistration(this, this);
}

TForm1::~TForm1() = default;

void TForm1::setAccessCodeDialog(TfrmInputPswd* dialog) {
    // Only a dialog set before the first show is passed to the language loader in
    // applyLanguageFile.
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

    setNoInsert(this);
    // Index -1 plus an edit text shows "COM1" as typed text without selecting an item;
    // typedPortName reads this text.
    ui->cbb1->setCurrentIndex(-1);
    ui->cbb1->setEditText(u"COM1"_s);

    createStatusPanels();
    memoLineDetails_ = new kq3::MemoLineDetails(ui->mmo1);
    dlgOpen1Filter_ = u"programme file(*.hex;*.bin)|*.hex;*.bin"_s;

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Centres the window, at its current size, on the primary screen's available area.
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen));
}

void TForm1::createStatusPanels() {
    // Cells are named stat1_0, stat1_1, … and fixed at 100 pixels each; StatusCell shortens text
    // that does not fit.
    for (int i = 0; i < kStatusPanelCount; ++i) {
        auto* panel = new StatusCell(ui->stat1);
        panel->setObjectName(u"stat1_%1"_s.arg(i));
        panel->setFixedWidth(100);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        ui->stat1->addWidget(panel);
        statusPanels_[i] = panel;
    }
}

void TForm1::connectHandlers() {
    connectClicks(this, {
                            {ui->btn1, &TForm1::btn1Click},
                            {ui->btn2, &TForm1::btn2Click},
                            {ui->btn3, &TForm1::btn3Click},
                            {ui->btn5, &TForm1::btn5Click},
                            {ui->btn9, &TForm1::btn9Click},
                            {ui->btn8, &TForm1::btn8Click},
                            {ui->btn30, &TForm1::btn30Click},
                            {ui->btndeTare, &TForm1::btndeTareClick},
                            {ui->btnClear, &TForm1::btnClearClick},
                            {ui->btn31, &TForm1::btn31Click},
                        });
    // The preview is parented to the window and lives as long as the window does. Every key press
    // in the window reaches FormKeyDown first, which is how the access-code and protocol chords
    // work.
    new kq3::KeyPreview(
        this, [this](int& key, Qt::KeyboardModifiers modifiers) { FormKeyDown(key, modifiers); });
}

// ---------------------------------------------------------------- pages made when needed

Ui::OperationPage& TForm1::operationPage() {
    // Built only on the first call; later calls return the same controls.
    if (!operationPage_) {
        operationPage_ = std::make_unique<Ui::OperationPage>();
        Ui::OperationPage& page = *operationPage_;
        // setupUi fills the existing ts2 widget, so the tab is already in pgc1 before its controls
        // exist.
        page.setupUi(ui->ts2);
        page.btn29->setFont(courierNew(17, true));
        QPalette red = page.btn29->palette();
        red.setColor(QPalette::ButtonText, Qt::red);
        page.btn29->setPalette(red);
        connectClicks(this, {
                                {page.btn6, &TForm1::btn6Click},
                                {page.btn10, &TForm1::btn10Click},
                                {page.btn7, &TForm1::btn7Click},
                                {page.btn16, &TForm1::btn16Click},
                                {page.btn17, &TForm1::btn17Click},
                                {page.btn4, &TForm1::btn4Click},
                                {page.btn29, &TForm1::btn29Click},
                                {page.btn26, &TForm1::btn26Click},
                                {page.btn28, &TForm1::btn28Click},
                            });
        completePage(ui->ts2);
    }
    return *operationPage_;
}

Ui::FactoryPage& TForm1::factoryPage() {
    if (!factoryPage_) {
        factoryPage_ = std::make_unique<Ui::FactoryPage>();
        Ui::FactoryPage& page = *factoryPage_;
        page.setupUi(ui->ts3);
        page.rg1->setItems({u"校准地与使用地在同一个城市"_s, u"校准地与使用地在不同城市"_s});
        page.rg1->setColumns(2);
        // Index 1 selects the second item by default.
        page.rg1->setItemIndex(1);
        connectClicks(this, {
                                {page.jzCity, &TForm1::jzCityClick},
                                {page.jzsd, &TForm1::jzsdClick},
                                {page.jzhbwd, &TForm1::jzhbwdClick},
                                {page.syCity, &TForm1::syCityClick},
                                {page.rbsydl, &TForm1::rbsydlClick},
                                {page.sywdhb, &TForm1::sywdhbClick},
                                {page.btn11, &TForm1::btn11Click},
                                {page.btnSetWindLevel, &TForm1::btnSetWindLevelClick},
                                {page.BitBtn4, &TForm1::BitBtn4Click},
                                {page.btnJZ, &TForm1::btnJZClick},
                            });
        // The radio items report clicks through the group's signal rather than a button's clicked.
        connect(page.rg1, &RadioGroup::clicked, this, &TForm1::rg1Click);
        completePage(ui->ts3);
    }
    return *factoryPage_;
}

Ui::OtherSettingsPage& TForm1::otherSettingsPage() {
    if (!otherSettingsPage_) {
        otherSettingsPage_ = std::make_unique<Ui::OtherSettingsPage>();
        Ui::OtherSettingsPage& page = *otherSettingsPage_;
        page.setupUi(ui->ts4);
        // As with cbb1: no item is selected and the text shows as typed.
        page.cbxOpBoxCountryCode->setCurrentIndex(-1);
        page.cbxOpBoxCountryCode->setEditText(u"0-标准"_s);
        connectClicks(this, {
                                {page.btn18, &TForm1::btn18Click},
                                {page.btn19, &TForm1::btn19Click},
                                {page.btn20, &TForm1::btn20Click},
                                {page.btn21, &TForm1::btn21Click},
                                {page.BitBtn2, &TForm1::BitBtn2Click},
                                {page.BitBtn1, &TForm1::BitBtn1Click},
                                {page.BitBtn3, &TForm1::BitBtn3Click},
                                {page.btn25, &TForm1::btn25Click},
                                {page.btn27, &TForm1::btn27Click},
                                {page.btn23, &TForm1::btn23Click},
                                {page.btnGetOpBoxCountryCode, &TForm1::btnGetOpBoxCountryCodeClick},
                                {page.btnSetOpBoxCountryCode, &TForm1::btnSetOpBoxCountryCodeClick},
                                {page.btn12, &TForm1::btn12Click},
                                {page.btn13, &TForm1::btn13Click},
                                {page.btn22, &TForm1::btn22Click},
                                {page.btn14, &TForm1::btn14Click},
                                {page.btn15, &TForm1::btn15Click},
                            });
        completePage(ui->ts4);
    }
    return *otherSettingsPage_;
}

Ui::DownloadPage& TForm1::downloadPage() {
    if (!downloadPage_) {
        downloadPage_ = std::make_unique<Ui::DownloadPage>();
        Ui::DownloadPage& page = *downloadPage_;
        page.setupUi(ui->ts5);
        connectClicks(this, {
                                {page.btn24, &TForm1::btn24Click},
                            });
        completePage(ui->ts5);
    }
    return *downloadPage_;
}

Ui::ProtocolGroup& TForm1::protocolGroup() {
    if (!protocolGroup_) {
        protocolGroup_ = std::make_unique<Ui::ProtocolGroup>();
        Ui::ProtocolGroup& group = *protocolGroup_;
        // The group box is made hidden in the first tab and is shown only by the
        // Ctrl+Alt+Shift+F11 chord in FormKeyDown.
        grpOpen_ = new QGroupBox(ui->ts1);
        grpOpen_->hide();
        group.setupUi(grpOpen_);
        // Inserted at the front of protocolRow.
        ui->protocolRow->insertWidget(0, grpOpen_);
        connect(group.BitBtn5, &QAbstractButton::clicked, this, &TForm1::BitBtn5Click);
        // Only the user's pick runs the handler, not a selection made by code.
        connect(group.ComboBox1, &QComboBox::activated, this, &TForm1::ComboBox1Select);
        completePage(grpOpen_);
    }
    return *protocolGroup_;
}

Ui::UsbDeviceRow& TForm1::usbDeviceRow() {
    if (!usbDeviceRow_) {
        usbDeviceRow_ = std::make_unique<Ui::UsbDeviceRow>();
        Ui::UsbDeviceRow& row = *usbDeviceRow_;
        // A hidden container for the USB controls, put first in the first tab's layout.
        usbControls_ = new QWidget(ui->ts1);
        usbControls_->hide();
        row.setupUi(usbControls_);
        ui->ts1Layout->insertWidget(0, usbControls_);
        connectClicks(this, {
                                {row.btnOpen, &TForm1::btnOpenClick},
                                {row.Button2, &TForm1::Button2Click},
                            });
        completePage(usbControls_);
    }
    return *usbDeviceRow_;
}

// Maps a tab widget to its accessor so the page exists before it is shown; any other widget is
// ignored.
void TForm1::makePage(QWidget* page) {
    if (page == ui->ts2) {
        operationPage();
    } else if (page == ui->ts3) {
        factoryPage();
    } else if (page == ui->ts4) {
        otherSettingsPage();
    } else if (page == ui->ts5) {
        downloadPage();
    }
}

// Makes the four tab pages, then the protocol group, then the USB row, each through its accessor,
// so repeated calls build nothing twice.
void TForm1::makeAllControls() {
    for (QWidget* page : {ui->ts2, ui->ts3, ui->ts4, ui->ts5}) {
        makePage(page);
    }
    protocolGroup();
    usbDeviceRow();
}

void TForm1::completePage(QWidget* page) {
    setNoInsert(page);
    if (!pagesStarted_) {
        return; // the start-up does the rest for every page made by then
    }
    // A part made after start-up gets the same steps FormShow gives earlier parts: right-justified
    // labels, language texts, country codes for ts4, then its lists.
    rightJustifyLabels(page);
    language_->applyToControls(page, kMainWindowSection);
    // otherSettingsPage_ is already set at this point when the page is ts4, because the accessor
    // assigns it before calling completePage.
    if (otherSettingsPage_ && page == ui->ts4) {
        language_->fillCountryCodes(otherSettingsPage_->cbxOpBoxCountryCode);
    }
    startPage(page);
}

void TForm1::startPage(QWidget* page) {
    // Each branch dereferences that part's own Ui object, so this may run only for a part already
    // made; FormShow checks each pointer first.
    if (page == ui->ts2) {
        fillFixedList(operationPage_->cbb5, texts_.mainUnits());
    } else if (page == ui->ts3) {
        Ui::FactoryPage& sites = *factoryPage_;
        // Both city lists get the same entries in the language table's order, and both start at
        // the first city.
        for (const kq3::CodedText& city : texts_.cities()) {
            sites.jzCityValue->addItem(city.text);
            sites.syCityValue->addItem(city.text);
        }
        sites.jzCityValue->setCurrentIndex(0);
        sites.syCityValue->setCurrentIndex(0);
        sites.jzCity->show();
        sites.jzCity->setChecked(true);
        sites.jzCityValue->show();
        sites.syCity->show();
        sites.syCity->setChecked(true);
        sites.syCityValue->show();
    } else if (page == ui->ts4) {
        Ui::OtherSettingsPage& settings = *otherSettingsPage_;
        settings.cbb3->clear();
        // Row i of cbb3 is kCapacityGrams[i]. Example: row 3 is 1500 g, labelled "1.5Kg".
        for (const std::int32_t grams : kq3::kCapacityGrams) {
            settings.cbb3->addItem(kq3::capacityLabel(grams));
        }
        settings.cbb3->setCurrentIndex(0);
        fillFixedList(settings.cbb4, texts_.precisionClasses());
    } else if (page == grpOpen_) {
        fillFixedList(protocolGroup_->ComboBox1, texts_.protocolTitles());
    } else if (page == usbControls_) {
        // Adds the devices found in FormShow, then hides each control of the row one by one, so
        // they stay hidden even if their container is shown.
        addUsbDevices(usbDevices_);
        for (QWidget* usbControl :
             std::initializer_list<QWidget*>{usbDeviceRow_->Label3, usbDeviceRow_->cbxUsbDevs,
                                             usbDeviceRow_->btnOpen, usbDeviceRow_->Button2}) {
            usbControl->hide();
        }
    }
}

void TForm1::showTab(QWidget* page) {
    // The page is built before its tab is made visible, so a revealed tab never appears empty.
    makePage(page);
    ui->pgc1->setTabVisible(ui->pgc1->indexOf(page), true);
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // formShown_ limits FormShow to the window's first show; later show events skip it.
    if (!formShown_) {
        formShown_ = true;
        FormShow();
    }
}

// Start-up, once per run. The language file goes first so that the lists are
// filled from the final tables, and the caption is final before it becomes
// the application title.
void TForm1::FormShow() {
    rightJustifyLabels(this);
    applyLanguageFile();
    // The pages made by now get their lists here, the others when they are made.
    pagesStarted_ = true;
    if (operationPage_) {
        startPage(ui->ts2);
    }
    if (factoryPage_) {
        startPage(ui->ts3);
    }
    if (otherSettingsPage_) {
        startPage(ui->ts4);
    }
    if (grpOpen_ != nullptr) {
        startPage(grpOpen_);
    }

    tareAllowed_ = true;
    readSettings();
    kq3::registerReportCallbacks();

    // All tabs but the first are hidden; access codes reveal the others later through showTab.
    showOnlyFirstPage();

    kq3::setApplicationTitle(windowTitle());

    __SetCommMode(WG_MODE_USB);
    // The device list is read while the library is in USB mode.
    usbDevices_ = kq3::splitUsbDeviceList(kq3::readUsbDeviceList());
    // The USB controls stay hidden, so the serial mode holds for the whole run.
    if (usbControls_ != nullptr) {
        startPage(usbControls_);
    }
    // The run continues in serial mode whatever the USB probe found.
    __SetCommMode(WG_MODE_SERIAL);
}

void TForm1::rightJustifyLabels(QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        // The status bar's cells keep their own alignment.
        if (!ui->stat1->isAncestorOf(label)) {
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
}

void TForm1::applyLanguageFile() {
    // The codec warning is queued rather than shown, because this runs inside the show event.
    if (const auto warning = kq3::missingCodecWarning(kq3::kGbkCodecName)) {
        warnWhenShown(this, *warning);
    }
    std::vector<kq3::LanguageWindow> windows{{this, kMainWindowSection}};
    if (accessCodeDialog_) {
        windows.push_back({accessCodeDialog_, u"frmInputPswd"_s});
    }
    language_ = std::make_unique<kq3::LanguageLoader>(
        kq3::LanguageLoader::fromFile(startupFiles_.languageFile));
    // The country list is passed only when the other-settings page already exists. Otherwise
    // completePage fills it when that page is made.
    language_->load(windows, otherSettingsPage_ ? otherSettingsPage_->cbxOpBoxCountryCode : nullptr,
                    texts_);
    applyLanguageToWeightTrend();
}

void TForm1::readSettings() {
    const kq3::IniFileRead file = kq3::IniFile::fromFile(startupFiles_.settingsFile);
    const kq3::DeviceSettings settings =
        kq3::DeviceSettings::fromRead(file, startupFiles_.settingsFile);
    devicePassword_ = settings.password();
    // Without a readable settings file, all three access codes stay unusable.
    accessCodeHashes_ =
        file.file ? kq3::AccessCodeHashes::fromSettings(*file.file) : kq3::AccessCodeHashes{};
    QStringList problems;
    // Each non-empty problem becomes a paragraph of a single warning, separated from the next by a
    // blank line.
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
            // Every tab is hidden first, and then ts1 alone is shown again.
            ui->pgc1->setTabVisible(page, false);
        }
        ui->pgc1->setTabVisible(ui->pgc1->indexOf(ui->ts1), true);
    }
}

// Adds the devices as items, leaving the typed text as it was.
void TForm1::addUsbDevices(const QStringList& devices) {
    QComboBox* list = usbDeviceRow().cbxUsbDevs;
    const QString typed = list->currentText();
    list->addItems(devices);
    // Index -1 followed by setEditText restores the typed text, so adding items changes neither
    // the selection nor the text the user sees.
    list->setCurrentIndex(-1);
    list->setEditText(typed);
}

#include "moc_Unit1.cpp"
