// The download page against the recording fake: the dialog, the call, the
// progress shown in pb1 and prgmemo, and btn24 however the handler ends.
#include "support/main_window_fixture.h"

#include "device/HandlerGuard.h"
#include "download/DownloadProgressCallback.h"
#include "download/ProgrammeFileDialog.h"
#include "wegrix/fake/wegrix_fake.h"

#include <QAbstractAnimation>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

using namespace Qt::StringLiterals;
using wegrix_fake::Call;

namespace {

// One progress report as the library delivers it; the text is passed to the progress callback as
// raw GBK bytes.
struct Report {
    std::int32_t current, total, state;
    const char* text; // GBK; may be null
};

class DownloadPageTest : public MainWindowTest {
protected:
    // start() builds the window, and the reset after it discards calls made during start-up, so
    // each test sees only its own calls.
    DownloadPageTest() {
        start();
        wegrix_fake::reset();
        // Errors and the file dialog go to recorders; the dialog returns chosenFile, and an empty
        // chosenFile acts as a cancel.
        kq3::setErrorBox([this](const QString& title, const QString& text) {
            errorBoxes.append(title + u'|' + text);
        });
        kq3::setProgrammeFileDialog([this](QWidget*, const QString& filter) {
            filters.append(filter);
            return chosenFile;
        });
    }
    // Passing empty functions restores the defaults, so no later test reaches this destroyed
    // fixture through the captured this.
    ~DownloadPageTest() override {
        kq3::setProgrammeFileDialog({});
        kq3::setErrorBox({});
    }

    // The library's reports of the next download, delivered inside the call.
    void reportDuringDownload(std::vector<Report> reports) {
        // Copies the reports and fires them inside the __DownloadProgramme call, on the calling
        // thread.
        wegrix_fake::onCall("__DownloadProgramme", [reports](const Call&) {
            for (const Report& r : reports)
                wegrix_fake::callbacks().progress(r.current, r.total, r.state, r.text);
        });
    }

    QStringList downloadLines() {
        const QString text = child<QPlainTextEdit>("prgmemo")->toPlainText();
        // Splitting an empty text gives one empty element, so empty text is turned into an empty
        // list.
        return text.isEmpty() ? QStringList{} : text.split(u'\n');
    }
    QPushButton* btn24() { return child<QPushButton>("btn24"); }
    QProgressBar* pb1() { return child<QProgressBar>("pb1"); }

    QString chosenFile = u"/data/固件 1.hex"_s;
    QStringList filters;
    QStringList errorBoxes;
};

TEST_F(DownloadPageTest, TheChosenFileGoesToTheLibraryWithTheTypedPortAndBaud) {
    child<QComboBox>("cbb1")->setEditText(u"127.0.0.1:4000"_s);
    child<QComboBox>("cbb2")->setEditText(u"115200"_s);
    btn24()->click();
    EXPECT_EQ(filters, QStringList{u"programme file(*.hex;*.bin) (*.hex *.bin)"_s});
    const auto calls = wegrix_fake::calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "__DownloadProgramme");
    // The path is passed as its QFile::encodeName bytes, the file system's 8-bit form, which
    // covers the space and the Chinese characters.
    EXPECT_EQ(calls[0].args[0], QFile::encodeName(chosenFile).toStdString());
    EXPECT_EQ(calls[0].args[1], "127.0.0.1:4000");
    EXPECT_EQ(calls[0].args[2], "115200");
    EXPECT_EQ(calls[0].args[3], wegrix_fake::callbackArg(&::OnDownloadProgress));
    // A call with no reports writes nothing to prgmemo or to the log memo, and btn24 is enabled
    // again afterwards.
    EXPECT_TRUE(downloadLines().isEmpty());
    EXPECT_TRUE(memoLines().isEmpty());
    EXPECT_TRUE(btn24()->isEnabled());
}

TEST_F(DownloadPageTest, EachReportMovesTheBarAndAddsItsLines) {
    const struct {
        Report report;
        int maximum, value;
        QStringList lines;
    } cases[] = {
        {{0, 0, 2, ""}, 0, 0, {u"0/0"_s}},
        {{12, 300, 2, " \t\r\n"}, 300, 12, {u"12/300"_s}},
        {{12, 300, 2, " block 1 "}, 300, 12, {u" block 1 "_s, u"12/300"_s}},
        {{13, 300, 2, "\xa1\xa1"}, 300, 13, {u"\u3000"_s, u"13/300"_s}}, // GBK ideographic space
        {{40, 300, 7, nullptr}, 300, 40, {}},
        {{41, 300, 7, "note"}, 300, 41, {u"note"_s}},
        {{50, 300, 0, "bad CRC"}, 300, 50, {u"bad CRC"_s, u"fail"_s}},
        {{300, 300, 1, "\xcd\xea\xb3\xc9"}, 300, 300, {u"完成"_s, u"complete"_s}},
    };
    // prgmemo is cleared between cases but the bar is not, so each case checks both maximum and
    // value. Visible text adds a line; state 2 then adds current/total, 0 adds fail and 1 adds
    // complete, while state 7 adds only its text, and null text adds nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report.state);
        child<QPlainTextEdit>("prgmemo")->clear();
        reportDuringDownload({c.report});
        btn24()->click();
        EXPECT_EQ(pb1()->maximum(), c.maximum);
        EXPECT_EQ(pb1()->value(), c.value);
        EXPECT_EQ(downloadLines(), c.lines);
    }
    EXPECT_TRUE(memoLines().isEmpty());
}

