// opbox-sim: the OP box simulator process.
#include "opbox/app/sim_options.h"
#include "opbox/app/simulator.h"

// Ends with the parser's exit code when it gives one (help shown or usage error); otherwise runs
// the simulator and returns its exit code.
int main(int argc, char** argv) {
    auto parsed = opbox::parseSimOptions(argc, argv);
    if (auto* code = std::get_if<int>(&parsed))
        return *code;
    return opbox::runSimulator(std::get<opbox::SimOptions>(parsed));
}
