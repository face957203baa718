#include "weighing/TrendPlotModule.h"

#include "rules/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

namespace kq3 {

QString trendPlotFolder() {
    const QByteArray executable = QFile::encodeName(QCoreApplication::applicationFilePath());
    const std::filesystem::path folder =
        moduleFolder(executable.toStdString(), KQ3_TREND_PLOT_FILE);
    return QFile::decodeName(QByteArray::fromStdString(folder.string()));
}

std::variant<TrendPlot*, TrendPlotFailure> makeTrendPlot(const QString& folder, QWidget* parent) {
    // Destroying the QLibrary leaves the module loaded: only unload() would
    // unload it, and nothing calls that.
    const QString path = QDir(folder).filePath(QStringLiteral(KQ3_TREND_PLOT_FILE));
    // For a missing file QLibrary reports its last guess at a name, not the file.
    if (!QFileInfo::exists(path))
        return TrendPlotFailure{QStringLiteral("%1 does not exist").arg(path)};
    QLibrary module(path);
    if (!module.load())
        return TrendPlotFailure{module.errorString()};
    // QLibrary gives no reason of its own for a missing symbol.
    const auto make = reinterpret_cast<MakeTrendPlot>(module.resolve(kMakeTrendPlotSymbol));
    if (!make)
        return TrendPlotFailure{QStringLiteral("%1 has no function %2")
                                    .arg(module.fileName(), QLatin1String(kMakeTrendPlotSymbol))};
    return make(parent);
}

} // namespace kq3