// A download that ends at 0 of 0 (a file the library cannot read, a box that is
// busy) leaves the bar's range empty. It shows as an empty bar, drawn as one at
// 0 of 1 is, and stands still: no busy animation runs on it.
TEST_F(DownloadPageTest, AnEmptyRangeShowsAnEmptyBarThatStandsStill) {
    // The page must be shown and current so that grab() draws the bar as it appears on screen.
    form->show();
    form->findChild<QTabWidget*>()->setCurrentWidget(pb1()->parentWidget());
    reportDuringDownload({{0, 0, 0, "cannot read the file"}});
    btn24()->click();
    ASSERT_EQ(pb1()->maximum(), 0);
    // Taken at 0 of 0 and later compared with the same bar at 0 of 1; equal images mean the empty
    // range is drawn as an empty bar.
    const QImage shown = pb1()->grab().toImage();
    // Any running QAbstractAnimation among the bar's children counts as the busy animation.
    const auto animated = [this] {
        const auto animations = pb1()->findChildren<QAbstractAnimation*>();
        return std::ranges::any_of(animations, [](const QAbstractAnimation* a) {
            return a->state() == QAbstractAnimation::Running;
        });
    };
    EXPECT_FALSE(animated()) << "the bar runs the busy animation";

    pb1()->setRange(0, 1);
    pb1()->setValue(0);
    EXPECT_TRUE(shown == pb1()->grab().toImage()) << "the bar is not drawn empty";
}

TEST_F(DownloadPageTest, LinesAndBarStayAcrossDownloads) {
    // The first download ends complete at 10 of 10 and the second fails at 4 of 8. The lines
    // accumulate, while the bar keeps only the last report.
    reportDuringDownload({{0, 10, 2, "start"}, {10, 10, 1, ""}});
    btn24()->click();
    reportDuringDownload({{4, 8, 0, ""}});
    btn24()->click();
    EXPECT_EQ(downloadLines(), (QStringList{u"start"_s, u"0/10"_s, u"complete"_s, u"fail"_s}));
    EXPECT_EQ(pb1()->maximum(), 8);
    EXPECT_EQ(pb1()->value(), 4);
}

TEST_F(DownloadPageTest, CancellingTheDialogCallsNothing) {
    // An empty path from the dialog cancels: the dialog is asked once and nothing reaches the
    // library.
    chosenFile.clear();
    btn24()->click();
    EXPECT_EQ(filters.size(), 1);
    EXPECT_TRUE(wegrix_fake::calls().empty());
    EXPECT_TRUE(btn24()->isEnabled());
    EXPECT_TRUE(downloadLines().isEmpty());
}

TEST_F(DownloadPageTest, Btn24IsDisabledOnlyWhileTheDownloadRuns) {
    std::vector<bool> enabledInside;
    // Samples btn24 from inside the call, the only time it should be disabled.
    wegrix_fake::onCall("__DownloadProgramme",
                        [&](const Call&) { enabledInside.push_back(btn24()->isEnabled()); });
    btn24()->click();
    EXPECT_EQ(enabledInside, std::vector<bool>{false});
    EXPECT_TRUE(btn24()->isEnabled());
}

TEST_F(DownloadPageTest, ABaudThatIsNotANumberStopsBeforeTheCall) {
    // The baud is parsed before the call. The parse message, with a full stop added, appears in an
    // error box titled KQ3 V1.020.
    child<QComboBox>("cbb2")->setEditText(u"fast"_s);
    btn24()->click();
    EXPECT_TRUE(wegrix_fake::calls().empty());
    EXPECT_TRUE(btn24()->isEnabled());
    EXPECT_TRUE(downloadLines().isEmpty());
    EXPECT_EQ(errorBoxes, QStringList{u"KQ3 V1.020|'fast' is not a valid integer value."_s});
}

TEST_F(DownloadPageTest, ClosingDuringADownloadWaitsForItsEnd) {
    form->show();
    // close() inside the call is put off: the window stays visible, the later report still reaches
    // prgmemo, and the window hides once the handler returns.
    wegrix_fake::onCall("__DownloadProgramme", [this](const Call&) {
        form->close();
        EXPECT_TRUE(form->isVisible());
        wegrix_fake::callbacks().progress(10, 10, 1, "");
    });
    btn24()->click();
    EXPECT_EQ(downloadLines(), QStringList{u"complete"_s});
    EXPECT_FALSE(form->isVisible());
}

} // namespace
