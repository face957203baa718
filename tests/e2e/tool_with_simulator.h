// What every end-to-end test stands on: the real window and the real library
// against a real simulator process published as COM1, in a fresh folder with
// the shipped settings file. Tests of physics (learning, calibration, zero and
// tare) run the simulator on its manual clock and move it; tests of the live
// stream and its pacing run it on the wall clock.
#pragma once

#include "app/Unit1.h"
#include "tests/support/sim_process.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace kq3::testing {

// Runs the window's events until `done` holds or `limit` passes.
bool eventually(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(15));

enum class SimClock { Wall, Manual };

class ToolWithSimulator : public ::testing::Test {
protected:
    explicit ToolWithSimulator(SimClock clock = SimClock::Wall);
    ~ToolWithSimulator() override;

    template <class Widget> Widget* child(const char* name) const {
        return form->findChild<Widget*>(QString::fromLatin1(name));
    }
    // The last line of the log memo mmo1.
    QString lastLine() const;

    QTemporaryDir dir;
    std::unique_ptr<opbox::testing::SimProcess> sim;
    std::unique_ptr<TForm1> form;
};

} // namespace kq3::testing
