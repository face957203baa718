// The main window: five pages on top, the live-weight panels and the log memo
// in the bottom strip, the status bar below. Its handlers carry the tool's
// behaviour; each is named after its control and event. The handlers are
// declared below grouped by the file that defines them, one line each on what
// it does.
#pragma once

#include "app/AccessCodeCheck.h"
#include "app/StartupFiles.h"
#include "device/ReportCallbacks.h"
#include "rules/BoxReadings.h"
#include "text/TextTables.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace Ui {
class TForm1;
class OperationPage;
class FactoryPage;
class OtherSettingsPage;
class DownloadPage;
class ProtocolGroup;
class UsbDeviceRow;
} // namespace Ui
namespace kq3 {
class LanguageLoader;
class MemoLineDetails;
class StaleWeightMonitor;
class WeightTrend;
namespace verification {
struct BoxKnowledge;
class VerificationWindow;
} // namespace verification
} // namespace kq3
class QAbstractButton;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class TfrmInputPswd;

class TForm1 : public QMainWindow, public kq3::ReportReceiver {
    Q_OBJECT

public:
    static constexpr int kStatusPanelCount = 8;

    explicit TForm1(kq3::StartupFiles files = kq3::StartupFiles::ofThisProgram(),
                    QWidget* parent = nullptr);
    ~TForm1() override;

    // The access-code dialog created at start; the language file is applied to
    // it as well.
    void setAccessCodeDialog(TfrmInputPswd* dialog);

    const kq3::TextTables& texts() const { return texts_; }
    const QString& devicePassword() const { return devicePassword_; }
    bool tareAllowed() const { return tareAllowed_; }
    // What the reports told of the box that the commands use.
    const kq3::BoxReadings& readings() const { return readings_; }
    std::int32_t lastStableWeightAd() const { return readings_.lastStableWeightAd(); }
    // Gravity (m/s²) and capacity (grams) of the last status report; 0 = none.
    double opBoxGravity() const { return readings_.gravity(); }
    std::int32_t opBoxCapacityGrams() const { return readings_.capacityGrams(); }
    // Whether the tab of ts4 "其他设置" is shown: only the full access code reveals
    // it, and while it is hidden the factory commands open factory mode themselves.
    bool ts4TabShown() const;

    // Makes every control the start-up left unmade. The pages behind hidden
    // tabs and the hidden groups of the first page are made when first needed;
    // a tool that looks controls up by name (a test, UI automation) calls this
    // first.
    void makeAllControls();

    // Panel `index` (0..7) of the status bar stat1.
    QLabel* statusPanel(int index) const { return statusPanels_.at(index); }
    // The log memo mmo1; result lines are appended with appendPlainText().
    QPlainTextEdit* memo() const;
    // The file-type filter of the programme file dialog dlgOpen1, as designed
    // ("description|patterns"); kq3::toQtFileFilter() converts it.
    const QString& dlgOpen1Filter() const { return dlgOpen1Filter_; }

public slots:
    // --- weighing/ReportDisplay.cpp: the live display (reports arrive on the GUI thread,
    // handed over by device/ReportCallbacks) ---
    void OnIgnoredReport(std::int32_t value) override;             // accepted, shows nothing
    void OnWeightReport(const kq3::WeightReport& report) override; // Panel4, stat1, AD line in mmo1
    void OnTextWeightReport(const QString& stateText, const QString& headText,
                            const QString& valueText, const QString& tailText,
                            std::int32_t indicators) override; // pnl5 and tareAllowed
    void OnTemperatureReport(std::int32_t compensating, std::int32_t compensationLevel,
                             std::int32_t pointCount,
                             const WgTemperaturePoints& points) override; // 18 lines in mmo1
    void OnCountryCodeReport(std::int32_t countryCode) override; // line, cbxOpBoxCountryCode item

