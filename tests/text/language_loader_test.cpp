/*
 * Drives LanguageLoader with language files built in memory. Each text is encoded to GBK, parsed
 * by IniFile::fromBytes, and applied to a small window, a country-code list or the text tables. A
 * window's section maps name.Caption and name.Hint keys onto its named controls and Caption onto
 * its title, with names matched regardless of case. The loader then adds the version suffix to any
 * title that was not empty. Table sections replace only rows that exist, keeping codes and row
 * counts, and load does all three in one call.
 */
#include "app/RadioGroup.h"
#include "text/Gbk.h"
#include "text/LanguageLoader.h"
#include "text/TextTables.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace Qt::StringLiterals;
using kq3::IniFile;
using kq3::LanguageLoader;

namespace {

// toGbk adds no byte-order mark, so IniFile reads these bytes back as GBK.
LanguageLoader loaderFor(const QString& fileText) {
    return LanguageLoader(IniFile::fromBytes(kq3::toGbk(fileText)));
}

TEST(LanguageFilePath, ReplacesTheExtensionOfTheExecutable) {
    const std::vector<std::pair<QString, QString>> cases{
        {u"/opt/kq3/bin/KQ3"_s, u"/opt/kq3/bin/KQ3.LNG"_s},
        {u"D:/tools/scale.exe"_s, u"D:/tools/scale.LNG"_s},
        {u"/a.b/tool.x.exe"_s, u"/a.b/tool.x.LNG"_s},
        {u"/a.b/tool"_s, u"/a.b/tool.LNG"_s},
    };
    // Only the last dot of the file name starts the extension; dots in directory names are
    // ignored. A name without an extension gets .LNG appended.
    for (const auto& [executable, language] : cases) {
        EXPECT_EQ(kq3::languageFilePath(executable), language) << executable.toStdString();
    }
}

// A small window with one control of each kind the rules treat differently.
class LanguageWindowTest : public ::testing::Test {
protected:
    // The radio group's middle item is empty and item 2 is selected, so a test can see an empty
    // item keep its text and a rename keep the selection. blank and memo start without text, so
    // the loader leaves them alone.
    LanguageWindowTest() {
        window.setWindowTitle(u"Win"_s);
        label = make<QLabel>(u"lbl"_s);
        label->setText(u"Old"_s);
        button = make<QPushButton>(u"btn"_s);
        button->setText(u"Press"_s);
        button->setToolTip(u"tip"_s);
        blank = make<QPushButton>(u"blank"_s);
        memo = make<QPlainTextEdit>(u"memo"_s);
        edit = make<QLineEdit>(u"edit"_s);
        edit->setText(u"5"_s);
        list = make<QComboBox>(u"list"_s);
        list->addItems({u"0"_s, u"1"_s, u"2"_s});
        group = make<RadioGroup>(u"rg"_s);
        group->setItems({u"one"_s, u""_s, u"three"_s});
        group->setItemIndex(2);
    }

    template <class Widget> Widget* make(const QString& name) {
        auto* widget = new Widget(&window);
        widget->setObjectName(name);
        return widget;
    }

    // Applies the file text to the window under the section name Win. Section and key names match
    // regardless of case, so [win] and [Win] both apply.
    void apply(const QString& fileText) { loaderFor(fileText).applyToWindow({&window, u"Win"_s}); }

