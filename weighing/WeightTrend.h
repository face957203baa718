// The weight trend of the live display: its window, fed every weight report,
// and the action that opens it from the context menu of either weight panel or
// with Ctrl+T anywhere on the main window. It is made with the main window, so
// the reports of the last minutes are there to see when it opens.
#pragma once

#include <QObject>
#include <QString>

#include <initializer_list>

class QAction;
class QWidget;

namespace kq3 {

class LanguageLoader;
class WeightTrendWindow;
struct WeightReport;

class WeightTrend : public QObject {
public:
    // The trend window above `mainWindow`, opened from `mainWindow` and `panels`.
    WeightTrend(QWidget* mainWindow, std::initializer_list<QWidget*> panels);

    QAction* action() const { return action_; }
    void addReport(const WeightReport& report, const QString& unitTitle);
    void applyLanguage(const LanguageLoader& loader);
    // Shows the window, restored and in front.
    void show();

private:
    WeightTrendWindow* window_; // owned by the main window
    QAction* action_;           // owned by the main window
};

} // namespace kq3
