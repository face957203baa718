// The main window: five pages on top, the live-weight panels and the log memo
// in the bottom strip, the status bar below. Its handlers carry the tool's
// behaviour; each is named after its control and event.
#pragma once

#include "app/StartupFiles.h"
#include "device/ReportCallbacks.h"
#include "text/TextTables.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace Ui {
class TForm1;
}
class QLabel;
class QPlainTextEdit;
class TfrmInputPswd;

class TForm1 : public QMainWindow, public kq3::ReportReceiver {
    Q_OBJECT

public:
    static constexpr int kStatusPanelCount = 8;

    explicit TForm1(kq3::StartupFiles files = kq3::StartupFiles::besideExecutable(),
                    QWidget* parent = nullptr);
    ~TForm1() override;

    // The access-code dialog created at start; the language file is applied to
    // it as well.
    void setAccessCodeDialog(TfrmInputPswd* dialog);

    const kq3::TextTables& texts() const { return texts_; }
    const QString& devicePassword() const { return devicePassword_; }
    bool tareAllowed() const { return tareAllowed_; }
    std::int32_t lastStableWeightAd() const { return lastStableWeightAd_; }
    // Gravity (m/s²) and capacity (grams) of the last status report; 0 = none.
    double opBoxGravity() const { return opBoxGravity_; }
    std::int32_t opBoxCapacityGrams() const { return opBoxCapacityGrams_; }

    // Panel `index` (0..7) of the status bar stat1.
    QLabel* statusPanel(int index) const { return statusPanels_.at(index); }
    // The log memo mmo1; result lines are appended with appendPlainText().
    QPlainTextEdit* memo() const;
    // The file-type filter of the programme file dialog dlgOpen1, as designed
    // ("description|patterns"); kq3::toQtFileFilter() converts it.
    const QString& dlgOpen1Filter() const { return dlgOpen1Filter_; }

    QObject* reportContext() override { return this; }

public slots:
    // The device library's reports, on the GUI thread (device/ReportCallbacks).
    void OnIgnoredReport(std::int32_t value) override;
    void OnWeightReport(double net, double tare, double gross, std::int32_t kind,
                        std::int32_t decimals, std::int32_t unitIndex, std::int32_t rawAd,
                        std::int32_t filteredAd, std::int32_t zeroAd, std::int32_t weightAd,
                        std::int32_t status) override;
    void OnOpBoxInfoReport(std::int32_t softUnlocked, std::int32_t hardUnlocked,
                           std::int32_t mainUnit, std::int32_t scaleType, std::int32_t precision,
                           std::int32_t gravityMicro) override;
    void OnVersionReport(const QString& versionText, std::int32_t date1, std::int32_t date2,
                         std::int32_t date3) override;
    void OnTextWeightReport(const QString& stateText, const QString& headText,
                            const QString& valueText, const QString& tailText,
                            std::int32_t indicators) override;
    void OnTemperatureReport(std::int32_t compensating, std::int32_t compensationLevel,
                             std::int32_t pointCount, const WgTemperaturePoints& points) override;
    void OnCountryCodeReport(std::int32_t countryCode) override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void FormShow();

    // Page "设置"
    void btnOpenClick();
    void Button2Click();
    void btn1Click();
    void btn2Click();
    void btn3Click();
    void btn5Click();
    void ComboBox1Select();
    void BitBtn5Click();
    // Page "操作"
    void btn6Click();
    void btn10Click();
    void btn7Click();
    void btn16Click();
    void btn17Click();
    void btn4Click();
    void btn29Click();
    void btn26Click();
    void btn28Click();
    // Page "工厂配制"
    void rg1Click();
    void jzCityClick();
    void jzsdClick();
    void jzhbwdClick();
    void syCityClick();
    void rbsydlClick();
    void sywdhbClick();
    void btn11Click();
    void btnSetWindLevelClick();
    void BitBtn4Click();
    void btnJZClick();
    // Page "其他设置"
    void btn18Click();
    void btn19Click();
    void btn20Click();
    void btn21Click();
    void BitBtn2Click();
    void BitBtn1Click();
    void BitBtn3Click();
    void btn25Click();
    void btn27Click();
    void btn23Click();
    void btnGetOpBoxCountryCodeClick();
    void btnSetOpBoxCountryCodeClick();
    void btn12Click();
    void btn13Click();
    void btn22Click();
    void btn14Click();
    void btn15Click();
    // Page "下载程序"
    void btn24Click();
    // Weight panels
    void btn9Click();
    void btn8Click();
    void btn30Click();
    void btndeTareClick();
    void btnClearClick();
    void btn31Click();

private:
    void completeDesign();
    void createStatusPanels();
    void connectHandlers();

    void rightJustifyLabels();
    void applyLanguageFile();
    void readDevicePassword();
    void showOnlyFirstPage();
    void addUsbDevices(const QStringList& devices);

    // Result lines of the log memo.
    void appendLine(const QString& line);
    // Message `successMessage` on success, the one numbered after it on failure.
    void appendResult(bool ok, int successMessage);
    QByteArray passwordBytes() const;
    // Baud rate and port name as typed on the settings page.
    std::int32_t typedBaudRate() const;
    QByteArray typedPortName() const;

    std::unique_ptr<Ui::TForm1> ui;
    std::array<QLabel*, kStatusPanelCount> statusPanels_{};
    QString dlgOpen1Filter_;

    kq3::StartupFiles startupFiles_;
    QPointer<TfrmInputPswd> accessCodeDialog_;
    bool formShown_ = false;

    kq3::TextTables texts_;
    QString devicePassword_;
    bool tareAllowed_ = false;
    std::int32_t lastStableWeightAd_ = 0;
    double opBoxGravity_ = 0.0;
    std::int32_t opBoxCapacityGrams_ = 0;
};
