/*
 * Writes the signed report as a PDF and the points as CSV. drawReport lays out the PDF through
 * Sheet, which keeps a vertical cursor and starts a new page whenever a block would run into the
 * footer band. The PDF is drawn twice with the same layout. The first pass goes into a discarded
 * memory buffer to count pages, and the second goes into the file with that count, so each footer
 * reads "page n of N". Both writers go through QSaveFile and return an empty result on success, or
 * the reason for failure.
 */
#include "verification/VerificationReport.h"

#include "verification/ErrorPlot.h"
#include "verification/LoadText.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace kq3::verification {
namespace {

using T = VerificationText;

// Page coordinates are device dots at this resolution, so line heights and widths below are
// measured against the writer, not the screen.
constexpr int kResolution = 300; // dots per inch of the page's coordinates
constexpr double kPointSize = 9.5;
const QColor kPassedColour(26, 127, 55);
const QColor kFailedColour(207, 34, 46);
// Black at alpha 90, used for the rules under headings and table rows.
const QColor kRule(0, 0, 0, 90);

// Whitespace-only text also prints as a dash; any other text is returned as given, untrimmed.
QString orDash(const QString& text) {
    return text.trimmed().isEmpty() ? u"-"_s : text;
}

// An unload step gets an empty cell. A repeatability step carries its loading number, for example
// the second loading fills %1 with 2.
QString kindText(const VerificationTexts& texts, const Step& step) {
    switch (step.kind) {
    case StepKind::Up:
        return texts[T::UpKind];
    case StepKind::Down:
        return texts[T::DownKind];
    case StepKind::Repeatable:
        return texts[T::RepeatKind].arg(step.repetition);
    case StepKind::Unload:
        break;
    }
    return {};
}

QString verdictText(const VerificationTexts& texts, const ReportContent& content) {
    switch (content.results.verdict(content.plan)) {
    case Verdict::Passed:
        return texts[T::Passed];
    case Verdict::Failed:
        return texts[T::Failed];
    case Verdict::Incomplete:
        break;
    }
    // Only an incomplete run reaches here. Its end reason fills %1, or a dash when the reason is
    // empty.
    return texts[T::Incomplete].arg(orDash(QString::fromStdString(content.results.endReason)));
}

// Lays the report out top to bottom and starts a page when the next block
// does not fit; the same code counts the pages (first pass) and draws them.
class Sheet {
public:
    // Page 1 exists from the start, and need() only draws footers for pages it opens, so the first
    // footer is drawn here.
    Sheet(QPdfWriter& writer, QPainter& painter, int pageCount, const VerificationTexts& texts)
        : writer_(writer), painter_(painter), pageCount_(pageCount), texts_(texts) {
        page_ = QRectF(QPointF(0, 0), QSizeF(writer.width(), writer.height()));
        setFont(kPointSize);
        footer();
    }

    int pages() const { return pages_; }
    double width() const { return page_.width(); }
    // Measured in the current font, so it changes with every setFont. Callers that size a block by
    // line() must set the block's font first.
    double line() const { return QFontMetricsF(painter_.font(), &writer_).height(); }
    double y() const { return y_; }

    // Builds a new font on each call, so boldness and size never carry over from the previous
    // font.
    void setFont(double points, bool bold = false) {
        QFont font(u"sans-serif"_s);
        font.setPointSizeF(points);
        font.setBold(bold);
        painter_.setFont(font);
    }

    // Starts a page unless `height` still fits below.
    void need(double height) {
        // A block fits when its bottom stays at or above the top of the two-line footer band.
        if (y_ + height <= page_.bottom() - footerHeight())
            return;
        // The new page's cursor goes back to the top and its footer is drawn at once, so every
        // page gets one.
        writer_.newPage();
        ++pages_;
        y_ = 0;
        footer();
    }
    void skip(double height) { y_ += height; }

    // Text across the page (wrapped), the cursor moved below it.
    void paragraph(const QString& text, Qt::Alignment align = Qt::AlignLeft, double left = 0) {
        // A box a million dots tall lets boundingRect report the full wrapped height without
        // clipping.
        const QRectF box(left, 0, page_.width() - left, 1e6);
        const QRectF used = painter_.boundingRect(box, int(align) | Qt::TextWordWrap, text);
        // The whole paragraph's height is reserved before drawing, so a paragraph is never split
        // across two pages.
        need(used.height());
        painter_.drawText(QRectF(left, y_, box.width(), used.height()),
                          int(align) | Qt::TextWordWrap, text);
        y_ += used.height();
    }

