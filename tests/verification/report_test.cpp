// The verification report without a window: the MPE band the plot draws, the
// loads as the prompts word them, the PDF (read back with pdftotext and
// pdfinfo, in Chinese and with the English language file) and the CSV, and
// files that cannot be written.
#include "text/IniFile.h"
#include "verification/ErrorPlot.h"
#include "verification/LoadText.h"
#include "verification/VerificationReport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace kq3::verification;

namespace {

// A single-range class III instrument of 30000 g with e = 10 g, that is 3000 e; the tests rely on
// singleRange accepting these values.
Instrument classIII30kg() {
    return *singleRange(AccuracyClass::III, 30000, 10);
}

TEST(MpeBand, StepsWhereTheMaximumPermissibleErrorChanges) {
    struct Case {
        const char* name;
        Instrument instrument;
        std::vector<BandStep> expected;
    };
    // Band edges in grams follow from the thresholds counted in e. For class III with e = 10 g,
    // 5000 g is 500 e and 20000 g is 2000 e. Class II with e = 1 g reaches the same grams at 5000
    // e and 20000 e. For class IIII with e = 100 g, the second edge at 20000 g lies beyond the
    // 10000 g capacity, so only two steps remain and the band ends at Max.
    const std::vector<Case> cases{
        {"class III, 3000 e",
         classIII30kg(),
         {{0, 5000, 0.5}, {5000, 20000, 1}, {20000, 30000, 1.5}}},
        {"class II, 30000 e",
         *singleRange(AccuracyClass::II, 30000, 1),
         {{0, 5000, 0.5}, {5000, 20000, 1}, {20000, 30000, 1.5}}},
        {"class IIII, 100 e",
         *singleRange(AccuracyClass::IIII, 10000, 100),
         {{0, 5000, 0.5}, {5000, 10000, 1}}},
    };
    for (const Case& c : cases) {
        const std::vector<BandStep> band = mpeBand(c.instrument);
        ASSERT_EQ(band.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < band.size(); ++i) {
            // Edges are compared within 0.01 g because they are computed in floating point; the
            // MPE in e must match exactly.
            EXPECT_NEAR(band[i].fromGrams, c.expected[i].fromGrams, 0.01) << c.name << " " << i;
            EXPECT_NEAR(band[i].toGrams, c.expected[i].toGrams, 0.01) << c.name << " " << i;
            EXPECT_DOUBLE_EQ(band[i].mpeDivisions, c.expected[i].mpeDivisions)
                << c.name << " " << i;
        }
    }
}

TEST(MpeBand, AMultiIntervalInstrumentStepsInTheEOfEachPartialRange) {
    Instrument instrument;
    instrument.accuracy = AccuracyClass::III;
    // Two partial ranges: up to 3000 g with e = 1 g, then up to 6000 g with e = 2 g.
    instrument.ranges = {{3000, 1}, {6000, 2}};
    const std::vector<BandStep> band = mpeBand(instrument);
    ASSERT_FALSE(band.empty());
    EXPECT_DOUBLE_EQ(band.front().fromGrams, 0);
    EXPECT_DOUBLE_EQ(band.back().toGrams, 6000);
    for (const BandStep& step : band) {
        // The middle of each step lies inside it, so the MPE there divided by that partial range's
        // e must equal the step's height, however many steps the band has.
        const double middle = (step.fromGrams + step.toGrams) / 2;
        EXPECT_DOUBLE_EQ(step.mpeDivisions, maximumPermissibleErrorGrams(instrument, middle) /
                                                instrument.divisionFor(middle))
            << middle;
    }
}

TEST(LoadText, LoadsInKilogramsWithTheDecimalsOfTheFinestE) {
    // e = 10 g is 0.01 kg, hence 2 decimals; e = 5 g is 0.005 kg, hence 3; e = 1000 g is a whole
    // kilogram, hence 0.
    EXPECT_EQ(kilogramDecimals(classIII30kg()), 2);
    EXPECT_EQ(kilogramText(7500, 2), u"7.50"_s);
    EXPECT_EQ(kilogramDecimals(*singleRange(AccuracyClass::III, 30000, 5)), 3);
    EXPECT_EQ(kilogramDecimals(*singleRange(AccuracyClass::IIII, 600000, 1000)), 0);
    EXPECT_EQ(gramDecimals(classIII30kg()), 0) << "MPE 5, 10, 15 g";
    EXPECT_EQ(gramDecimals(*singleRange(AccuracyClass::III, 30000, 5)), 1) << "MPE 2.5 g";
    // Class II with e = 0.1 g has MPEs in hundredths of a gram, hence 2 decimals.
    EXPECT_EQ(gramDecimals(*singleRange(AccuracyClass::II, 600, 0.1)), 2);
    // A small negative error rounded to one decimal must print without a minus sign, while a whole
    // negative error keeps its sign.
    EXPECT_EQ(gramText(-0.01, 1), u"0.0"_s) << "no negative zero";
    EXPECT_EQ(gramText(-5, 0), u"-5"_s);
}

// A finished run of the default plan of a class III 30 kg scale, e = 10 g,
// with the error of each point given; failing ones where `fail` says.
ReportContent finishedRun(double errorGrams, bool withRepeat = true) {
    ReportContent content;
    content.plan = defaultPlan(classIII30kg());
    // A repeat count of 0 drops the repeatability part, and the failed-run test checks that the
    // report says so.
    if (!withRepeat)
        content.plan.repeatCount = 0;
    // Unload steps get no point here, so the results hold only the points of the loading steps.
    for (const Step& step : content.plan.steps()) {
        if (step.kind == StepKind::Unload)
            continue;
        PointResult point;
        point.step = step;
        // The error grows in proportion to the load and reaches errorGrams at 30000 g; with
        // errorGrams 4, the 7500 g point reads 1 g heavy, and a zero load always reads exactly.
        point.errorGrams = step.nominalGrams == 0 ? 0 : errorGrams * step.nominalGrams / 30000;
        point.readingGrams = step.nominalGrams + point.errorGrams;
        point.mpeGrams = maximumPermissibleErrorGrams(content.plan.instrument, step.nominalGrams);
        content.results.points.push_back(point);
    }
    // The box fields as the report prints them; the tests search the PDF for these strings, and
    // the double blank in the version text comes back as a single blank.
    content.box = {
        u"OPBOX-0042"_s, u"1.234  2026-11-3"_s,          u"认证铅封：计量参数已变更 3 次"_s,
        u"30Kg"_s,       u"1 range, medium precision"_s, u"9.793600"_s,
        u"北京"_s};
    content.when = QDateTime(QDate(2026, 12, 13), QTime(9, 30));
    return content;
}

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // Waits up to 30 s. A timeout or a non-zero exit is recorded as a failure, but whatever output
    // was read is still returned.
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0)
        << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// pdftotext's words with single blanks between them, ligatures ("fi") as
