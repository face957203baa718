// The rules of docs/wire-protocol.md that the conformance tool checks, and
// the verdict on each after a run.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace conformance {

enum class Level { Must, Should };

struct Rule {
    std::string_view id;
    std::string_view section; // the document's section the rule stands in
    Level level;
    std::string_view text;
    bool destructive = false; // checked only when the box may be changed
};

// Every rule, in the document's order.
const std::vector<Rule>& ruleCatalogue();
const Rule* findRule(std::string_view id);

enum class State { Pass, Fail, NotRun };

struct Verdict {
    const Rule* rule = nullptr;
    State state = State::NotRun;
    int checks = 0;
    int failures = 0;
    std::vector<std::string> evidence; // the first failures' bytes, or one passing example
    std::string whyNotRun;
};

class Verdicts {
public:
    Verdicts();
    // One observation of a rule: holds or not, with the bytes seen.
    void check(std::string_view id, bool holds, const std::string& evidence);
    void notRun(std::string_view id, const std::string& why);
    const Verdict& of(std::string_view id) const;
    std::vector<const Verdict*> inOrder() const;
    // No MUST failed, and every MUST was checked (those that change the box
    // only when `destructiveRan`).
    bool mustsHold(bool destructiveRan) const;

private:
    std::map<std::string, Verdict, std::less<>> verdicts_;
};

} // namespace conformance
