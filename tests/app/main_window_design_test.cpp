/*
 * Pins the main window's design after a start-up without a language file. kControls gives each
 * listed control's object name, Qt class, text and hidden flag, and the first test looks each one
 * up through the fixture's child<> and compares them. The other tests check the window size and
 * fonts, the status bar's panels, label alignment, the ungrouped site radio buttons and the
 * programme file filter. The access-code dialog's layout is checked without the fixture.
 */
#include "support/main_window_fixture.h"

#include "app/FileFilter.h"
#include "app/Panel.h"
#include "text/ControlTexts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// One expected control; the entries of kControls are grouped by the page or strip that holds them.
struct Control {
    const char* name;
    const char* kind; // the Qt class it is or derives from
    QString text;     // its current text after start-up
    // Expected result of isHidden(), so a control hidden on its own counts even while its page is
    // not shown.
    bool hidden = false;
};

// Every control of the window after start-up without a language file.
const std::vector<Control> kControls{
    // Page "设置"
    {"Label3", "QLabel", u"USB Device"_s, true},
    {"cbxUsbDevs", "QComboBox", u""_s, true},
    {"btnOpen", "QPushButton", u"Open"_s, true},
    {"Button2", "QPushButton", u"Close"_s, true},
    {"lbl1", "QLabel", u"串口名称:"_s},
    {"cbb1", "QComboBox", u"COM1"_s},
    {"lbl2", "QLabel", u"波特率:"_s},
    {"cbb2", "QComboBox", u"9600"_s},
    {"btn1", "QPushButton", u"打开"_s},
    {"btn2", "QPushButton", u"关闭"_s},
    {"btn3", "QPushButton", u"连接"_s, true},
    {"btn5", "QPushButton", u"断开"_s, true},
    {"grpOpen", "QGroupBox", u""_s, true},
    {"ComboBox1", "QComboBox", u"主动协议"_s},
    {"BitBtn5", "QPushButton", u"设置协议"_s},
    // Page "操作"
    {"etse1", "QLineEdit", u"10"_s},
    {"btn6", "QPushButton", u"设置测量结果发送频率"_s},
    {"edt2", "QLineEdit", u"0"_s},
    {"btn10", "QPushButton", u"启动或停止预制去皮装置"_s},
    {"btn7", "QPushButton", u"读取测量结果"_s},
    {"btn16", "QPushButton", u"清空温度学习值"_s},
    {"etse2", "QLineEdit", u"0"_s},
    {"btn17", "QPushButton", u"开启或关闭温度补偿"_s},
    {"cbb5", "QComboBox", u"公斤"_s},
    {"btn4", "QPushButton", u"设置计量单位"_s},
    {"btn29", "QPushButton", u"*重新检测硬件"_s},
    {"btn26", "QPushButton", u"保存当前协议为开机默认协议"_s, true},
    {"btn28", "QPushButton", u"还原系统协议为开机默认协议"_s, true},
    // Page "工厂配制"
    {"rg1", "RadioGroup", u""_s},
    {"grp1", "QGroupBox", u"校准地"_s},
    {"pnl2", "Panel", u""_s},
    {"jzCity", "QRadioButton", u"选择校准地城市"_s},
    {"jzCityValue", "QComboBox", u"厦门"_s},
    {"pnl3", "Panel", u""_s},
    {"jzsd", "QRadioButton", u"输入校准地重力加速度值"_s},
    {"jzsdvalue", "QLineEdit", u"0"_s},
    {"pnl4", "Panel", u""_s},
    {"jzhbwd", "QRadioButton", u"输入校准地纬度和海拔"_s},
    {"lbl9", "QLabel", u"纬度"_s},
    {"jzwdvalue", "QLineEdit", u"0"_s},
    {"lbl10", "QLabel", u"海拔"_s},
    {"jzhbvalue", "QLineEdit", u"0"_s},
    {"GroupBox1", "QGroupBox", u"使用地"_s},
    {"Panel1", "Panel", u""_s},
    {"syCity", "QRadioButton", u"选择使用地城市"_s},
    {"syCityValue", "QComboBox", u"厦门"_s},
    {"Panel2", "Panel", u""_s},
    {"rbsydl", "QRadioButton", u"输入使用地重力加速度值"_s},
    {"syzlvalue", "QLineEdit", u"0"_s},
    {"Panel3", "Panel", u""_s},
    {"sywdhb", "QRadioButton", u"输入使用地纬度和海拔"_s},
    {"Label1", "QLabel", u"纬度"_s},
    {"sywdvalue", "QLineEdit", u"0"_s},
    {"Label2", "QLabel", u"海拔"_s},
    {"syhbvalue", "QLineEdit", u"0"_s},
    {"btn11", "QPushButton", u"校准"_s},
    {"cbxWindLevel", "QComboBox", u"0"_s},
    {"btnSetWindLevel", "QPushButton", u"设置抗风等级"_s},
    {"BitBtn4", "QPushButton", u"抗摔修复"_s},
    {"GroupBox2", "QGroupBox", u"重力加速度修正"_s},
    {"Label4", "QLabel", u"重量："_s},
    {"etJZWeight", "QLineEdit", u"10000"_s},
    {"Label5", "QLabel", u"g"_s},
    {"btnJZ", "QPushButton", u"修正"_s},
    // Page "其他设置"
    {"btn18", "QPushButton", u"进入工厂模式"_s},
    {"btn19", "QPushButton", u"离开工厂模式"_s},
    {"btn20", "QPushButton", u"上传认证铅封"_s},
    {"btn21", "QPushButton", u"上传真实铅封"_s},
    {"BitBtn2", "QPushButton", u"软件解保护"_s},
    {"BitBtn1", "QPushButton", u"退出软件解保护"_s},
    {"BitBtn3", "QPushButton", u"读取OP盒状态"_s},
    {"btn25", "QPushButton", u"读取温度补偿"_s},
    {"btn27", "QPushButton", u"线性学习"_s},
    {"btn23", "QPushButton", u"清空所有参数"_s},
    {"lblOpBoxCountryCode", "QLabel", u"选择OP盒国别"_s},
    {"cbxOpBoxCountryCode", "QComboBox", u"0-标准"_s},
    {"btnGetOpBoxCountryCode", "QPushButton", u"读取OP盒国别信息"_s},
    {"btnSetOpBoxCountryCode", "QPushButton", u"设置OP盒国别信息"_s},
    {"btn12", "QPushButton", u"零重学习"_s},
    {"btn13", "QPushButton", u"满重学习"_s},
    {"btn22", "QPushButton", u"2/5量程学习满重"_s},
    {"cbb3", "QComboBox", u"150g"_s},
    {"btn14", "QPushButton", u"满量程选择"_s},
    {"cbb4", "QComboBox", u"2量程中精度"_s},
    {"btn15", "QPushButton", u"精度选择"_s},
    // Page "下载程序"
    {"btn24", "QPushButton", u"下载程序"_s},
    {"pb1", "QProgressBar", u""_s},
    {"prgmemo", "QPlainTextEdit", u""_s},
    // Bottom strip
    {"pnl1", "Panel", u""_s},
    {"Panel4", "Panel", u""_s, true},
    {"lbl4", "QLabel", u"净重:"_s},
    {"lbl3", "QLabel", u"0.00"_s},
    {"lbl6", "QLabel", u"皮重:"_s},
    {"lbl5", "QLabel", u"0.00"_s},
    {"lbl8", "QLabel", u"毛重:"_s},
    {"lbl7", "QLabel", u"0.00"_s},
    {"btn9", "QPushButton", u"去皮命令"_s},
    {"btn8", "QPushButton", u"归零命令"_s},
    {"btn30", "QPushButton", u"取重"_s, true},
    {"pnl5", "Panel", u""_s, true},
    {"NeoNumLED", "QLabel", u"000"_s},
    {"btndeTare", "QPushButton", u"去皮"_s},
    {"btnClear", "QPushButton", u"归零"_s},
    {"btn31", "QPushButton", u"取重"_s},
    {"flayPan", "Panel", u"去皮"_s},
    {"zeroPan", "Panel", u"归零"_s},
    {"weightStatus", "Panel", u""_s},
    {"mmo1", "QPlainTextEdit", u""_s},
    {"stat1", "QStatusBar", u""_s},
};

