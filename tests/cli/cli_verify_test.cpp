// kq3-cli verify against a simulated box, worked as a technician works it:
// the test reads each prompt as kq3-cli prints it and answers by putting the
// asked load on the platform. The box runs on the manual clock; the test
// moves it on whenever kq3-cli has nothing to say, so no one waits for a
// platform to settle in real time.
#include "cli_fixture.h"

#include "protocol/city_gravity.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

namespace kq3::testing {
namespace {

// The default box: 30 kg, e 5 g, class III.
constexpr double kE = 5;

// The maximum permissible error of the default box at a load (class III,
// 0.5 e up to 500 e, 1 e up to 2000 e, 1.5 e above).
double mpeOfDefaultBox(double grams) {
    const double divisions = grams / kE;
    return (divisions <= 500 ? 0.5 : divisions <= 2000 ? 1.0 : 1.5) * kE;
}

// The person at the platform. Reads kq3-cli's error text line by line; a
// prompt gets its load put on and settled; while kq3-cli is quiet, the box's
// clock moves on a report at a time.
class Technician {
public:
    Technician(opbox::testing::SimProcess& sim, ChildProcess& cli) : sim_(sim), cli_(cli) {}

    // What goes on the platform when `grams` are asked for; the right load
    // unless a test says otherwise.
    std::function<double(double grams)> loadFor = [](double grams) { return grams; };
    // How long the box runs on after a prompt before the load is changed: the
    // technician fetching the weights.
    int lingerMs = 0;
    // Sees every line as it comes; true stops the box (the test pulled the plug).
    std::function<bool(const std::string& line)> pullPlugAfter = [](const std::string&) {
        return false;
    };

    // Works until kq3-cli closes its error output (it has ended).
    void work() {
        static const std::regex put(R"(put ([0-9.]+) g on the platform)");
        for (int quiet = 0;;) {
            const auto line = cli_.nextErrorLine(50);
            if (!line) {
                if (cli_.errorClosed()) {
                    return;
                }
                // About 20 s of the box's time without a word: kq3-cli is stuck.
                ASSERT_LT(++quiet, 200) << "kq3-cli fell silent; last lines:\n" << tail();
                if (plugged_) {
                    sim_.advance(100);
                }
                continue;
            }
            quiet = 0;
            lines_.push_back(*line);
            std::smatch match;
            if (plugged_ && std::regex_match(*line, match, put)) {
                place(loadFor(std::stod(match[1])));
            } else if (plugged_ && *line == "take everything off the platform") {
                place(0);
            }
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
            if (plugged_ && pullPlugAfter(*line)) {
                sim_.kill();
                plugged_ = false;
            }
        }
    }

    const std::vector<std::string>& lines() const { return lines_; }
    std::vector<std::string> prompts() const {
        std::vector<std::string> asked;
        for (const auto& line : lines_) {
            if (line.starts_with("put ") || line == "take everything off the platform") {
                asked.push_back(line);
            }
        }
        return asked;
    }
    bool said(const std::string& text) const {
        return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }

private:
    void place(double grams) {
        if (lingerMs > 0) {
            sim_.advance(lingerMs);
        }
        std::ostringstream command;
        command << "load " << grams;
        ASSERT_EQ(sim_.command(command.str()).rfind("ok", 0), 0u);
        ASSERT_NO_THROW(sim_.settle()) << grams << " g never settled";
    }

    std::string tail() const {
        std::string text;
        for (std::size_t i = lines_.size() > 10 ? lines_.size() - 10 : 0; i < lines_.size(); ++i) {
            text += lines_[i] + "\n";
        }
        return text;
    }

    opbox::testing::SimProcess& sim_;
    ChildProcess& cli_;
    std::vector<std::string> lines_;
    bool plugged_ = true;
};

// The box on the manual clock, in the factory's city unless a test moves it.
class CliVerify : public CliTest {
protected:
    CliVerify() : CliTest({"--clock", "manual", "--baud", "0"}) {}

    struct Run {
        Finished finished;
        std::vector<std::string> lines;
        std::vector<std::string> prompts;
        nlohmann::json json; // the result object, with --json
    };

    // Runs `kq3-cli verify args...` with the technician at the platform;
    // `setUp` may give the technician other habits first.
    Run verify(
        std::vector<std::string> args,
        const std::function<void(Technician&)>& setUp = [](Technician&) {},
        const std::filesystem::path& program = KQ3_CLI_PATH) {
        args.insert(args.begin(), {"--port", sim_.endpoint(), "verify"});
        auto cli = startCli(args, dir_.path(), program);
        Technician technician(sim_, *cli);
        setUp(technician);
        technician.work();
        Run run{cli->wait(), technician.lines(), technician.prompts(), {}};
        if (std::find(args.begin(), args.end(), "--json") != args.end()) {
            run.json = nlohmann::json::parse(run.finished.out, nullptr, false);
        }
        return run;
    }

