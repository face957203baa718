/*
 * Renders the verdicts in catalogue order, in two forms. The text report prints a heading each
 * time the section changes, one block per rule, and the totals at the end. The JUnit document
 * groups rules into one testsuite per section, in order of first appearance. Both forms take their
 * totals from count and their labels from levelName and stateName; only the XML form escapes text.
 */
#include "report.h"

#include <iomanip>
#include <map>
#include <ostream>

namespace conformance {

namespace {

// Every level other than Must prints as SHOULD.
const char* levelName(Level l) {
    return l == Level::Must ? "MUST" : "SHOULD";
}

// The "?" covers a state value outside the three cases.
const char* stateName(const Verdict& v) {
    switch (v.state) {
    case State::Pass:
        return "pass";
    case State::Fail:
        return "FAIL";
    case State::NotRun:
        return "not run";
    }
    return "?";
}

// Apostrophes are left as they are because every attribute is written in double quotes.
std::string xmlEscaped(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // Control characters have no place in XML 1.0.
            out += (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') ? '?' : c;
        }
    }
    return out;
}

struct Counts {
    int pass = 0, fail = 0, notRun = 0, mustFail = 0;
};

// Each bool adds 0 or 1. mustFail counts failed MUST rules only, so in "3 fail (2 MUST)" the one
// SHOULD failure is the difference.
Counts count(const Verdicts& verdicts) {
    Counts c;
    for (const Verdict* v : verdicts.inOrder()) {
        c.pass += v->state == State::Pass;
        c.fail += v->state == State::Fail;
        c.notRun += v->state == State::NotRun;
        c.mustFail += v->state == State::Fail && v->rule->level == Level::Must;
    }
    return c;
}

} // namespace

void writeTextReport(std::ostream& out, const Verdicts& verdicts, const RunSummary& run) {
    out << "OP box conformance: " << run.port << '\n';
    // section starts empty, so the first rule always opens a heading; a section that comes back
    // after another gets a second heading here, while the JUnit form merges it.
    std::string_view section;
    for (const Verdict* v : verdicts.inOrder()) {
        if (v->rule->section != section) {
            section = v->rule->section;
            out << "\n[" << section << "]\n";
        }
        out << std::left << std::setw(8) << stateName(*v) << std::setw(7)
            << levelName(v->rule->level) << v->rule->id << ": " << v->rule->text << '\n';
        if (v->state == State::Fail) {
            out << "        failed " << v->failures << " of " << v->checks << " checks\n";
            for (const auto& e : v->evidence)
                out << "        seen: " << e << '\n';
        } else if (v->state == State::NotRun) {
            // Reason precedence: an explicit whyNotRun, then a destructive rule skipped without
            // --destructive, else "not reached".
            out << "        "
                << (!v->whyNotRun.empty() ? v->whyNotRun
                    : v->rule->destructive && !run.destructive
                        ? "changes the box: run with --destructive"
                        : "not reached")
                << '\n';
        }
    }
    const Counts c = count(verdicts);
    // std::fixed and the precision stay set on `out` after this call.
    out << "\n"
        << c.pass << " rules pass, " << c.fail << " fail (" << c.mustFail << " MUST), " << c.notRun
        << " not run; " << std::fixed << std::setprecision(1) << run.seconds << " s\n";
}

void writeJUnit(std::ostream& out, const Verdicts& verdicts, const RunSummary& run) {
    const Counts c = count(verdicts);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // tests counts every catalogue rule, and failures includes failed SHOULD rules.
    out << "<testsuites name=\"opbox-conformance\" tests=\"" << verdicts.inOrder().size()
        << "\" failures=\"" << c.fail << "\" skipped=\"" << c.notRun << "\" time=\"" << run.seconds
        << "\">\n";
    // std::map sorts by key, so `order` keeps the catalogue's section order for output.
    std::map<std::string_view, std::vector<const Verdict*>> bySection;
    std::vector<std::string_view> order;
    for (const Verdict* v : verdicts.inOrder()) {
        if (!bySection.contains(v->rule->section))
            order.push_back(v->rule->section);
        bySection[v->rule->section].push_back(v);
    }
    for (auto section : order) {
        const auto& vs = bySection[section];
        int fails = 0, skips = 0;
        for (const Verdict* v : vs) {
            fails += v->state == State::Fail;
            skips += v->state == State::NotRun;
        }
        out << "  <testsuite name=\"" << xmlEscaped(section) << "\" tests=\"" << vs.size()
            << "\" failures=\"" << fails << "\" skipped=\"" << skips << "\">\n";
        for (const Verdict* v : vs) {
            out << "    <testcase classname=\"" << xmlEscaped(section) << "\" name=\""
                << xmlEscaped(v->rule->id) << "\">\n";
            if (v->state == State::Fail) {
                // The message holds the level and the rule text; the evidence lines form the
                // element body.
                out << "      <failure message=\"" << levelName(v->rule->level) << ": "
                    << xmlEscaped(v->rule->text) << "\">";
                for (const auto& e : v->evidence)
                    out << xmlEscaped(e) << '\n';
                out << "</failure>\n";
            } else if (v->state == State::NotRun) {
                out << "      <skipped message=\""
                    << xmlEscaped(v->whyNotRun.empty() ? "not run" : v->whyNotRun) << "\"/>\n";
            }
            // The rule text is repeated for every case, passing ones included.
            out << "      <system-out>" << xmlEscaped(v->rule->text) << "</system-out>\n";
            out << "    </testcase>\n";
        }
        out << "  </testsuite>\n";
    }
    out << "</testsuites>\n";
}

} // namespace conformance