    void heading(const QString& text) {
        setFont(kPointSize * 1.25, true);
        // Three heading-size lines must fit, so a heading is never left alone at the foot of a
        // page.
        need(line() * 3);
        skip(line() * 0.5);
        paragraph(text);
        painter_.setPen(QPen(kRule, 2));
        // The rule lies 2 dots below the heading text and spans the full page width.
        painter_.drawLine(QPointF(0, y_ + 2), QPointF(page_.width(), y_ + 2));
        painter_.setPen(Qt::black);
        skip(line() * 0.3);
        setFont(kPointSize);
    }

    // Label and value pairs, two to a row.
    void fields(const std::vector<std::pair<QString, QString>>& pairs) {
        const double column = page_.width() / 2;
        setFont(kPointSize, true);
        double labelWidth = 0;
        for (const auto& pair : pairs)
            labelWidth = std::max(
                labelWidth, QFontMetricsF(painter_.font(), &writer_).horizontalAdvance(pair.first));
        // The widest bold label plus 0.8 line, capped at a quarter of the page (half a column).
        // For example, on a 2000-dot page a 700-dot label gets 500.
        labelWidth = std::min(labelWidth + line() * 0.8, column * 0.5);
        setFont(kPointSize);
        // Pairs go two to a row. With an odd count, as the nine pairs of the instrument block, the
        // last row holds one pair in the left column.
        for (std::size_t i = 0; i < pairs.size(); i += 2) {
            // The row is as tall as its tallest wrapped value, and at least one line. Labels wrap
            // within that height but do not enlarge it.
            double height = line();
            for (std::size_t j = i; j < std::min(i + 2, pairs.size()); ++j) {
                const QRectF box(0, 0, column - labelWidth - line() * 0.5, 1e6);
                height = std::max(
                    height, painter_.boundingRect(box, Qt::TextWordWrap, pairs[j].second).height());
            }
            need(height);
            for (std::size_t j = i; j < std::min(i + 2, pairs.size()); ++j) {
                // The first pair of a row starts at 0 and the second at half the page.
                const double left = column * static_cast<double>(j - i);
                setFont(kPointSize, true);
                painter_.drawText(QRectF(left, y_, labelWidth, height),
                                  Qt::AlignLeft | Qt::TextWordWrap, pairs[j].first);
                setFont(kPointSize);
                painter_.drawText(
                    QRectF(left + labelWidth, y_, column - labelWidth - line() * 0.5, height),
                    Qt::AlignLeft | Qt::TextWordWrap, pairs[j].second);
            }
            y_ += height + line() * 0.15;
        }
    }

