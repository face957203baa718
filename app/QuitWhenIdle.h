// For start-up measurements: with KQ3_QUIT_WHEN_IDLE=1 in its environment the
// program ends as soon as its shown window has been painted and nothing else
// is waiting, so a benchmark can time whole runs. Nothing a user sees changes.
#pragma once

class QWidget;

namespace kq3 {

inline constexpr char kQuitWhenIdleVariable[] = "KQ3_QUIT_WHEN_IDLE";

// Call with the main window before the event loop runs.
void quitWhenIdleIfAsked(QWidget* window);

} // namespace kq3