    // --- calibration/StatusReport.cpp: the box's status and version ---
    void OnOpBoxInfoReport(std::int32_t softUnlocked, std::int32_t hardUnlocked,
                           std::int32_t mainUnit, std::int32_t scaleType, std::int32_t precision,
                           std::int32_t gravityMicro) override; // 6 lines, opBoxGravity, capacity
    void OnVersionReport(const QString& versionText, std::int32_t date1, std::int32_t date2,
                         std::int32_t date3) override; // version and date line

    // --- download/ProgrammeDownload.cpp ---
    // Progress of __DownloadProgramme: pb1, prgmemo lines, then pumps the window's messages.
    void OnDownloadProgress(std::int32_t current, std::int32_t total, std::int32_t state,
                            const QString& progressText);

protected:
    void showEvent(QShowEvent* event) override;
    // download/ProgrammeDownload.cpp: a close during a download waits for its end.
    void closeEvent(QCloseEvent* event) override;

private slots:
    // --- app/Unit1.cpp ---
    void FormShow(); // start-up, once: language file, lists, __Config, cities, USB list

    // --- app/AccessCodes.cpp ---
    // Ctrl+Alt+Shift+F12: access-code prompt and hidden pages; Ctrl+Alt+Shift+F11: grpOpen.
    // Sees every key press of the window first; sets a chord's key to 0 to keep it.
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift);

    // --- app/ConnectionHandlers.cpp: link, protocol, hardware detection ---
    void btn1Click();       // 打开: __Open(cbb1, cbb2)
    void btn2Click();       // 关闭: __Close
    void btn3Click();       // 连接 (hidden): __Connection
    void btn5Click();       // 断开 (hidden): __Disconnection
    void btnOpenClick();    // USB Open (hidden): __SetCommMode(4), __SetUsbDeviceStr, __Open
    void Button2Click();    // USB Close (hidden): __Close
    void ComboBox1Select(); // protocol pick: shows pnl5 or Panel4, no call
    void BitBtn5Click();    // 设置协议: __ChangeProtocol, then __SwitchProtocol(1)
    void btn26Click();      // 保存当前协议为开机默认协议 (hidden): __SwitchProtocol(1)
    void btn28Click();      // 还原系统协议为开机默认协议 (hidden): __SwitchProtocol(2)
    void btn29Click();      // 重新检测硬件: __IdentifyHard

    // --- weighing/WeighingCommands.cpp: everyday weighing commands ---
    void btn6Click();      // 设置测量结果发送频率: __Frequency(etse1)
    void btn7Click();      // 读取测量结果: __Weight
    void btn8Click();      // 归零命令 (Panel4): __Zero
    void btn9Click();      // 去皮命令 (Panel4): __Tare
    void btn10Click();     // 启动或停止预制去皮装置: __Taref(edt2)
    void btn4Click();      // 设置计量单位: __SetUnitValue(cbb5)
    void btn30Click();     // 取重 (Panel4, hidden): __GetWeightPB, text in a message box
    void btndeTareClick(); // 去皮 (pnl5): __udeTare while tareAllowed
    void btnClearClick();  // 归零 (pnl5): __uCleart
    void btn31Click();     // 取重 (pnl5): __udeWeight, text not shown

    // --- calibration/GravitySites.cpp: choice of calibration and usage site ---
    void rg1Click();    // same city / different cities: which site inputs show
    void jzCityClick(); // calibration site by city
    void jzsdClick();   // calibration site by gravity value
    void jzhbwdClick(); // calibration site by latitude and altitude
    void syCityClick(); // usage site by city
    void rbsydlClick(); // usage site by gravity value
    void sywdhbClick(); // usage site by latitude and altitude

    // --- calibration/Calibration.cpp: calibration and gravity correction ---
    void btn11Click(); // 校准: __Adjust with both sites, factory bracket while ts4 is hidden
    void btnJZClick(); // 修正: weight and status read, corrected gravity sent

    // --- calibration/FactoryLearning.cpp: learning and temperature compensation ---
    void btn12Click(); // 零重学习: __ZeroStudy, reports paused
    void btn13Click(); // 满重学习: __FullWeightStudy, reports paused
    void btn22Click(); // 2/5量程学习满重: __study25weight, reports paused
    void btn27Click(); // 线性学习: __LinearityStudy
    void btn16Click(); // 清空温度学习值: __ClearTemperatureValue
    void btn17Click(); // 开启或关闭温度补偿: __TemperatureExpiation(etse2)
    void btn25Click(); // 读取温度补偿: __Temperatureex

    // --- calibration/FactorySettings.cpp: factory mode, locks, seals and settings ---
    void btn14Click();                  // 满量程选择: __FullWeightf(cbb3), reports paused
    void btn15Click();                  // 精度选择: __PrecisionValue(cbb4), reports paused
    void btnSetWindLevelClick();        // 设置抗风等级: __SetWindLevel(cbxWindLevel)
    void btnGetOpBoxCountryCodeClick(); // 读取OP盒国别信息: __GetOpBoxCountryCode
    void btnSetOpBoxCountryCodeClick(); // 设置OP盒国别信息: __SetOpBoxCountryCode
    void btn18Click();                  // 进入工厂模式: __LoginfactoryMode
    void btn19Click();                  // 离开工厂模式: __LogoutfactoryMode
    void BitBtn2Click();                // 软件解保护: __UnlockSafe
    void BitBtn1Click();                // 退出软件解保护: __lockSafe
    void btn20Click();                  // 上传认证铅封: __Getleadinfo
    void btn21Click();                  // 上传真实铅封: __GetleadinfoEx
    void btn23Click();                  // 清空所有参数: __Clearparameter
    void BitBtn4Click();                // 抗摔修复: __Rehab, reports paused, factory bracket

    // --- calibration/StatusReport.cpp ---
    void BitBtn3Click(); // 读取OP盒状态: __GetOpBoxInfo

    // --- weighing/WeightTrend.cpp ---
    void actWeightTrendExecute(); // 重量趋势 (Ctrl+T, menu of Panel4 and pnl5): shows the trend

    // --- verification/Verification.cpp ---
    // 检定 (menu of ts2, Ctrl+Shift+V on it): shows the verification window.
    void actVerificationExecute();

    // --- download/ProgrammeDownload.cpp ---
    void btn24Click(); // 下载程序: dlgOpen1, then __DownloadProgramme(file, cbb1, cbb2)