    // One row of the table; `colours` colours the last cell.
    void row(const std::vector<double>& widths, const QStringList& cells, bool bold = false,
             const QColor& lastColour = Qt::black) {
        // Rows have a fixed height of 1.25 lines and cells are not wrapped, so long text can run
        // past its cell.
        const double height = line() * 1.25;
        need(height);
        setFont(kPointSize, bold);
        double x = 0;
        for (int i = 0; i < cells.size(); ++i) {
            // Widths are fractions of the page and must cover every cell; the table's six
            // fractions sum to 1.
            const double width = page_.width() * widths[static_cast<std::size_t>(i)];
            painter_.setPen(i == cells.size() - 1 ? lastColour : QColor(Qt::black));
            painter_.drawText(QRectF(x + line() * 0.2, y_, width - line() * 0.4, height),
                              (i == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                              cells[i]);
            x += width;
        }
        // The bold header row gets a 2-dot rule and body rows a 1-dot rule.
        painter_.setPen(QPen(kRule, bold ? 2 : 1));
        painter_.drawLine(QPointF(0, y_ + height), QPointF(page_.width(), y_ + height));
        painter_.setPen(Qt::black);
        setFont(kPointSize);
        y_ += height;
    }

    void plot(double height, const ReportContent& content) {
        // The whole plot height is reserved first, so the plot is never split across pages.
        need(height);
        drawErrorPlot(painter_, QRectF(0, y_, page_.width(), height), content.plan,
                      content.results.points, texts_);
        y_ += height;
    }

    void signature(const QString& label, const QString& date) {
        // The baseline sits 0.6 line above the block's bottom. The label and its line take the
        // left 62%, and the date label and its line take the rest up to the right edge.
        const double height = line() * 2.6;
        need(height);
        const double base = y_ + height - line() * 0.6;
        const double half = page_.width() * 0.62;
        painter_.drawText(QRectF(0, base - line(), half, line()), Qt::AlignLeft, label);
        const double labelEnd = QFontMetricsF(painter_.font(), &writer_).horizontalAdvance(label);
        painter_.drawLine(QPointF(labelEnd + line() * 0.5, base), QPointF(half - line(), base));
        painter_.drawText(QRectF(half, base - line(), page_.width() - half, line()), Qt::AlignLeft,
                          date);
        const double dateEnd =
            half + QFontMetricsF(painter_.font(), &writer_).horizontalAdvance(date);
        painter_.drawLine(QPointF(dateEnd + line() * 0.5, base), QPointF(page_.width(), base));
        y_ += height;
    }

    QPainter& painter() { return painter_; }

private:
    // Two body lines are kept free at the bottom of each page; the footer text sits in the lower
    // one.
    double footerHeight() const { return line() * 2; }
    void footer() {
        // The caller's font is saved and restored so that opening a page mid-block does not change
        // the block's font.
        const QFont font = painter_.font();
        setFont(kPointSize * 0.85);
        painter_.drawText(QRectF(0, page_.bottom() - line(), page_.width(), line()),
                          Qt::AlignRight | Qt::AlignBottom,
                          texts_[T::PageOf].arg(pages_).arg(std::max(pageCount_, pages_)));
        painter_.setFont(font);
    }

    QPdfWriter& writer_;
    QPainter& painter_;
    QRectF page_;
    int pageCount_;
    int pages_ = 1;
    double y_ = 0;
    const VerificationTexts& texts_;
};

// Draws the whole report; returns the number of pages it took.
int drawReport(QPdfWriter& writer, int pageCount, const ReportContent& content,
               const VerificationTexts& texts) {
    QPainter painter;
    // A return of 0 is the failure signal for callers; a report that is drawn always reports at
    // least one page.
    if (!painter.begin(&writer))
        return 0;
    Sheet sheet(writer, painter, pageCount, texts);
    const Plan& plan = content.plan;
    const Instrument& instrument = plan.instrument;
    // Decimals come from the plan's instrument once, so every load and error in the report uses
    // the same precision.
    const int kgDecimals = kilogramDecimals(instrument);
    const int gDecimals = gramDecimals(instrument);
    const QString kg = texts[T::LoadUnit];
    auto load = [&](double grams) { return kilogramText(grams, kgDecimals) + u' ' + kg; };

    sheet.setFont(kPointSize * 1.7, true);
    sheet.paragraph(texts[T::ReportTitle], Qt::AlignHCenter);
    sheet.setFont(kPointSize);
    sheet.skip(sheet.line() * 0.3);

    const BoxIdentity& box = content.box;
    sheet.heading(texts[T::InstrumentHeading]);
    sheet.fields({
        {texts[T::HardwareIdLabel], orDash(box.hardwareId)},
        {texts[T::VersionLabel], orDash(box.version)},
        {texts[T::CapacityLabel],
         box.capacity.isEmpty() ? load(instrument.capacityGrams()) : box.capacity},
        {texts[T::DivisionLabel], divisionsText(instrument, texts[T::RangeText], kg)},
        {texts[T::ClassLabel], QString::fromUtf8(accuracyClassName(instrument.accuracy))},
        {texts[T::PrecisionLabel], orDash(box.precision)},
        {texts[T::GravityLabel], orDash(box.gravity)},
        {texts[T::SiteLabel], orDash(box.site)},
        {texts[T::WhenLabel], content.when.toString(u"yyyy-MM-dd HH:mm:ss"_s)},
    });
    // The seal record gets its own fields call, so it sits alone in a row below the instrument
    // block.
    sheet.fields({{texts[T::SealLabel], orDash(box.sealRecord)}});

    sheet.heading(texts[T::PlanHeading]);
    QStringList loads;
    for (const double grams : plan.loadsGrams)
        loads << kilogramText(grams, kgDecimals);
    // Loads are listed as bare numbers with the unit written once after the last, for example
    // "1.00, 5.00, 10.00 kg".
    sheet.paragraph(texts[T::PlanLoads].arg(loads.join(u", "_s) + u' ' + kg,
                                            texts[plan.upAndDown ? T::UpAndDown : T::UpOnly]));
    // A repeat count of zero prints the no-repeat line instead of a count and load.
    sheet.paragraph(plan.repeatCount > 0
                        ? texts[T::PlanRepeat].arg(plan.repeatCount).arg(load(plan.repeatLoadGrams))
                        : texts[T::NoRepeat]);

    sheet.heading(texts[T::ResultsHeading]);
    const std::vector<double> widths{0.2, 0.16, 0.16, 0.16, 0.16, 0.16};
    // The header row is bold. Load and reading headings take the load unit, while error and MPE
    // headings take grams.
    sheet.row(widths,
              {texts[T::StepColumn], texts[T::LoadColumn].arg(kg), texts[T::ReadingColumn].arg(kg),
               texts[T::ErrorColumn].arg(u"g"_s), texts[T::MpeColumn].arg(u"g"_s),
               texts[T::VerdictColumn]},
              true);
    for (const PointResult& point : content.results.points) {
        const bool passed = point.passed();
        // Each point's verdict cell is coloured green or red by whether the point passed.
        sheet.row(widths,
                  {kindText(texts, point.step), kilogramText(point.step.nominalGrams, kgDecimals),
                   kilogramText(point.readingGrams, kgDecimals),
                   gramText(point.errorGrams, gDecimals), gramText(point.mpeGrams, gDecimals),
                   texts[passed ? T::PointPassed : T::PointFailed]},
                  false, passed ? kPassedColour : kFailedColour);
    }

    sheet.heading(texts[T::PlotHeading]);
    // The plot is 45% of the page width or 17 body lines tall, whichever is smaller.
    sheet.plot(std::min(sheet.width() * 0.45, sheet.line() * 17), content);

    // The repeatability line appears only when the results yield a repeatability for this plan;
    // its verdict text follows after two spaces.
    if (const auto repeatability = content.results.repeatability(plan)) {
        sheet.skip(sheet.line() * 0.5);
        sheet.paragraph(texts[T::Repeatability]
                            .arg(repeatability->readingsGrams.size())
                            .arg(load(repeatability->loadGrams))
                            .arg(gramText(repeatability->spreadGrams, gDecimals) + u" g"_s)
                            .arg(gramText(repeatability->mpeGrams, gDecimals) + u" g"_s) +
                        u"  "_s + texts[repeatability->passed() ? T::PointPassed : T::PointFailed]);
    }

    // The verdict and the signatures stay together on one page.
    sheet.need(sheet.line() * 10);
    sheet.heading(texts[T::VerdictHeading]);
    sheet.setFont(kPointSize * 1.6, true);
    const Verdict verdict = content.results.verdict(plan);
    // Passed prints green, failed prints red, and an incomplete run prints black.
    sheet.painter().setPen(verdict == Verdict::Passed   ? kPassedColour
                           : verdict == Verdict::Failed ? kFailedColour
                                                        : QColor(Qt::black));
    sheet.paragraph(verdictText(texts, content));
    // The pen goes back to black so the signature lines are not coloured by the verdict.
    sheet.painter().setPen(Qt::black);
    sheet.setFont(kPointSize);
    sheet.skip(sheet.line() * 0.3);
    sheet.signature(texts[T::TechnicianSign], texts[T::SignDate]);
    sheet.signature(texts[T::VerifierSign], texts[T::SignDate]);
    // Ending the painter finishes the PDF output on the writer's device before the page count is
    // returned.
    painter.end();
    return sheet.pages();
}

// Both passes use this same setup, so the draft breaks pages exactly as the final file does: A4
// portrait with 16, 14, 16 and 12 mm margins.
void setUp(QPdfWriter& writer, const VerificationTexts& texts) {
    writer.setResolution(kResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(16, 14, 16, 12), QPageLayout::Millimeter));
    writer.setTitle(texts[T::ReportTitle]);
    writer.setCreator(u"KQ3"_s);
}

} // namespace

