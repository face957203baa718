// Opening and closing the link, connecting, the box's protocol and its
// power-on default, and hardware detection. Each handler makes its calls and
// writes its result line; the library owns the link state.
#include "app/Unit1.h"
#include "device/HandlerGuard.h"
#include "device/ListSelection.h"
#include "rules/StreamRates.h"
#include "text/Gbk.h"
#include "ui_ProtocolGroup.h"
#include "ui_Unit1.h"
#include "ui_UsbDeviceRow.h"
#include "wegrix/include/wegrix.h"

using namespace Qt::StringLiterals;
using kq3::Message;

namespace {

// Items 0 and 1 are the text protocols with the single-figure display.
constexpr int kFirstDigitalProtocolItem = 2;

} // namespace

void TForm1::btn1Click() {
    kq3::runGuarded([this] {
        // The baud rate is parsed from the typed list text, and the port name reaches __Open as
        // GBK bytes.
        const std::int32_t baud = typedBaudRate();
        const bool ok = __Open(typedPortName().constData(), baud);
        appendResult(ok, Message::PortOpened, Message::PortOpenFailed);
        // The weight stream starts only after a successful open, at the on-open rate.
        if (ok)
            weightStreamRuns(kq3::kStreamRateOnOpen);
    });
}

void TForm1::btn2Click() {
    const bool ok = __Close();
    appendResult(ok, Message::PortClosed, Message::PortCloseFailed);
    // The weight display learns of the closed link only when the close succeeded.
    if (ok)
        weightLinkClosed();
}

void TForm1::btn3Click() {
    appendResult(__Connection(passwordBytes().constData()), Message::Connected,
                 Message::ConnectFailed);
}

void TForm1::btn5Click() {
    // Unlike btn3Click, this writes no result line.
    __Disconnection(passwordBytes().constData());
}

void TForm1::btnOpenClick() {
    kq3::runGuarded([this] {
        // USB mode and the chosen device string are set before __Open, which then takes the same
        // typed port name and baud rate as the serial open.
        __SetCommMode(WG_MODE_USB);
        __SetUsbDeviceStr(kq3::toGbk(usbDeviceRow().cbxUsbDevs->currentText()).constData());
        const std::int32_t baud = typedBaudRate();
        const bool ok = __Open(typedPortName().constData(), baud);
        appendResult(ok, u"USB打开成功"_s, u"USB打开失败"_s);
        if (ok)
            weightStreamRuns(kq3::kStreamRateOnOpen);
    });
}

void TForm1::Button2Click() {
    const bool ok = __Close();
    appendResult(ok, u"USB关闭成功"_s, u"USB关闭失败"_s);
    if (ok)
        weightLinkClosed();
}

void TForm1::BitBtn5Click() {
    // The library counts protocols from 1 while list items count from 0, so item 0 is sent as
    // protocol 1.
    const std::int32_t protocol = kq3::selectedItemIndex(protocolGroup().ComboBox1) + 1;
    // __ChangeProtocol reports success as nonzero, while __SwitchProtocol and __IdentifyHard below
    // report it as 0.
    const bool ok = __ChangeProtocol(protocol) != 0;
    if (ok) {
        // The chosen protocol becomes the box's power-on default.
        __SwitchProtocol(1);
    }
    appendResult(ok, Message::ProtocolSet, Message::ProtocolSetFailed);
}

void TForm1::btn26Click() {
    if (__SwitchProtocol(1) == 0) {
        appendLine(u"保存成功！"_s);
    }
}

void TForm1::btn28Click() {
    // Same call as btn26Click with argument 2; a line is written only on a 0 result.
    if (__SwitchProtocol(2) == 0) {
        appendLine(u"还原成功！"_s);
    }
}

void TForm1::btn29Click() {
    if (__IdentifyHard() == 0) {
        appendLine(u"设置成功！"_s);
    }
}

void TForm1::ComboBox1Select() {
    const int item = protocolGroup().ComboBox1->currentIndex();
    // Items 0 and 1 show pnl5. Item 2 or later shows Panel4, and so does -1 when nothing is
    // selected, because of the lower bound.
    const bool textProtocol = item < kFirstDigitalProtocolItem && item >= 0;
    ui->pnl5->setVisible(textProtocol);
    ui->Panel4->setVisible(!textProtocol);
}
