/*
 * Follows the main window's start-up against the fake wegrix library, which records each call with
 * its arguments as strings. The tests check the exact call order, that the start-up runs once, the
 * window's first page and filled lists, and how missing or irregular settings and language files
 * are reported. setText, setResult and onCall shape what the fake returns or run a hook at a call,
 * so they are set before start().
 */
#include "support/main_window_fixture.h"

#include "device/HandlerGuard.h"

#include "app/RadioGroup.h"
#include "device/ReportCallbacks.h"
#include "rules/CapacityTable.h"
#include "wegrix/fake/wegrix_fake.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRadioButton>
#include <QTabWidget>

#include <sys/stat.h>

#include <vector>

using namespace Qt::StringLiterals;
using wegrix_fake::Call;
using wegrix_fake::callbackArg;

namespace {

TEST_F(MainWindowTest, StartUpConfiguresTheLibraryAndEnumeratesUsbDevices) {
    start();
    // The full sequence in order: configure with six report callbacks, add the country-code
    // callback, switch to mode 4, list USB devices, then switch to mode 1.
    const std::vector<Call> expected{
        {"__Config",
         {"5", "2000", "1", callbackArg(&OnIgnoredReport), callbackArg(&OnWeightReport),
          callbackArg(&OnOpBoxInfoReport), callbackArg(&OnVersionReport),
          callbackArg(&OnTextWeightReport), callbackArg(&OnTemperatureReport)}},
        {"__SetCallBackFunc", {"OPBOXCOUNTRYCODEINFO", callbackArg(&OnCountryCodeReport)}},
        {"__SetCommMode", {"4"}},
        {"__EnumUsbDeviceStr", {wegrix_fake::calls().at(3).args.at(0)}},
        {"__SetCommMode", {"1"}},
    };
    EXPECT_EQ(wegrix_fake::calls(), expected);
    // The list call must receive a real buffer, not a null pointer.
    EXPECT_NE(wegrix_fake::calls().at(3).args.at(0), "<null>");
}

TEST_F(MainWindowTest, StartUpRunsOncePerRun) {
    start();
    form->hide();
    form->show();
    // A hide and show repeats none of the 5 library calls and does not refill the lists, which
    // would double 21 or 121 items.
    EXPECT_EQ(wegrix_fake::calls().size(), 5u);
    EXPECT_EQ(child<QComboBox>("cbb3")->count(), 21);
    EXPECT_EQ(child<QComboBox>("jzCityValue")->count(), 121);
}

TEST_F(MainWindowTest, WithoutALanguageFileOnlyTheFirstPageShows) {
    start();
    EXPECT_EQ(form->windowTitle(), u"KQ3 V1.020"_s);
    EXPECT_EQ(kq3::applicationTitle(), u"KQ3 V1.020"_s);
    // No display name of its own, which the toolkit would append to the
    // access-code dialog's and the file dialog's titles.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    auto* pages = child<QTabWidget>("pgc1");
    ASSERT_EQ(pages->count(), 5);
    const QStringList captions{u"设置"_s, u"操作"_s, u"工厂配制"_s, u"其他设置"_s, u"下载程序"_s};
    for (int page = 0; page < pages->count(); ++page) {
        EXPECT_EQ(pages->tabText(page), captions[page]);
        // Only tab 0 stays visible; the four others are hidden until revealed.
        EXPECT_EQ(pages->isTabVisible(page), page == 0) << "page " << page;
    }
    EXPECT_EQ(pages->currentWidget(), child<QWidget>("ts1"));
    EXPECT_TRUE(child<QWidget>("Panel4")->isHidden());
    EXPECT_TRUE(child<QWidget>("pnl5")->isHidden());
    EXPECT_TRUE(form->tareAllowed());
    // Read from the settings file the fixture provides.
    EXPECT_EQ(form->devicePassword(), u"480913"_s);

    auto* countryCodes = child<QComboBox>("cbxOpBoxCountryCode");
    // The list starts with no items and no selection, yet shows its design text.
    EXPECT_EQ(countryCodes->count(), 0);
    EXPECT_EQ(countryCodes->currentIndex(), -1);
    EXPECT_EQ(countryCodes->currentText(), u"0-标准"_s);

    // With a settings file in place, the posted events open no message box.
    EXPECT_FALSE(runPostedEventsClosingBoxes().has_value()) << "no warning with a settings file";
}

TEST_F(MainWindowTest, ListsAreFilledFromTheTables) {
    start();
    const kq3::TextTables& texts = form->texts();

    auto* capacities = child<QComboBox>("cbb3");
    QStringList labels;
    for (const std::int32_t grams : kq3::kCapacityGrams) {
        labels.append(kq3::capacityLabel(grams));
    }
    EXPECT_EQ(itemsOf(capacities), labels);

    struct Filled {
        const char* list;
        QStringList items;
    };
    QStringList cityNames;
    // The city list must match the table row for row, all 121 of them.
    for (const kq3::CodedText& city : texts.cities()) {
        cityNames.append(city.text);
    }
    const std::vector<Filled> lists{
        {"cbb3", labels},
        {"cbb5", QStringList(texts.mainUnits().begin(), texts.mainUnits().end())},
        {"cbb4", QStringList(texts.precisionClasses().begin(), texts.precisionClasses().end())},
        {"ComboBox1", QStringList(texts.protocolTitles().begin(), texts.protocolTitles().end())},
        {"jzCityValue", cityNames},
        {"syCityValue", cityNames},
    };
    for (const Filled& filled : lists) {
        auto* list = child<QComboBox>(filled.list);
        EXPECT_EQ(itemsOf(list), filled.items) << filled.list;
        // Each filled list starts on its first row.
        EXPECT_EQ(list->currentIndex(), 0) << filled.list;
    }
    EXPECT_EQ(cityNames.size(), 121);
    EXPECT_TRUE(child<QRadioButton>("jzCity")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("syCity")->isChecked());

    auto* port = child<QComboBox>("cbb1");
    EXPECT_EQ(port->currentText(), u"COM1"_s);
    // The port list has no items, so COM1 is only edit text with no selection.
    EXPECT_EQ(port->currentIndex(), -1);
    EXPECT_EQ(itemsOf(child<QComboBox>("cbb2")),
              (QStringList{u"9600"_s, u"19200"_s, u"38400"_s, u"56700"_s, u"115200"_s}));
    EXPECT_EQ(child<QComboBox>("cbb2")->currentIndex(), 0);
    // The radio group starts on its second item, index 1.
    EXPECT_EQ(child<RadioGroup>("rg1")->itemIndex(), 1);
}

TEST_F(MainWindowTest, UsbDevicesBecomeItemsOfTheHiddenUsbList) {
    // "A B\nC\n\n" splits at spaces and newlines into A, B and C, with the empty pieces dropped.
    wegrix_fake::setText("__EnumUsbDeviceStr", "A B\nC\n\n");
    start();
    auto* devices = child<QComboBox>("cbxUsbDevs");
    EXPECT_EQ(itemsOf(devices), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    // The devices are listed but none is chosen.
    EXPECT_EQ(devices->currentText(), u""_s);
    EXPECT_EQ(devices->currentIndex(), -1);
    for (const char* usbControl : {"Label3", "cbxUsbDevs", "btnOpen", "Button2"}) {
        EXPECT_TRUE(child<QWidget>(usbControl)->isHidden()) << usbControl;
    }
}

TEST_F(MainWindowTest, TheUsbListIsReadInUsbModeAndSerialModeFollows) {
    std::vector<std::string> callsBeforeTheList;
    // The hook runs as the list call is made and saves the names of the calls recorded so far.
    wegrix_fake::onCall("__EnumUsbDeviceStr",
                        [&](const Call&) { callsBeforeTheList = wegrix_fake::callNames(); });
    start();
    ASSERT_GE(callsBeforeTheList.size(), 2u);
    // The list call is recorded before the hook runs, so it is last in the saved names, at index 3
    // of 4, and the mode-4 switch is at 4 - 2 = 2.
    EXPECT_EQ(wegrix_fake::calls().at(callsBeforeTheList.size() - 2),
              (Call{"__SetCommMode", {"4"}}));
    EXPECT_EQ(wegrix_fake::calls().back(), (Call{"__SetCommMode", {"1"}}));
    // Without setText the fake returns no device names, so the list stays empty.
    EXPECT_EQ(child<QComboBox>("cbxUsbDevs")->count(), 0);
}

TEST_F(MainWindowTest, AMissingSettingsFileIsReportedAndLeavesThePasswordEmpty) {
    removeSettingsFile();
    start();
    EXPECT_EQ(form->devicePassword(), u""_s);
    // The missing file does not stop the start-up: all 5 library calls still happen.
    EXPECT_EQ(wegrix_fake::calls().size(), 5u) << "start-up goes on";
    const std::optional<ShownBox> warning = runPostedEventsClosingBoxes();
    ASSERT_TRUE(warning.has_value());
    EXPECT_EQ(warning->icon, QMessageBox::Warning);
    // The warning names the file in the platform's own separators.
    EXPECT_TRUE(warning->text.contains(QDir::toNativeSeparators(files().settingsFile)))
        << warning->text.toStdString();

    // Commands still run, with the empty password; the box refuses them.
    wegrix_fake::setResult("__Connection", 0);
    child<QAbstractButton>("btn3")->click();
    // The empty password is passed as it is, not left out.
    EXPECT_EQ(wegrix_fake::callsTo("__Connection"),
              (std::vector<wegrix_fake::Call>{{"__Connection", {""}}}));
    EXPECT_EQ(memoLines(), QStringList{u"连接失败"_s});
}

// A FIFO would hold the start-up until something wrote into it, and a link to
// /dev/zero would be read until the memory runs out: both are refused, the
// language file's defaults stay and the settings file's problem is shown.
TEST_F(MainWindowTest, FilesThatAreNoRegularFilesNeitherHoldNorExhaustTheStartUp) {
    using MakeFile = bool (*)(const QString&);
    // Each kind is made at both the language file's path and the settings file's path.
    const std::vector<std::pair<const char*, MakeFile>> kinds{
        {"FIFO",
         [](const QString& path) {
             // Mode 0600 gives read and write to the owner only; mkfifo returns 0 on success.
             return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
         }},
        {"link to /dev/zero",
         [](const QString& path) { return QFile::link(u"/dev/zero"_s, path); }},
    };
    for (const auto& [kind, make] : kinds) {
        // The previous pass's window and dialog are destroyed before their files are replaced.
        form.reset();
        accessCodeDialog.reset();
        for (const QString& path : {files().languageFile, files().settingsFile}) {
            // The old file is removed first, because mkfifo and QFile::link do not overwrite an
            // existing file.
            QFile::remove(path);
            ASSERT_TRUE(make(path)) << kind;
        }
        start();
        // The language file is refused, so the default caption stays.
        EXPECT_EQ(form->windowTitle(), u"KQ3 V1.020"_s) << kind;
        EXPECT_EQ(form->devicePassword(), u""_s) << kind;
        const std::optional<ShownBox> warning = runPostedEventsClosingBoxes();
        ASSERT_TRUE(warning.has_value()) << kind;
        // The refusal is shown in a warning box whose text names the problem.
        EXPECT_TRUE(warning->text.contains(u"is not a regular file"_s))
            << warning->text.toStdString();
    }
}

} // namespace