private:
    void completeDesign();
    void createStatusPanels();
    void connectHandlers();

    // The pages behind the tabs that start hidden get their controls the first
    // time anything needs them: a handler, a report, the tab being revealed.
    // Until then the start-up makes and lays out only the first page.
    Ui::OperationPage& operationPage();         // ts2 操作
    Ui::FactoryPage& factoryPage();             // ts3 工厂配制
    Ui::OtherSettingsPage& otherSettingsPage(); // ts4 其他设置
    Ui::DownloadPage& downloadPage();           // ts5 下载程序
    // The same for the first page's protocol group (Ctrl+Alt+Shift+F11) and
    // its USB device controls, which stay hidden for the whole run.
    Ui::ProtocolGroup& protocolGroup();
    Ui::UsbDeviceRow& usbDeviceRow();
    void makePage(QWidget* page);
    // What the design and the start-up do for a page's controls once it has them.
    void completePage(QWidget* page);
    // The start-up's lists and choices on a page, after the language file.
    void startPage(QWidget* page);
    void showTab(QWidget* page);

    void rightJustifyLabels(QWidget* root);
    void applyLanguageFile();
    void readSettings(); // device password and access-code hashes from KQ3.ini
    void showOnlyFirstPage();
    void addUsbDevices(const QStringList& devices);
    void reveal(kq3::AccessCode code); // app/AccessCodes.cpp

    // --- app/ResultLines.cpp: result lines of the log memo ---
    void appendLine(const QString& line);
    void appendResult(bool ok, kq3::Message success, kq3::Message failure);
    void appendResult(bool ok, const QString& successLine, const QString& failureLine);
    // A failure line, with the reason for the last call's failure as its details.
    void appendFailureLine(const QString& line);
    // A line with details that the memo shows as the line's tooltip.
    void appendLine(const QString& line, const QString& details);
    // The button's caption as it reads now, followed by message 73 or 74.
    QString captionResult(const QAbstractButton* button, bool ok) const;
    void appendCaptionResult(const QAbstractButton* button, bool ok);
    // The error-text table's text for the last call's result code, the
    // tooltip of a failure line.
    QString failureReason() const;
    QByteArray passwordBytes() const;
    // Baud rate and port name as typed on the settings page.
    std::int32_t typedBaudRate() const;
    QByteArray typedPortName() const;

    // --- calibration/FactorySettings.cpp ---
    // A seal button's caption line with the fetched record as its tooltip.
    void appendSealResult(const QAbstractButton* button, bool fetched);

    // --- weighing/StaleWeight.cpp: old figures greyed while the box is silent ---
    void createStaleWeightMonitor();
    void weightStreamRuns(int reportsPerSecond); // after an open, a rate set, a paused command
    void weightLinkClosed();                     // after a close
    void weightReportArrived();                  // restores the figures' colours
    // Tells the monitor the rate a paused command restarted the stream at.
    std::function<void(int)> streamRateListener();

    // --- weighing/WeightTrend.cpp ---
    // The trend window and the action that opens it from either weight panel.
    void createWeightTrend();
    void applyLanguageToWeightTrend();

    // --- verification/Verification.cpp ---
    // The action that opens the verification window from the operation page.
    void createVerification();
    // What the tool knows of the box now: identity, status rows.
    kq3::verification::BoxKnowledge boxKnowledge() const;
    // Each weight report, for a run in progress.
    void verificationReport(const kq3::WeightReport& report);

    std::unique_ptr<Ui::TForm1> ui;
    std::unique_ptr<Ui::OperationPage> operationPage_;
    std::unique_ptr<Ui::FactoryPage> factoryPage_;
    std::unique_ptr<Ui::OtherSettingsPage> otherSettingsPage_;
    std::unique_ptr<Ui::DownloadPage> downloadPage_;
    std::unique_ptr<Ui::ProtocolGroup> protocolGroup_;
    std::unique_ptr<Ui::UsbDeviceRow> usbDeviceRow_;
    QGroupBox* grpOpen_ = nullptr;   // the protocol group once made; owned by ts1
    QWidget* usbControls_ = nullptr; // the USB device controls once made; owned by ts1
    QStringList usbDevices_;         // found at start-up, for the USB list
    // The language file as read at start-up, for the pages made later.
    std::unique_ptr<kq3::LanguageLoader> language_;
    std::array<QLabel*, kStatusPanelCount> statusPanels_{};
    QString dlgOpen1Filter_;

    kq3::StartupFiles startupFiles_;
    QPointer<TfrmInputPswd> accessCodeDialog_;
    bool formShown_ = false;
    // The start-up has given the pages made so far their texts and lists.
    bool pagesStarted_ = false;

    kq3::TextTables texts_;
    QString devicePassword_;
    kq3::AccessCodeHashes accessCodeHashes_;
    bool tareAllowed_ = false;
    kq3::BoxReadings readings_;
    kq3::MemoLineDetails* memoLineDetails_ = nullptr; // owned by mmo1
    bool downloading_ = false;                        // inside __DownloadProgramme
    bool closeAfterDownload_ = false;                 // the window was closed during a download
    // The figures greyed while the box is silent; owned by the window.
    kq3::StaleWeightMonitor* staleWeight_ = nullptr;
    // The trend window, fed every weight report, and the action that opens it;
    // owned by the window.
    kq3::WeightTrend* weightTrend_ = nullptr;
    // The verification window, made when first opened; owned by the window.
    kq3::verification::VerificationWindow* verification_ = nullptr;

    // Last member: the registration ends before anything else of the window
    // is destroyed, so no report reaches a window being torn down.
    kq3::ReportRegistration reports_;
};
