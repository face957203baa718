/*
 * Turns a verification plan and its results into prompts, one-line summaries, a fixed-width
 * results table and a JSON object. Every gram figure goes through gramsText. Readings, errors and
 * MPEs get one more digit than gramDecimals gives for the finest e, while nominal and
 * repeatability loads use gramsText's default form. The repeatability and the verdict come from
 * the Results methods, so the text and the JSON always agree on them. None of the functions keeps
 * any state.
 */
#include "cli/VerificationOutput.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>

namespace kq3::cli {

using verification::Instrument;
using verification::Plan;
using verification::PointResult;
using verification::Results;
using verification::Step;
using verification::StepKind;
using verification::Verdict;

// Needs at least one range because it reads front(). Example: with ranges of e 0.5 g and 0.01 g,
// the finest e is 0.01. That is not whole, so it becomes 0.1 with 1 decimal, then 1 with 2
// decimals, which is whole, giving 2. The count stops at 6 whatever the value.
int gramDecimals(const Instrument& instrument) {
    double finest = instrument.ranges.front().divisionGrams;
    for (const auto& range : instrument.ranges) {
        finest = std::min(finest, range.divisionGrams);
    }
    int decimals = 0;
    // e is a 1, 2 or 5 times a power of ten; the tolerance absorbs binary fractions.
    while (decimals < 6 && std::abs(finest - std::round(finest)) > 1e-9 * std::max(1.0, finest)) {
        finest *= 10;
        ++decimals;
    }
    return decimals;
}

std::string promptText(const Step& step) {
    // A nominal of 0 reads as emptying the platform, even for an Up or Down step.
    if (step.kind == StepKind::Unload || step.nominalGrams == 0) {
        return "take everything off the platform";
    }
    return "put " + gramsText(step.nominalGrams) + " g on the platform";
}

namespace {

std::string stepName(const Step& step) {
    switch (step.kind) {
    case StepKind::Up:
        return "up";
    case StepKind::Down:
        return "down";
    case StepKind::Repeatable:
        return "repeat " + std::to_string(step.repetition);
    case StepKind::Unload:
        return "unload";
    }
    return "";
}

std::string signedGrams(double grams, int decimals) {
    const std::string shown = gramsText(grams, decimals);
    // Text that is exactly "0" or that already starts with '-' is kept as it is. Any other text
    // gets a leading '+', so positive and negative errors line up visually.
    return shown == "0" || shown.front() == '-' ? shown : "+" + shown;
}

std::string passedWord(bool passed) {
    return passed ? "passed" : "FAILED";
}

std::string loadsText(const std::vector<double>& loads) {
    std::string text;
    for (const double load : loads) {
        // A separator goes in only before the second and later loads, giving "0, 7500, 15000".
        text += (text.empty() ? "" : ", ") + gramsText(load);
    }
    return text;
}

} // namespace

std::string pointTakenText(const Instrument& instrument, const PointResult& point) {
    const int decimals = gramDecimals(instrument);
    // The error and MPE use one digit finer than e, so an error smaller than one division still
    // shows up.
    return gramsText(point.step.nominalGrams) + " g " + stepName(point.step) + ": reads " +
           gramsText(point.readingGrams, decimals + 1) + " g, error " +
           signedGrams(point.errorGrams, decimals + 1) + " g, MPE " +
           gramsText(point.mpeGrams, decimals + 1) + " g: " + passedWord(point.passed());
}

std::string instrumentText(const Instrument& instrument) {
    std::string text = "class " +
                       std::string(verification::accuracyClassName(instrument.accuracy)) +
                       ", Max " + gramsText(instrument.capacityGrams()) + " g, e ";
    // A single range prints only its e. With several ranges, each e is followed by the limit it
    // applies up to.
    if (instrument.ranges.size() == 1) {
        return text + gramsText(instrument.ranges.front().divisionGrams) + " g";
    }
    for (std::size_t i = 0; i < instrument.ranges.size(); ++i) {
        const auto& range = instrument.ranges[i];
        text += (i == 0 ? "" : ", ") + gramsText(range.divisionGrams) + " g up to " +
                gramsText(range.limitGrams) + " g";
    }
    return text;
}

std::string planText(const Plan& plan) {
    std::string text = "loads " + loadsText(plan.loadsGrams) + " g " +
                       (plan.upAndDown ? "up and down" : "up only") + "; ";
    if (plan.repeatCount == 0) {
        return text + "no repeatability test";
    }
    return text + "repeatability " + std::to_string(plan.repeatCount) + " x " +
           gramsText(plan.repeatLoadGrams) + " g";
}

std::string boxText(const BoxIdentityText& box) {
    std::string text = "box " + box.hardwareId + ", version " + box.version + ", " +
                       box.sealRecord + ", gravity " + box.gravity + " m/s2";
    // The site is optional, and an empty one leaves the line without its trailing site part.
    return box.site.empty() ? text : text + ", site " + box.site;
}

QJsonObject boxJson(const BoxIdentityText& box) {
    const auto q = [](const std::string& text) { return QString::fromStdString(text); };
    return {{"hardware_id", q(box.hardwareId)},
            {"version", q(box.version)},
            {"seal_record", q(box.sealRecord)},
            {"capacity", q(box.capacity)},
            {"precision", q(box.precision)},
            {"gravity", q(box.gravity + " m/s2")},
            {"site", q(box.site)}};
}

std::string verdictName(Verdict verdict) {
    switch (verdict) {
    case Verdict::Passed:
        return "passed";
    case Verdict::Failed:
        return "failed";
    case Verdict::Incomplete:
        return "incomplete";
    }
    return "";
}

std::string resultsText(const Plan& plan, const Results& results) {
    // One shared decimal count keeps the reading, error and MPE columns to the same precision down
    // the whole table.
    const int decimals = gramDecimals(plan.instrument) + 1;
    std::ostringstream text;
    text << instrumentText(plan.instrument) << "\n" << planText(plan) << "\n";
    // The header widths match the row widths below, step left-aligned in 10 characters and numbers
    // right-aligned, so the columns line up unless a value overflows its width.
    text << std::left << std::setw(10) << "step" << std::right << std::setw(12) << "load g"
         << std::setw(12) << "reading g" << std::setw(10) << "error g" << std::setw(9) << "MPE g"
         << "  verdict\n";
    for (const auto& point : results.points) {
        text << std::left << std::setw(10) << stepName(point.step) << std::right << std::setw(12)
             << gramsText(point.step.nominalGrams) << std::setw(12)
             << gramsText(point.readingGrams, decimals) << std::setw(10)
             << signedGrams(point.errorGrams, decimals) << std::setw(9)
             << gramsText(point.mpeGrams, decimals) << "  " << passedWord(point.passed()) << "\n";
    }
    // Says so explicitly, so an empty table still reads as a finished result.
    if (results.points.empty()) {
        text << "(no point taken)\n";
    }
    // Printed only when the Results method finds a repeatability result for this plan.
    if (const auto repeatability = results.repeatability(plan)) {
        text << "repeatability at " << gramsText(repeatability->loadGrams)
             << " g: " << repeatability->readingsGrams.size() << " readings, spread "
             << gramsText(repeatability->spreadGrams, decimals) << " g, at most "
             << gramsText(repeatability->mpeGrams, decimals)
             << " g: " << passedWord(repeatability->passed()) << "\n";
    }
    const Verdict verdict = results.verdict(plan);
    text << "verdict: " << verdictName(verdict);
    // The end reason is added only to an incomplete verdict. A pass or fail prints just the word.
    if (verdict == Verdict::Incomplete && !results.endReason.empty()) {
        text << " (" << results.endReason << ")";
    }
    return text.str();
}

QJsonObject resultsJson(const Plan& plan, const Results& results) {
    QJsonArray ranges;
    for (const auto& range : plan.instrument.ranges) {
        ranges.append(QJsonObject{{"limit_g", range.limitGrams}, {"e_g", range.divisionGrams}});
    }
    const QJsonObject instrument{
        {"class", QString::fromStdString(
                      std::string(verification::accuracyClassName(plan.instrument.accuracy)))},
        {"capacity_g", plan.instrument.capacityGrams()},
        {"ranges", ranges}};
    QJsonArray loads;
    for (const double load : plan.loadsGrams) {
        loads.append(load);
    }
    const QJsonObject planObject{{"loads_g", loads},
                                 {"up_and_down", plan.upAndDown},
                                 {"repeat_load_g", plan.repeatLoadGrams},
                                 {"repeat_count", plan.repeatCount},
                                 {"steps", static_cast<int>(plan.steps().size())}};
    QJsonArray points;
    for (const auto& point : results.points) {
        QJsonObject object{{"step", QString::fromStdString(
                                        std::string(verification::stepKindName(point.step.kind)))},
                           {"nominal_g", point.step.nominalGrams},
                           {"reading_g", point.readingGrams},
                           {"error_g", point.errorGrams},
                           {"mpe_g", point.mpeGrams},
                           {"passed", point.passed()}};
        // The repetition number means something only for repeatable steps, so other points leave
        // the key out.
        if (point.step.kind == StepKind::Repeatable) {
            object.insert("repetition", point.step.repetition);
        }
        points.append(object);
    }
    // A default-constructed QJsonValue is null, so "repeatability" becomes JSON null when the
    // Results method finds none.
    QJsonValue repeatability;
    if (const auto found = results.repeatability(plan)) {
        QJsonArray readings;
        for (const double reading : found->readingsGrams) {
            readings.append(reading);
        }
        repeatability = QJsonObject{{"load_g", found->loadGrams},
                                    {"readings_g", readings},
                                    {"spread_g", found->spreadGrams},
                                    {"mpe_g", found->mpeGrams},
                                    {"passed", found->passed()}};
    }
    return {{"instrument", instrument},
            {"plan", planObject},
            {"points", points},
            {"repeatability", repeatability},
            {"verdict", QString::fromStdString(verdictName(results.verdict(plan)))},
            {"end_reason", results.endReason.empty()
                               ? QJsonValue()
                               : QJsonValue(QString::fromStdString(results.endReason))}};
}

} // namespace kq3::cli