// their letters.
QString pdfText(const QString& path) {
    // -layout keeps each table row on one line, and the trailing '-' sends the text to standard
    // output. KC normalization turns ligatures and full-width forms into plain characters, and
    // simplified() collapses each run of whitespace into one blank.
    return run(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s})
        .normalized(QString::NormalizationForm_KC)
        .simplified();
}

// Whether the text holds `expected`, compared as pdfText() gives it.
bool holds(const QString& text, const QString& expected) {
    // The expected text gets the same KC normalization, so full-width punctuation such as the
    // comma in the page footer compares equal; it must already use single blanks, because it is
    // not simplified.
    return text.contains(expected.normalized(QString::NormalizationForm_KC));
}

int pdfPages(const QString& path) {
    const QString info = run(u"pdfinfo"_s, {path});
    // Scans pdfinfo's output for the Pages: line and reads the count after its six-character key;
    // without such a line the result is 0.
    for (const QString& line : info.split(u'\n'))
        if (line.startsWith(u"Pages:"_s))
            return line.mid(6).trimmed().toInt();
    return 0;
}

class Report : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test of this fixture is skipped when either tool is missing from PATH, including
        // the CSV and unwritable-file tests that do not run the tools.
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty() ||
            QStandardPaths::findExecutable(u"pdfinfo"_s).isEmpty())
            GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils, scripts/install-deps.sh)";
    }
    // Saves a copy for a person to look at when KQ3_GRAB_DIR names a folder.
    void keep(const QString& path, const QString& name) {
        if (const QByteArray folder = qgetenv("KQ3_GRAB_DIR"); !folder.isEmpty()) {
            const QString copy = QString::fromLocal8Bit(folder) + u'/' + name;
            // The older copy is removed first because QFile::copy does not overwrite an existing
            // file.
            QFile::remove(copy);
            QFile::copy(path, copy);
        }
    }
    // A fresh temporary folder for each test, removed with the fixture; the unwritable-file test
    // relies on it starting empty.
    QTemporaryDir dir;
};

TEST_F(Report, APassedRunInChineseOnOneOrTwoPages) {
    const QString path = dir.filePath(u"passed.pdf"_s);
    const VerificationTexts texts;
    // An error of 4 g at 30 kg is 0.4 e against the 1.5 e allowed, and the smaller loads scale
    // down with it, so every point passes.
    ASSERT_TRUE(writePdfReport(path, finishedRun(4), texts));
    keep(path, u"verification_report.pdf"_s);
    const QString text = pdfText(path);
    for (const QString& expected :
         {u"非自动衡器检定报告"_s, u"OPBOX-0042"_s, u"1.234 2026-11-3"_s, u"计量参数已变更 3 次"_s,
          u"30Kg"_s, u"9.793600"_s, u"北京"_s, u"2026-12-13 09:30:00"_s, u"III"_s, u"加载和卸载"_s,
          u"7.50"_s, u"22.50"_s, u"误差图"_s, u"最大允许误差"_s, u"重复性"_s, u"检定合格"_s,
          u"技术人员签名"_s, u"检定员签名"_s, u"第 1 页"_s})
        EXPECT_TRUE(holds(text, expected)) << expected.toStdString() << " in\n"
                                           << text.toStdString();
    // The failing word is counted rather than ruled out, because the legend carries it even in a
    // passed run.
    EXPECT_EQ(text.count(u"不合格"_s), 1) << "the plot's legend only";
    EXPECT_EQ(pdfPages(path), 1) << "the default plan's run on one page";
}