    QWidget window;
    QLabel* label;
    QPushButton* button;
    QPushButton* blank;
    QPlainTextEdit* memo;
    QLineEdit* edit;
    QComboBox* list;
    RadioGroup* group;
};

TEST_F(LanguageWindowTest, WithoutAFileOnlyTheVersionIsAdded) {
    // An empty IniFile leaves every control as it was, yet the title still gains the version
    // suffix.
    LanguageLoader(IniFile()).applyToWindow({&window, u"Win"_s});
    EXPECT_EQ(window.windowTitle(), u"Win V1.020"_s);
    EXPECT_EQ(label->text(), u"Old"_s);
    EXPECT_EQ(button->toolTip(), u"tip"_s);
    EXPECT_EQ(group->items(), (QStringList{u"one"_s, u""_s, u"three"_s}));
}

TEST_F(LanguageWindowTest, ReplacesCaptionsHintsAndItems) {
    // Traced: BTN.HINT applies despite its case. btn.Caption= empties the button. edit.Caption
    // goes into the line edit. list.Caption=2 selects the item "2" at index 2. The rg.CaptionN
    // keys rename items but skip the empty one. rg.Caption does nothing because the group's own
    // title is empty.
    apply(u"[win]\n"
          "Caption=Title\n"
          "lbl.Caption=New\n"
          "BTN.HINT=Hint\n"
          "btn.Caption=\n"
          "edit.Caption=7\n"
          "list.Caption=2\n"
          "rg.Caption0=uno\n"
          "rg.Caption1=dos\n"
          "rg.Caption2=tres\n"
          "rg.Caption=group\n"_s);
    EXPECT_EQ(window.windowTitle(), u"Title V1.020"_s);
    EXPECT_EQ(label->text(), u"New"_s);
    EXPECT_EQ(button->text(), u""_s) << "an empty value empties the caption";
    EXPECT_EQ(button->toolTip(), u"Hint"_s);
    EXPECT_EQ(edit->text(), u"7"_s);
    EXPECT_EQ(list->currentIndex(), 2);
    EXPECT_EQ(group->items(), (QStringList{u"uno"_s, u""_s, u"tres"_s}))
        << "an empty item keeps its text";
    EXPECT_EQ(group->itemIndex(), 2) << "renaming keeps the selection";
    EXPECT_EQ(group->title(), u""_s);
}

TEST_F(LanguageWindowTest, ControlsWithEmptyTextAreLeftAlone) {
    // memo and blank have empty text, so the loader applies neither their caption nor blank's
    // hint, and blank's tool tip stays empty.
    apply(u"[Win]\nmemo.Caption=never\nblank.Caption=X\nblank.Hint=H\n"_s);
    EXPECT_EQ(memo->toPlainText(), u""_s);
    EXPECT_EQ(blank->text(), u""_s);
    EXPECT_EQ(blank->toolTip(), u""_s);
}

TEST_F(LanguageWindowTest, AnEmptyCaptionKeyStillKeepsTheVersion) {
    // An empty Caption value empties the title, yet the suffix is still added, which leaves a
    // leading space.
    apply(u"[Win]\nCaption=\n"_s);
    EXPECT_EQ(window.windowTitle(), u" V1.020"_s);
}

TEST_F(LanguageWindowTest, ANulEndsTheCaptionAndTheVersionStays) {
    // The explicit 24 bytes keep the NUL and the junk after it in the data. The value ends at the
    // NUL, so only Tool reaches the title.
    LanguageLoader(IniFile::fromBytes(QByteArray("[Win]\nCaption=Tool\0junk\n", 24)))
        .applyToWindow({&window, u"Win"_s});
    EXPECT_EQ(window.windowTitle(), u"Tool V1.020"_s);
}

TEST_F(LanguageWindowTest, AUtf8FileWithAByteOrderMarkIsReadAsUtf8) {
    LanguageLoader(IniFile::fromBytes("\xEF\xBB\xBF" + u"[Win]\nCaption=称重\n"_s.toUtf8()))
        .applyToWindow({&window, u"Win"_s});
    EXPECT_EQ(window.windowTitle(), u"称重 V1.020"_s);
}

TEST_F(LanguageWindowTest, AnActionTakesItsCaptionAndAHintOnlyWhenTheFileHasOne) {
    // actTrend has no Hint key, so its tool tip follows the new caption without the trailing dots.
    // actOther's Hint key sets its tool tip directly.
    auto* named = new QAction(u"Trend..."_s, &window);
    named->setObjectName(u"actTrend"_s);
    auto* other = new QAction(u"Other"_s, &window);
    other->setObjectName(u"actOther"_s);
    apply(u"[Win]\nactTrend.Caption=Verlauf...\nactOther.Caption=Andere\nactOther.Hint=Tipp\n"_s);
    EXPECT_EQ(named->text(), u"Verlauf..."_s);
    EXPECT_EQ(named->toolTip(), u"Verlauf"_s) << "the hint follows the new caption";
    EXPECT_EQ(other->text(), u"Andere"_s);
    EXPECT_EQ(other->toolTip(), u"Tipp"_s);
}

// missingCodecWarning returns nullopt for a codec the toolkit has. For any other codec it returns
// a message that names the codec and mentions the language file.
TEST(TextCodec, AMissingCodecIsSaidClearly) {
    EXPECT_EQ(kq3::missingCodecWarning(kq3::kGbkCodecName), std::nullopt)
        << "this toolkit converts GBK";
    const std::optional<QString> warning = kq3::missingCodecWarning("NO-SUCH-CODEC");
    ASSERT_TRUE(warning.has_value());
    EXPECT_TRUE(warning->contains(u"NO-SUCH-CODEC"_s)) << warning->toStdString();
    EXPECT_TRUE(warning->contains(u"language file"_s)) << warning->toStdString();
}

TEST(LanguageLoader, AWindowWithoutCaptionGetsNoVersion) {
    QWidget window;
    LanguageLoader(IniFile()).applyToWindow({&window, u"Win"_s});
    EXPECT_EQ(window.windowTitle(), u""_s);
}

TEST(LanguageLoader, CountryCodesComeFromTheFileInFileOrder) {
    QComboBox list;
    list.setEditable(true);
    list.addItems({u"0-标准"_s, u"1-斯里兰卡"_s});
    list.setEditText(u"0-标准"_s);
    // The list's items are replaced by the section's entries in file order, each written as
    // key=value with the blanks around both trimmed. The current index becomes -1 while the edit
    // text shown before stays.
    loaderFor(u"[OpBoxCountryCode]\n0=标准\n5=巴西\n3 = 台湾 \n"_s).fillCountryCodes(&list);
    QStringList items;
    for (int i = 0; i < list.count(); ++i) {
        items.append(list.itemText(i));
    }
    EXPECT_EQ(items, (QStringList{u"0=标准"_s, u"5=巴西"_s, u"3=台湾"_s}));
    EXPECT_EQ(list.currentIndex(), -1);
    EXPECT_EQ(list.currentText(), u"0-标准"_s);

    // Without a file the list is emptied, and its edit text still stays.
    LanguageLoader(IniFile()).fillCountryCodes(&list);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.currentText(), u"0-标准"_s);
}

