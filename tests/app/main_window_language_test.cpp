/*
 * Checks how a language file changes the main window. kLanguageFile is written through the fixture
 * before start(), and the tests read back captions, hints, list items, initial values and table
 * rows. Keys are Control.Property under [Form1] or [frmInputPswd], while numbered rows under the
 * table sections replace text-table rows by index. The last test loads the shipped English file
 * and requires ASCII text on the main window, the weight trend and verification windows, and in
 * every table.
 */
#include "support/main_window_fixture.h"
#include "support/trend_chart.h"

#include "device/HandlerGuard.h"

#include "app/RadioGroup.h"
#include "text/ControlTexts.h"
#include "verification/VerificationWindow.h"
#include "weighing/WeightTrendWindow.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScatterSeries>
#include <QTabWidget>
#include <QValueAxis>

using namespace Qt::StringLiterals;

namespace {

// Mixes the cases a reader must handle. btn1 has an empty value, BTN2.caption differs in letter
// case and has a quoted value, and mmo1 sets a control whose text stays empty. Row 87 of the
// messages and row 121 of the cities lie beyond their tables, and cbb5's 磅 is overwritten when the
// list is refilled.
const QString kLanguageFile = uR"([Form1]
Caption=秤工具
btn1.Caption=
BTN2.caption="Shut"
btn6.Hint=sets the report rate
mmo1.Caption=never shown
ts2.Caption=Operation
rg1.Caption0=same city
cbxWindLevel.Caption=2
etJZWeight.Caption=500
cbb1.Caption=COM3
cbb5.Caption=磅

[frmInputPswd]
Caption=Code
btnOK.Caption=Yes

[OpBoxCountryCode]
0=Standard
5=Brazil

[MessageList Titles]
73=OK
87=beyond the table

[MainUnit Titles]
0=kg

[Protocol Titiles]
2=digital protocol

[CityInfo Titles]
0=Xiamen
121=Nowhere
)"_s;