ReportWritten writePdfReport(const QString& path, const ReportContent& content,
                             const VerificationTexts& texts) {
    // The page count for the footers, from a draft drawn into memory.
    int pages = 0;
    {
        // The draft only counts pages; the buffer and its PDF are discarded when the block ends.
        QBuffer draft;
        draft.open(QIODevice::WriteOnly);
        QPdfWriter writer(&draft);
        setUp(writer, texts);
        pages = drawReport(writer, 0, content, texts);
    }
    // Zero pages means the painter could not begin on the draft, so nothing is opened on disk.
    if (pages == 0)
        return u"the PDF writer could not start"_s;

    // Written beside the file and renamed over it at the end: a failure
    // leaves no partial report and an older file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    {
        // The writer is scoped so that it is gone before commit renames the file into place.
        QPdfWriter writer(&file);
        setUp(writer, texts);
        if (drawReport(writer, pages, content, texts) == 0) {
            // Cancelling discards the temporary file, so an existing report of that name is kept.
            file.cancelWriting();
            return u"the PDF writer could not start"_s;
        }
    }
    // A commit failure also leaves any older file in place and returns the system's reason.
    if (!file.commit())
        return file.errorString();
    return {};
}

ReportWritten writeCsvReport(const QString& path, const ReportContent& content) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const std::string csv = pointsCsv(content.results);
    // A short write counts as failure, not only a negative return.
    if (file.write(csv.data(), static_cast<qint64>(csv.size())) !=
        static_cast<qint64>(csv.size())) {
        // The reason is taken before cancelling, which discards the temporary file and leaves an
        // existing file untouched.
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace kq3::verification