TEST_F(Report, AFailedRunNamesItsFailingPoints) {
    const QString path = dir.filePath(u"failed.pdf"_s);
    // Without repeats, the scaled 40 g error breaks the MPE at the heavier loads.
    ASSERT_TRUE(writePdfReport(path, finishedRun(40, false), VerificationTexts{}));
    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains(u"检定不合格"_s));
    EXPECT_TRUE(text.contains(u"不做重复性测试"_s));
    // 30 kg reads 40 g heavy: 4 e against 1.5 e allowed.
    EXPECT_TRUE(text.contains(u"30.00 30.04 40 15 不合格"_s)) << text.toStdString();
}

TEST_F(Report, TheEnglishLanguageFileWordsTheReport) {
    const kq3::IniFileRead read = kq3::IniFile::fromFile(QStringLiteral(KQ3_ENGLISH_LNG));
    ASSERT_TRUE(read.file);
    VerificationTexts texts;
    // Each row takes the language file's value under its row number in the table section, and
    // keeps its default when that key is absent.
    for (std::size_t row = 0; row < texts.rows.size(); ++row)
        texts.rows[row] = read.file->value(QString::fromLatin1(VerificationTexts::kTableSection),
                                           QString::number(row), texts.rows[row]);
    const QString path = dir.filePath(u"english.pdf"_s);
    ReportContent content = finishedRun(40);
    // An end reason and only three points make the run incomplete, and the report words it with
    // that reason.
    content.results.endReason = "Cancelled";
    content.results.points.resize(3);
    ASSERT_TRUE(writePdfReport(path, content, texts));
    keep(path, u"verification_report_en.pdf"_s);
    const QString text = pdfText(path);
    for (const QString& expected :
         {u"Verification report"_s, u"Hardware id"_s, u"Seal record"_s, u"Max"_s,
          u"Verification interval e"_s, u"Accuracy class"_s, u"up and down"_s,
          u"Incomplete: Cancelled"_s, u"Technician"_s, u"Verifier"_s, u"Page 1 of"_s})
        EXPECT_TRUE(holds(text, expected)) << expected.toStdString() << " in\n"
                                           << text.toStdString();
    // A term common to the Chinese defaults must be gone, which holds only if every text the
    // report prints comes from texts.
    EXPECT_FALSE(text.contains(u"检定"_s)) << "no default text left";
}

TEST_F(Report, ManyPointsTakeASecondPageAndBothSayHowManyThereAre) {
    ReportContent content = finishedRun(4);
    const auto points = content.results.points;
    // Appends the point list twice, tripling it, which is expected to overflow the first page.
    for (int i = 0; i < 2; ++i)
        content.results.points.insert(content.results.points.end(), points.begin(), points.end());
    const QString path = dir.filePath(u"long.pdf"_s);
    ASSERT_TRUE(writePdfReport(path, content, VerificationTexts{}));
    EXPECT_EQ(pdfPages(path), 2);
    const QString text = pdfText(path);
    EXPECT_TRUE(holds(text, u"第 1 页，共 2 页"_s)) << text.toStdString();
    EXPECT_TRUE(holds(text, u"第 2 页，共 2 页"_s));
}

TEST_F(Report, TheCsvHoldsThePointsAsTheRulesWriteThem) {
    const ReportContent content = finishedRun(4);
    const QString path = dir.filePath(u"points.csv"_s);
    ASSERT_TRUE(writeCsvReport(path, content));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file must match, byte for byte, what pointsCsv builds from the same results, so the
    // writer adds nothing around it.
    EXPECT_EQ(file.readAll().toStdString(), pointsCsv(content.results));
}

TEST_F(Report, AFileThatCannotBeWrittenSaysWhyAndLeavesNothingBehind) {
    const ReportContent content = finishedRun(4);
    const QString missingFolder = dir.filePath(u"no such folder/report.pdf"_s);
    const QString aFolder = dir.filePath(u"a folder"_s);
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"a folder"_s));
    // One path is inside a folder that does not exist, and the other names an existing folder;
    // both writers must fail for each and give a message.
    for (const QString& path : {missingFolder, aFolder}) {
        const auto pdf = writePdfReport(path, content, VerificationTexts{});
        ASSERT_FALSE(pdf) << path.toStdString();
        EXPECT_FALSE(pdf.error().isEmpty());
        const auto csv = writeCsvReport(path, content);
        ASSERT_FALSE(csv) << path.toStdString();
        EXPECT_FALSE(csv.error().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(missingFolder));
    EXPECT_TRUE(QFileInfo(aFolder).isDir());
    // Only the created folder may remain, so any file here would be a partially written report.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{}) << "no partial file";
}

} // namespace

int main(int argc, char** argv) {
    // Uses the offscreen platform unless one is already chosen, so the tests run without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // What kq3-cli has: a GUI application without widgets.
    QGuiApplication application(argc, argv);
    // The application is constructed first and stays alive for every test.
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
