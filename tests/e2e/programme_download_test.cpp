// End to end: a programme goes from a file through the window's download page
// and the real library into a real simulator process published as COM1.
#include "app/StartupFiles.h"
#include "app/Unit1.h"
#include "download/ProgrammeFileDialog.h"
#include "tests/e2e/tool_with_simulator.h"
#include "tests/support/sim_process.h"
#include "wegrix/include/wegrix.h"

#include <QFile>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// An image with the version marker the box adopts, and some code around it.
QByteArray firmwareWithVersion(const char* version, const char* date, int size) {
    QByteArray image;
    // Fills the first half with a byte pattern; for size 3000 that is 1500 bytes before the
    // marker.
    for (int i = 0; image.size() < size / 2; ++i)
        image.append(static_cast<char>(i * 31 + 7));
    image.append("OPBOX-VERSION=").append(version).append(";DATE=").append(date);
    // Pads to exactly size bytes, adding nothing if the marker already passed size. For size 640
    // with the version 1600: 320 pattern bytes, a 34-byte marker, then 286 pad bytes.
    while (image.size() < size)
        image.append(static_cast<char>(image.size() * 13));
    return image;
}

// Intel HEX of `image` at address 0, 16 bytes a record.
QByteArray toHex(const QByteArray& image) {
    QByteArray out;
    auto record = [&](int type, int address, const char* data, int n) {
        // The checksum is the two's complement of the low byte of the sum of count, both address
        // bytes, type and data; the end record sums to 1, so its checksum is FF and it reads
        // :00000001FF.
        int sum = n + ((address >> 8) & 0xFF) + (address & 0xFF) + type;
        char buf[16];
        // Only the low 16 bits of the address are written and no extended-address record is
        // produced; the images written as HEX here are at most 3000 bytes.
        std::snprintf(buf, sizeof buf, ":%02X%04X%02X", n, address & 0xFFFF, type);
        out.append(buf);
        for (int i = 0; i < n; ++i) {
            const auto byte = static_cast<unsigned char>(data[i]);
            std::snprintf(buf, sizeof buf, "%02X", byte);
            out.append(buf);
            sum += byte;
        }
        std::snprintf(buf, sizeof buf, "%02X\r\n", (-sum) & 0xFF);
        out.append(buf);
    };
    for (int at = 0; at < image.size(); at += 16)
        record(0, at, image.constData() + at, std::min<int>(16, image.size() - at));
    record(1, 0, nullptr, 0);
    return out;
}

class ProgrammeDownloadTest : public kq3::testing::ToolWithSimulator {
protected:
    ProgrammeDownloadTest() {
        // The lambda reads chosenFile when called, so choose() may set the file after
        // construction, and btn24 never opens a real dialog.
        kq3::setProgrammeFileDialog([this](QWidget*, const QString&) { return chosenFile; });
    }
    ~ProgrammeDownloadTest() override { kq3::setProgrammeFileDialog({}); }

    void choose(const QString& name, const QByteArray& content) {
        chosenFile = dir.filePath(name);
        QFile file(chosenFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile closes when it leaves scope, so the content is on disk before btn24 reads it.
        file.write(content);
    }
    void click(const char* name) { form->findChild<QPushButton*>(QLatin1String(name))->click(); }
    QPlainTextEdit* prgmemo() { return form->findChild<QPlainTextEdit*>(u"prgmemo"_s); }
    QStringList downloadLines() { return prgmemo()->toPlainText().split(u'\n'); }
    QStringList memoLines() { return form->memo()->toPlainText().split(u'\n'); }
    // The version line of the box's status, read with 读取OP盒状态.
    QString versionLine() {
        form->memo()->clear();
        click("BitBtn3");
        for (const QString& line : memoLines()) {
            if (line.startsWith(u"版本:"_s))
                return line;
        }
        // With no version line, every line is returned joined by |, which fails the startsWith
        // checks and shows what was logged.
        return memoLines().join(u'|');
    }

    QString chosenFile;
};

TEST_F(ProgrammeDownloadTest, AGoodHexFileCompletesAndTheBoxShowsItsVersion) {
    click("btn1");
    ASSERT_EQ(memoLines(), QStringList{u"串口打开成功"_s});
    EXPECT_TRUE(versionLine().startsWith(u"版本:1.203"_s)) << versionLine().toStdString();

    choose(u"fw.hex"_s, toHex(firmwareWithVersion("1304", "2025-02-03", 3000)));
    // Pressed while the download runs: refused at once by the library.
    QMetaObject::invokeMethod(
        form.get(), [this] { click("btn7"); }, Qt::QueuedConnection);
    // Cleared after queuing, so the single line expected below comes from the queued btn7 press.
    form->memo()->clear();
    click("btn24");

    const QStringList lines = downloadLines();
    EXPECT_EQ(lines.last(), u"complete"_s) << lines.join(u'|').toStdString();
    // The progress counts image bytes, 3000, not the length of the HEX text.
    EXPECT_TRUE(lines.contains(u"3000/3000"_s)) << lines.join(u'|').toStdString();
    EXPECT_EQ(memoLines(), QStringList{u"读取测量结果失败"_s});
    EXPECT_TRUE(form->findChild<QPushButton*>(u"btn24"_s)->isEnabled());
    EXPECT_TRUE(versionLine().startsWith(u"版本:1.304  日期:2025-2-3"_s))
        << versionLine().toStdString();
}

TEST_F(ProgrammeDownloadTest, ACorruptHexFileFailsAndTheOldVersionStays) {
    click("btn1");
    QByteArray hex = toHex(firmwareWithVersion("1600", "2025-01-01", 640));
    hex[hex.indexOf("\r\n", 20) - 1] ^= 1; // a wrong checksum digit on line 2
    choose(u"bad.hex"_s, hex);
    click("btn24");
    const QStringList lines = downloadLines();
    EXPECT_EQ(lines.last(), u"fail"_s) << lines.join(u'|').toStdString();
    EXPECT_TRUE(versionLine().startsWith(u"版本:1.203"_s)) << versionLine().toStdString();
}

TEST_F(ProgrammeDownloadTest, ALinkLostMidwayFailsWithinTheTimeOutAndOpensAgain) {
    click("btn1");
    choose(u"fw.bin"_s, firmwareWithVersion("1700", "2025-01-01", 20000));
    bool pulled = false;
    // Watches the progress text and pulls the link once, when block 3 appears; the flag keeps
    // later changes from sending the fault again.
    QObject::connect(prgmemo(), &QPlainTextEdit::textChanged, form.get(), [&] {
        if (!pulled && prgmemo()->toPlainText().contains(u"block 3/"_s)) {
            pulled = true;
            EXPECT_EQ(sim->command("fault disconnect"), "ok fault disconnect");
        }
    });
    // The click returns only when the download ends, so timing it measures the whole failed
    // download.
    const auto start = std::chrono::steady_clock::now();
    click("btn24");
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(pulled);
    const QStringList lines = downloadLines();
    EXPECT_EQ(lines.last(), u"fail"_s) << lines.join(u'|').toStdString();
    // 20000 bytes take about 1.8 s on the line; the answer time-out is 2 s.
    EXPECT_LT(took, std::chrono::seconds(5));

    form->memo()->clear();
    click("btn1");
    EXPECT_EQ(memoLines(), QStringList{u"串口打开成功"_s});
    EXPECT_TRUE(versionLine().startsWith(u"版本:1.203"_s)) << versionLine().toStdString();
}

} // namespace