// The pages behind hidden tabs get their controls when first needed: before
// the window is shown (a handler run early) or after the start-up (a revealed
// tab, a report). Either way the file's texts and the filled lists are there.
TEST_F(MainWindowTest, APageMadeBeforeOrAfterTheStartUpGetsTheFilesTextsAndLists) {
    writeLanguageFile(kLanguageFile);
    // Runs once with the pages made up front and once with them made on demand; each pass builds a
    // fresh form.
    for (const bool madeBeforeShown : {true, false}) {
        SCOPED_TRACE(madeBeforeShown ? "made before shown" : "made after the start-up");
        form = std::make_unique<TForm1>(files());
        if (madeBeforeShown) {
            // Builds every page's controls before show(), as a handler run early would.
            form->makeAllControls();
        }
        form->show();
        // btn6 is on a hidden page, so before the window is used it exists only on the pass that
        // made all controls.
        EXPECT_EQ(form->findChild<QWidget*>(u"btn6"_s) != nullptr, madeBeforeShown);
        EXPECT_EQ(child<QPushButton>("btn6")->toolTip(), u"sets the report rate"_s);
        EXPECT_EQ(child<RadioGroup>("rg1")->itemText(0), u"same city"_s);
        // A number as cbxWindLevel's caption selects that item: 2 gives index 2.
        EXPECT_EQ(child<QComboBox>("cbxWindLevel")->currentIndex(), 2);
        // The file's 磅 is lost: cbb5 is refilled from [MainUnit Titles], whose row 0 is "kg".
        EXPECT_EQ(child<QComboBox>("cbb5")->currentText(), u"kg"_s);
        EXPECT_EQ(child<QComboBox>("cbb3")->count(), 21);
        EXPECT_EQ(itemsOf(child<QComboBox>("cbxOpBoxCountryCode")),
                  (QStringList{u"0=Standard"_s, u"5=Brazil"_s}));
        // The items come from [OpBoxCountryCode] as key=value lines, yet the edit text keeps the
        // design text with nothing selected.
        EXPECT_EQ(child<QComboBox>("cbxOpBoxCountryCode")->currentText(), u"0-标准"_s);
        EXPECT_EQ(child<QComboBox>("jzCityValue")->itemText(0), u"Xiamen"_s);
        EXPECT_TRUE(child<QRadioButton>("jzCity")->isChecked());
        // Right alignment plus vertical centring, whichever way the page was made.
        EXPECT_EQ(child<QLabel>("lbl9")->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        form.reset();
    }
}

TEST_F(MainWindowTest, TheCaptionKeyReplacesOnlyTheTextBeforeTheVersion) {
    writeLanguageFile(kLanguageFile);
    start();
    // "秤工具" replaces only "KQ3" in front of the version, so "KQ3 V1.020" becomes "秤工具 V1.020".
    EXPECT_EQ(form->windowTitle(), u"秤工具 V1.020"_s);
    EXPECT_EQ(kq3::applicationTitle(), u"秤工具 V1.020"_s);
    // No display name of its own, which the toolkit would append to the
    // access-code dialog's and the file dialog's titles.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    // The dialog's own section works the same way: Caption=Code gives "Code V1.020".
    EXPECT_EQ(accessCodeDialog->windowTitle(), u"Code V1.020"_s);
    EXPECT_EQ(accessCodeDialog->findChild<QPushButton*>(u"btnOK"_s)->text(), u"Yes"_s);
}

TEST_F(MainWindowTest, TheFileSetsCaptionsHintsItemsAndInitialValues) {
    writeLanguageFile(kLanguageFile);
    start();
    // The key is present with nothing after '=', which sets an empty caption rather than keeping
    // the design text.
    EXPECT_EQ(child<QPushButton>("btn1")->text(), u""_s) << "an empty value empties it";
    EXPECT_EQ(child<QPushButton>("btn2")->text(), u"Shut"_s);
    EXPECT_EQ(child<QPushButton>("btn6")->toolTip(), u"sets the report rate"_s);
    EXPECT_EQ(child<QPlainTextEdit>("mmo1")->toPlainText(), u""_s) << "empty controls untouched";
    // ts2.Caption names the second tab, index 1 of pgc1.
    EXPECT_EQ(child<QTabWidget>("pgc1")->tabText(1), u"Operation"_s);
    EXPECT_EQ(child<RadioGroup>("rg1")->itemText(0), u"same city"_s);
    EXPECT_EQ(child<QComboBox>("cbxWindLevel")->currentIndex(), 2);
    EXPECT_EQ(child<QLineEdit>("etJZWeight")->text(), u"500"_s);
    EXPECT_EQ(child<QComboBox>("cbb1")->currentText(), u"COM3"_s);
    // cbb5 has no text while the file is read and is refilled from the tables.
    EXPECT_EQ(child<QComboBox>("cbb5")->currentText(), u"kg"_s);
}

TEST_F(MainWindowTest, TheFileReplacesTheCountryCodesAndTableRows) {
    writeLanguageFile(kLanguageFile);
    start();
    auto* countryCodes = child<QComboBox>("cbxOpBoxCountryCode");
    EXPECT_EQ(itemsOf(countryCodes), (QStringList{u"0=Standard"_s, u"5=Brazil"_s}));
    // Index -1: the file's items replace the list but select nothing.
    EXPECT_EQ(countryCodes->currentIndex(), -1);
    EXPECT_EQ(countryCodes->currentText(), u"0-标准"_s);

    const kq3::TextTables defaults;
    // Message row 73 replaces the Success text, while row 87 matches no row and GravityLabel keeps
    // its default.
    EXPECT_EQ(form->texts().message(kq3::Message::Success), u"OK"_s);
    EXPECT_EQ(form->texts().message(kq3::Message::GravityLabel),
              defaults.message(kq3::Message::GravityLabel));
    // Row 2 of [Protocol Titiles] renames the third protocol, and the selection stays on the
    // first.
    EXPECT_EQ(child<QComboBox>("ComboBox1")->itemText(2), u"digital protocol"_s);
    EXPECT_EQ(child<QComboBox>("ComboBox1")->currentIndex(), 0);
    // The cities run from 0 to 120, so 121=Nowhere changes nothing and row 120 keeps its default.
    EXPECT_EQ(form->texts().cities()[120].text, defaults.cities()[120].text);
}

TEST_F(MainWindowTest, ARenamedCityShowsInBothListsAndKeepsItsCode) {
    writeLanguageFile(kLanguageFile);
    start();
    // Only the text changes: the renamed row keeps code 0.
    EXPECT_EQ(form->texts().cities()[0].text, u"Xiamen"_s);
    EXPECT_EQ(form->texts().cities()[0].code, 0);
    for (const char* list : {"jzCityValue", "syCityValue"}) {
        EXPECT_EQ(child<QComboBox>(list)->itemText(0), u"Xiamen"_s) << list;
        // Both site lists show the renamed city and still hold the 121 rows.
        EXPECT_EQ(child<QComboBox>(list)->count(), 121) << list;
    }
}

// The English language file shipped in lang/ leaves no Chinese text on the
// window or in the tables.
TEST_F(MainWindowTest, TheEnglishLanguageFileCoversEveryText) {
    // KQ3_LANG_DIR is a path macro from the build, joined to the file name by string literal
    // concatenation.
    QFile english(QStringLiteral(KQ3_LANG_DIR "/English.LNG"));
    ASSERT_TRUE(english.open(QIODevice::ReadOnly));
    const QByteArray bytes = english.readAll();
    // Any byte of 0x80 or above fails here, before the file is used.
    for (const char byte : bytes) {
        ASSERT_LT(static_cast<unsigned char>(byte), 0x80) << "the file is plain ASCII";
    }
    // Saved under the name the window reads, KQ3.LNG.
    writeFile(u"KQ3.LNG"_s, bytes);
    start();

    EXPECT_EQ(form->windowTitle(), u"KQ3 V1.020"_s);
    // Covers every owned widget, including those on the pages behind hidden tabs.
    for (QObject* component : kq3::ownedComponents(form.get())) {
        if (auto* control = qobject_cast<QWidget*>(component)) {
            EXPECT_TRUE(isAscii(kq3::controlText(control))) << control->objectName().toStdString();
        }
    }
    for (const QString& item : child<RadioGroup>("rg1")->items()) {
        EXPECT_TRUE(isAscii(item)) << item.toStdString();
    }
    // Direct child actions only, which includes the weight-trend and verification actions
    // triggered below.
    for (const QAction* action : form->findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(isAscii(action->text())) << action->objectName().toStdString();
    }

    // The weight trend, its own window, with the texts of its chart; its
    // controls are made when it first opens.
    auto* trend = form->findChild<kq3::WeightTrendWindow*>();
    ASSERT_NE(trend, nullptr);
    // Triggering the action opens the window, and btnPause exists only after that.
    form->findChild<QAction*>(u"actWeightTrend"_s)->trigger();
    ASSERT_NE(trend->findChild<QWidget*>(u"btnPause"_s), nullptr);
    EXPECT_EQ(trend->windowTitle(), u"Weight trend V1.020"_s);
    for (QObject* component : kq3::ownedComponents(trend)) {
        if (auto* control = qobject_cast<QWidget*>(component)) {
            EXPECT_TRUE(isAscii(kq3::controlText(control))) << control->objectName().toStdString();
            EXPECT_TRUE(isAscii(kq3::controlHint(control))) << control->objectName().toStdString();
        }
    }
    // The series names and axis titles are chart texts that controlText does not reach.
    for (const QString& text : {netSeries(trend)->name(), unstableSeries(trend)->name(),
                                timeAxis(trend)->titleText(), netAxis(trend)->titleText()}) {
        EXPECT_TRUE(isAscii(text)) << text.toStdString();
    }
    for (const QString& row : trend->texts().rows) {
        EXPECT_TRUE(isAscii(row)) << row.toStdString();
    }

    // The verification window, made when first opened from the operation page.
    form->findChild<QAction*>(u"actVerification"_s)->trigger();
    auto* verification = form->findChild<kq3::verification::VerificationWindow*>();
    ASSERT_NE(verification, nullptr);
    EXPECT_EQ(verification->windowTitle(), u"Verification run V1.020"_s);
    for (QObject* component : kq3::ownedComponents(verification)) {
        if (auto* control = qobject_cast<QWidget*>(component)) {
            EXPECT_TRUE(isAscii(kq3::controlText(control))) << control->objectName().toStdString();
            EXPECT_TRUE(isAscii(kq3::controlHint(control))) << control->objectName().toStdString();
        }
    }
    for (const QString& row : verification->texts().rows) {
        EXPECT_TRUE(isAscii(row)) << row.toStdString();
    }
    // The country list comes from the file's [OpBoxCountryCode], so its items must be ASCII too.
    for (int i = 0; i < child<QComboBox>("cbxOpBoxCountryCode")->count(); ++i) {
        EXPECT_TRUE(isAscii(child<QComboBox>("cbxOpBoxCountryCode")->itemText(i)));
    }
    const kq3::TextTables& texts = form->texts();
    // Rows are either plain QStrings or coded rows with a text field; if constexpr picks the
    // matching check at compile time.
    const auto expectAscii = [](const auto& rows, const char* table) {
        for (const auto& row : rows) {
            if constexpr (std::is_same_v<std::decay_t<decltype(row)>, QString>) {
                EXPECT_TRUE(isAscii(row)) << table << ": " << row.toStdString();
            } else {
                EXPECT_TRUE(isAscii(row.text)) << table << ": " << row.text.toStdString();
            }
        }
    };
    expectAscii(texts.messages(), "messages");
    expectAscii(texts.weighingUnits(), "weighing units");
    expectAscii(texts.mainUnits(), "main units");
    expectAscii(texts.precisionClasses(), "precision classes");
    expectAscii(texts.protocolTitles(), "protocol titles");
    expectAscii(texts.errorTexts(), "error texts");
    expectAscii(texts.cities(), "cities");
}

} // namespace