    // Each point's verdict as the JSON says it, by load and step.
    static std::vector<std::pair<double, bool>> verdicts(const nlohmann::json& result) {
        std::vector<std::pair<double, bool>> found;
        for (const auto& point : result["points"]) {
            found.emplace_back(point["nominal_g"].get<double>(), point["passed"].get<bool>());
        }
        return found;
    }
};

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(CliVerify, ALearntBoxPassesTheDefaultPlan) {
    const auto csv = dir_.path() / "points.csv";
    const Run run = verify({"--json", "--csv", csv.string()});
    ASSERT_EQ(run.finished.status, 0) << run.finished.err << run.finished.out;

    // Up from zero to Max, back down, then three loadings at half of Max with
    // the platform emptied before each.
    const std::vector<std::string> expected{
        "take everything off the platform", "put 7500 g on the platform",
        "put 15000 g on the platform",      "put 22500 g on the platform",
        "put 30000 g on the platform",      "put 22500 g on the platform",
        "put 15000 g on the platform",      "put 7500 g on the platform",
        "take everything off the platform", "take everything off the platform",
        "put 15000 g on the platform",      "take everything off the platform",
        "put 15000 g on the platform",      "take everything off the platform",
        "put 15000 g on the platform"};
    EXPECT_EQ(run.prompts, expected) << run.finished.err;

    const auto& result = run.json;
    ASSERT_TRUE(result.is_object()) << run.finished.out;
    EXPECT_EQ(result["command"], "verify");
    EXPECT_EQ(result["ok"], true);
    // The box as the report names it, read before the run.
    const auto box = state()["nonvolatile"];
    EXPECT_EQ(result["box"]["hardware_id"], box["hardware_id"]);
    EXPECT_NE(result["box"]["version"].get<std::string>().find(box["firmware_version"]),
              std::string::npos);
    EXPECT_EQ(result["box"]["seal_record"], "actual seal: 0 changes, last 2024-01-01");
    EXPECT_EQ(result["box"]["capacity"], "30Kg"); // as the window labels it
    EXPECT_EQ(result["box"]["gravity"], "9.789129 m/s2");
    EXPECT_EQ(result["box"]["site"], "Xiamen (厦门)");
    EXPECT_EQ(result["verdict"], "passed");
    EXPECT_EQ(result["instrument"]["class"], "III");
    EXPECT_EQ(result["instrument"]["capacity_g"], 30000);
    EXPECT_EQ(result["instrument"]["ranges"][0]["e_g"], kE);
    EXPECT_EQ(result["plan"]["up_and_down"], true);
    EXPECT_EQ(result["plan"]["repeat_count"], 3);
    ASSERT_EQ(result["points"].size(), 12u) << result.dump();
    for (const auto& point : result["points"]) {
        const double nominal = point["nominal_g"].get<double>();
        EXPECT_TRUE(point["passed"].get<bool>()) << point.dump();
        EXPECT_NEAR(point["reading_g"].get<double>(), nominal, mpeOfDefaultBox(nominal));
        EXPECT_EQ(point["mpe_g"].get<double>(), mpeOfDefaultBox(nominal)) << point.dump();
    }
    EXPECT_EQ(result["repeatability"]["load_g"], 15000);
    EXPECT_EQ(result["repeatability"]["readings_g"].size(), 3u);
    EXPECT_EQ(result["repeatability"]["passed"], true);

    // The CSV: a header and one line per point.
    const std::string points = fileText(csv);
    EXPECT_EQ(std::count(points.begin(), points.end(), '\n'), 13) << points;
}

// The box learnt its span where it stands, but was told it was calibrated
// here and is used in Harbin: it weighs every load lighter by the ratio of
// the two gravities. Zero stays right.
TEST_F(CliVerify, ABoxCalibratedForTheWrongGravityFailsWhereItsErrorExceedsTheMpe) {
    const Finished calibrated =
        cli({"--factory", "calibrate", "--cal-city", "Xiamen", "--use-city", "Harbin"});
    ASSERT_EQ(calibrated.status, 0) << calibrated.err;

    const Run run = verify(
        {"--json", "--up-only", "--repeat-count", "0", "--points", "0,2500,7500,15000,30000"});
    EXPECT_EQ(run.finished.status, 9) << run.finished.err;
    EXPECT_EQ(run.json["ok"], false);
    EXPECT_EQ(run.json["verdict"], "failed");
    EXPECT_EQ(run.json["exit_status"], 9);
    // The box reports the gravity of the city it was told it is used in.
    EXPECT_EQ(run.json["box"]["site"], "Harbin (哈尔滨)");

    constexpr int harbin = 5;
    const double ratio = static_cast<double>(wire::factoryGravityMicro()) /
                         static_cast<double>(*wire::cityGravityMicro(harbin));
    const auto found = verdicts(run.json);
    ASSERT_EQ(found.size(), 5u) << run.json.dump();
    for (const auto& [load, passed] : found) {
        SCOPED_TRACE(load);
        // The shown reading is rounded to e; within that, the error is the
        // gravities' (the cell's own faults are tenths of a gram here).
        const double error = load * (ratio - 1);
        const double margin = kE / 2 + 0.5;
        if (std::abs(error) < mpeOfDefaultBox(load) - margin) {
            EXPECT_TRUE(passed);
        } else if (std::abs(error) > mpeOfDefaultBox(load) + margin) {
            EXPECT_FALSE(passed);
        }
    }
    EXPECT_TRUE(found.front().second) << "zero is not moved by gravity";
    EXPECT_FALSE(found.back().second);
}

// A shock moved the cell's zero after the box zeroed at power-on: 4 g on an
// empty platform, shown as one e, is beyond the 2.5 g allowed at zero and
// well inside the 7.5 g allowed at 15 kg.
TEST_F(CliVerify, ADriftedZeroFailsAtZero) {
    ASSERT_EQ(sim_.command("shock 40").rfind("ok", 0), 0u);
    const Run run = verify({"--json", "--up-only", "--repeat-count", "0", "--points", "0,15000"});
    EXPECT_EQ(run.finished.status, 9) << run.finished.err;
    const auto found = verdicts(run.json);
    ASSERT_EQ(found.size(), 2u) << run.json.dump();
    EXPECT_FALSE(found[0].second) << run.json.dump();
    EXPECT_EQ(run.json["points"][0]["reading_g"], kE);
    EXPECT_TRUE(found[1].second) << run.json.dump();
    EXPECT_EQ(run.json["verdict"], "failed");
}

// Half the asked load goes on first: kq3-cli names what the box reads, asks
// for the step again and takes the point only with the right load on.
TEST_F(CliVerify, AWrongWeightIsNamedAndTheStepAskedAgain) {
    bool corrected = false;
    const Run run =
        verify({"--up-only", "--repeat-count", "0", "--points", "0,15000"}, [&](Technician& t) {
            t.loadFor = [&](double grams) { return grams == 15000 && !corrected ? 7500 : grams; };
            t.pullPlugAfter = [&](const std::string& line) {
                corrected = corrected || line.starts_with("the box reads 7500 g");
                return false;
            };
        });
    EXPECT_EQ(run.finished.status, 0) << run.finished.err;
    EXPECT_TRUE(corrected) << run.finished.err;
    const std::vector<std::string> expected{"take everything off the platform",
                                            "put 15000 g on the platform",
                                            "put 15000 g on the platform"};
    EXPECT_EQ(run.prompts, expected) << run.finished.err;
    // The text results: the table has the right load's reading.
    EXPECT_NE(run.finished.out.find("verdict: passed"), std::string::npos) << run.finished.out;
    EXPECT_EQ(run.finished.out.find("7500"), std::string::npos) << run.finished.out;
    EXPECT_NE(run.finished.out.find("15000"), std::string::npos) << run.finished.out;
}

// Between a prompt and the technician's hands the last step's load stays on,
// stable, for a while: that is no wrong weight.
TEST_F(CliVerify, TheLastStepsLoadIsNoWrongWeightUntilThePlatformMoves) {
    const Run run = verify({"--up-only", "--repeat-count", "0", "--points", "0,7500,15000"},
                           [](Technician& t) { t.lingerMs = 2000; });
    EXPECT_EQ(run.finished.status, 0) << run.finished.err;
    EXPECT_FALSE(run.finished.err.find("not the test load") != std::string::npos)
        << run.finished.err;
    EXPECT_EQ(run.prompts.size(), 3u) << run.finished.err;
}

// The box goes away after the first point: the run ends with the lost-link
// status, and the point taken is printed and written all the same.
TEST_F(CliVerify, ALostLinkEndsTheRunAndKeepsThePointsSoFar) {
    const auto csv = dir_.path() / "points.csv";
    const Run run = verify({"--json", "--csv", csv.string(), "--up-only", "--repeat-count", "0",
                            "--points", "0,7500,15000"},
                           [](Technician& t) {
                               t.pullPlugAfter = [](const std::string& line) {
                                   return line.starts_with("0 g up: reads");
                               };
                           });
    EXPECT_EQ(run.finished.status, 3) << run.finished.err;
    EXPECT_EQ(run.json["ok"], false) << run.finished.out;
    EXPECT_EQ(run.json["exit_status"], 3);
    EXPECT_EQ(run.json["verdict"], "incomplete");
    EXPECT_NE(run.json["error"].get<std::string>().find("link"), std::string::npos);
    ASSERT_EQ(run.json["points"].size(), 1u) << run.finished.out;
    EXPECT_EQ(run.json["points"][0]["nominal_g"], 0);
    const std::string points = fileText(csv);
    EXPECT_EQ(std::count(points.begin(), points.end(), '\n'), 2) << points;
}

// The report a verifier signs is written after the run, a failed one too.
// The PDF as pdftotext reads it.
std::string pdfText(const std::filesystem::path& pdf) {
    const auto text = pdf.parent_path() / (pdf.filename().string() + ".txt");
    const std::string command = "pdftotext -layout '" + pdf.string() + "' '" + text.string() + "'";
    if (std::system(command.c_str()) != 0) {
        return {};
    }
    return fileText(text);
}

// The report speaks the language the tool beside kq3-cli speaks: Chinese by
// default, English with the English language file as KQ3.LNG beside it.
TEST_F(CliVerify, TheReportIsWrittenAfterTheRunInTheToolsLanguage) {
    ASSERT_EQ(sim_.command("shock 40").rfind("ok", 0), 0u);
    const std::vector<std::string> plan{"--up-only", "--repeat-count", "0", "--points", "0,15000"};

    auto args = plan;
    const auto chinese = dir_.path() / "report.pdf";
    args.insert(args.end(), {"--report", chinese.string()});
    const Run run = verify(args);
    EXPECT_EQ(run.finished.status, 9) << run.finished.err;
    EXPECT_TRUE(fileText(chinese).starts_with("%PDF"));
    const std::string text = pdfText(chinese);
    EXPECT_NE(text.find("非自动衡器检定报告"), std::string::npos) << text;
    EXPECT_NE(text.find("检定不合格"), std::string::npos) << text;
    EXPECT_NE(text.find("OPBOX-HW21"), std::string::npos) << text;

    // A copy of kq3-cli in a folder of its own, with its settings and the
    // English file beside it.
    const auto folder = dir_.path() / "english";
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(KQ3_CLI_PATH, folder / "kq3-cli");
    std::filesystem::copy_file(ENGLISH_LANGUAGE_FILE, folder / "KQ3.LNG");
    std::filesystem::copy_file(std::filesystem::path(KQ3_CLI_PATH).parent_path() / "KQ3.ini",
                               folder / "KQ3.ini");
    args = plan;
    const auto english = dir_.path() / "report-en.pdf";
    args.insert(args.end(), {"--report", english.string()});
    const Run inEnglish = verify(
        args, [](Technician&) {}, folder / "kq3-cli");
    EXPECT_EQ(inEnglish.finished.status, 9) << inEnglish.finished.err;
    const std::string englishText = pdfText(english);
    // ("fi" comes back as a ligature, and the title may wrap)
    EXPECT_NE(englishText.find("report of a non-automatic weighing"), std::string::npos)
        << englishText;
    EXPECT_EQ(englishText.find("非自动衡器检定报告"), std::string::npos) << englishText;
}

// A box weighing in pounds shows 0.02 lb (9.07 g) where e is 5 g: no reading
// could be judged to half an e, so the run is refused before it begins.
TEST_F(CliVerify, ABoxWeighingInAUnitCoarserThanEIsRefused) {
    const Finished set = cli({"unit", "lb"});
    ASSERT_EQ(set.status, 0) << set.err;
    const Finished refused = cli({"verify"});
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find("weighs in lb, whose interval of 9.07 g is coarser than e = 5 g"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.err.find("on the platform"), std::string::npos) << refused.err;
}

// Plans that cannot run are refused before anything is asked of the person
// at the platform.
TEST_F(CliVerify, APlanThatCannotRunIsRefusedBeforeTheFirstPrompt) {
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--points", "0,abc"}, "--points"}, {{"--points", "0,40000"}, "Max 30000 g"},
        {{"--points", "15000,0"}, ""},       {{"--class", "V", "--e", "5"}, "--class"},
        {{"--class", "III"}, "--e"},         {{"--class", "III", "--e", "0"}, "--e"},
        {{"--repeat-count", "1"}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"verify"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(args.back());
        const Finished refused = cli(args);
        EXPECT_EQ(refused.status, 2) << refused.err;
        EXPECT_NE(refused.err.find(c.says), std::string::npos) << refused.err;
        EXPECT_EQ(refused.err.find("on the platform"), std::string::npos) << refused.err;
    }
}

} // namespace
} // namespace kq3::testing