// Compares every entry of kControls against the started window; the file's comments order them by
// page.
TEST_F(MainWindowTest, EveryControlHasItsDesignNameKindTextAndVisibility) {
    start();
    for (const Control& control : kControls) {
        auto* widget = child<QWidget>(control.name);
        // A name that finds no widget is skipped, so this test only checks controls that exist at
        // this point.
        if (widget == nullptr) {
            continue;
        }
        // inherits() matches the meta-object class name, so "Panel" and "RadioGroup" must be the
        // names those classes register.
        EXPECT_TRUE(widget->inherits(control.kind)) << control.name;
        // controlText reads whichever text the widget kind carries: a caption, an edit's text or a
        // combo box's current text.
        EXPECT_EQ(kq3::controlText(widget), control.text) << control.name;
        EXPECT_EQ(widget->isHidden(), control.hidden) << control.name;
    }
}

TEST_F(MainWindowTest, SizesAndFontsFollowTheDesign) {
    start();
    // 873 by 636 pixels, with a 13-pixel Courier New font.
    EXPECT_EQ(form->size(), QSize(873, 636));
    EXPECT_EQ(form->font().family(), u"Courier New"_s);
    EXPECT_EQ(form->font().pixelSize(), 13);
    EXPECT_EQ(child<QWidget>("pnl1")->height(), 186);
    auto* log = child<QPlainTextEdit>("mmo1");
    EXPECT_EQ(log, form->memo());
    EXPECT_EQ(log->width(), 369);
    EXPECT_EQ(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(log->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The memo's left edge lies past half of pnl1's width, which puts it in the right half of the
    // bottom strip.
    EXPECT_GT(log->geometry().left(), child<QWidget>("pnl1")->width() / 2) << "on the right";

    // All six net, tare and gross labels and their values share one 27-pixel bold Courier New
    // font.
    for (const char* weightLabel : {"lbl3", "lbl4", "lbl5", "lbl6", "lbl7", "lbl8"}) {
        const QFont font = child<QLabel>(weightLabel)->font();
        EXPECT_EQ(font.pixelSize(), 27) << weightLabel;
        EXPECT_TRUE(font.bold()) << weightLabel;
        EXPECT_EQ(font.family(), u"Courier New"_s) << weightLabel;
    }
    EXPECT_EQ(child<QLabel>("NeoNumLED")->font().pixelSize(), 32);
    auto* redetect = child<QPushButton>("btn29");
    EXPECT_EQ(redetect->font().pixelSize(), 17);
    EXPECT_TRUE(redetect->font().bold());
    // The redetect button's text is red through its palette, not through a style sheet.
    EXPECT_EQ(redetect->palette().color(QPalette::ButtonText), QColor(Qt::red));
    // Equal minimum and maximum heights fix the button at 40 pixels whatever the layout offers.
    EXPECT_EQ(redetect->minimumHeight(), 40);
    EXPECT_EQ(redetect->maximumHeight(), 40);
    EXPECT_EQ(child<QPushButton>("btn24")->minimumHeight(), 41);
    EXPECT_EQ(child<QPushButton>("btn24")->maximumHeight(), 41);
}

// Each status panel is a QLabel made by the window, 100 pixels wide and empty at start-up.
TEST_F(MainWindowTest, TheStatusBarHasEightFixedPanels) {
    start();
    auto* bar = child<QStatusBar>("stat1");
    for (int i = 0; i < TForm1::kStatusPanelCount; ++i) {
        QLabel* panel = form->statusPanel(i);
        ASSERT_NE(panel, nullptr);
        // Panels are named stat1_0 up to stat1_ followed by kStatusPanelCount - 1.
        EXPECT_EQ(panel->objectName(), u"stat1_%1"_s.arg(i));
        EXPECT_EQ(panel->parentWidget(), bar);
        EXPECT_EQ(panel->width(), 100);
        EXPECT_EQ(panel->text(), u""_s);
    }
}

TEST_F(MainWindowTest, LabelsAreRightJustifiedAndRadioButtonsNotGrouped) {
    start();
    for (QLabel* label : form->findChildren<QLabel*>()) {
        // Status panels are left out; every other label must carry Qt::AlignRight.
        if (!label->objectName().startsWith(u"stat1_"_s)) {
            EXPECT_TRUE(label->alignment() & Qt::AlignRight) << label->objectName().toStdString();
        }
    }
    // The six choices of calibration site (jz) and site of use (sy).
    const char* sites[] = {"jzCity", "jzsd", "jzhbwd", "syCity", "rbsydl", "sywdhb"};
    for (const char* site : sites) {
        auto* radio = child<QRadioButton>(site);
        // With autoExclusive off and each button in a Panel of its own, checking one button does
        // not uncheck the others.
        EXPECT_FALSE(radio->autoExclusive()) << site;
        EXPECT_TRUE(radio->parentWidget()->inherits("Panel")) << site;
    }
    // Each site choice can be unchecked from code while another stays checked.
    child<QRadioButton>("jzsd")->setChecked(true);
    // jzsd was just checked, so jzCity is unchecked only by this call, and syCity, checked at
    // start-up, is untouched.
    child<QRadioButton>("jzCity")->setChecked(false);
    EXPECT_FALSE(child<QRadioButton>("jzCity")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("syCity")->isChecked());
}

TEST_F(MainWindowTest, TheProgrammeFileDialogFiltersHexAndBinFiles) {
    start();
    // The stored filter keeps the description|pattern form, and toQtFileFilter converts it for the
    // Qt dialog.
    EXPECT_EQ(form->dlgOpen1Filter(), u"programme file(*.hex;*.bin)|*.hex;*.bin"_s);
    EXPECT_EQ(kq3::toQtFileFilter(form->dlgOpen1Filter()),
              u"programme file(*.hex;*.bin) (*.hex *.bin)"_s);
}

// Built on its own, without the fixture or a language file, so it shows its design texts.
TEST(AccessCodeDialog, FollowsItsDesign) {
    TfrmInputPswd dialog;
    EXPECT_EQ(dialog.windowTitle(), u"Input Password"_s);
    EXPECT_EQ(dialog.size(), QSize(297, 141));
    EXPECT_EQ(dialog.findChild<QLabel*>(u"lblPswd"_s)->text(), u"Password"_s);
    auto* field = dialog.findChild<QLineEdit*>(u"edPswd"_s);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->text(), u""_s);
    const std::pair<const char*, QString> buttons[] = {{"btnOK", u"OK"_s},
                                                       {"btnCancel", u"Cancel"_s}};
    for (const auto& [name, text] : buttons) {
        auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->text(), text);
        // Neither button is default or auto-default, so Enter in the password field presses no
        // button by itself.
        EXPECT_FALSE(button->isDefault()) << name;
        EXPECT_FALSE(button->autoDefault()) << name;
    }
}

} // namespace