TEST(LanguageLoader, ReplacesTableRowsButNeverCodesOrRowCounts) {
    kq3::TextTables tables;
    // Rows are picked by the number in each key. Message row 87 and city row 121 lie past their
    // tables and are ignored, and rows the file does not name keep their defaults.
    loaderFor(u"[MessageList Titles]\n73=OK\n87=beyond\n"
              "[WeithUnit Titles]\n1=kilogram\n"
              "[MainUnit Titles]\n7=ounce\n"
              "[QuantifierList Titles]\n2=3 ranges\n"
              "[Protocol Titiles]\n2=digital\n"
              "[ErrInfo Titles]\n9=timeout\n"
              "[CityInfo Titles]\n0=Xiamen\n78=Athens\n121=Nowhere\n"_s)
        .applyToTables(tables);
    const kq3::TextTables defaults;
    EXPECT_EQ(tables.message(kq3::Message::Success), u"OK"_s);
    EXPECT_EQ(tables.message(kq3::Message::Failure), defaults.message(kq3::Message::Failure));
    EXPECT_EQ(tables.weighingUnits()[1], u"kilogram"_s);
    EXPECT_EQ(tables.mainUnits()[7], u"ounce"_s);
    EXPECT_EQ(tables.precisionClasses()[2], u"3 ranges"_s);
    EXPECT_EQ(tables.protocolTitles()[2], u"digital"_s);
    EXPECT_EQ(tables.errorTexts()[9].text, u"timeout"_s);
    // Only the text changes: each entry keeps its code from the defaults, which need not equal its
    // row number, as city row 78 shows.
    EXPECT_EQ(tables.errorTexts()[9].code, 50004);
    EXPECT_EQ(tables.cities()[0].text, u"Xiamen"_s);
    EXPECT_EQ(tables.cities()[0].code, 0);
    EXPECT_EQ(tables.cities()[78].text, u"Athens"_s);
    EXPECT_EQ(tables.cities()[78].code, 128);
    EXPECT_EQ(tables.cities()[120].text, defaults.cities()[120].text);
}

TEST(LanguageLoader, AWindowsOwnTableTakesTheRowsTheFileNames) {
    // The section is found regardless of case and rows are replaced by index. Key 3 lies past the
    // three rows (0 to 2) and is dropped, and [Other Titles] is not applied.
    std::array<QString, 3> rows{u"a"_s, u"b"_s, u"c"_s};
    loaderFor(u"[Own Titles]\n1=B\n3=beyond\n[Other Titles]\n0=A\n"_s)
        .applyToRows(u"own titles"_s, rows);
    EXPECT_EQ(rows, (std::array<QString, 3>{u"a"_s, u"B"_s, u"c"_s}));
}

TEST(LanguageLoader, TableSectionsAreFoundOnlyByTheirOwnSpelling) {
    // The loader finds table sections only by its own spellings, WeithUnit and Titiles in the
    // earlier test. These correctly spelt sections are ignored, so the rows keep their defaults.
    kq3::TextTables tables;
    loaderFor(u"[WeighUnit Titles]\n1=kilogram\n[Protocol Titles]\n2=digital\n"_s)
        .applyToTables(tables);
    const kq3::TextTables defaults;
    EXPECT_EQ(tables.weighingUnits()[1], defaults.weighingUnits()[1]);
    EXPECT_EQ(tables.protocolTitles()[2], defaults.protocolTitles()[2]);
}

TEST(LanguageLoader, LoadsWindowsThenCountryCodesThenTables) {
    QWidget window;
    window.setWindowTitle(u"KQ3"_s);
    QComboBox countryCodes;
    countryCodes.setEditable(true);
    kq3::TextTables tables;
    // One load call fills the window title from [Form1], puts one country code into the list, and
    // replaces message row 0, which the test reads as Message::CompensatingNow.
    loaderFor(u"[Form1]\nCaption=Scale\n[OpBoxCountryCode]\n0=Standard\n"
              "[MessageList Titles]\n0=temperature:\n"_s)
        .load({{&window, u"Form1"_s}}, &countryCodes, tables);
    EXPECT_EQ(window.windowTitle(), u"Scale V1.020"_s);
    EXPECT_EQ(countryCodes.count(), 1);
    EXPECT_EQ(tables.message(kq3::Message::CompensatingNow), u"temperature:"_s);
}

} // namespace
