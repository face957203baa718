/*
 * Converts a "description|patterns|…" filter with ";"-separated patterns into the "description (p1
 * p2);;…" form Qt's file dialogs take.
 */
#include "app/FileFilter.h"

#include <QStringList>

namespace kq3 {

QString toQtFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList qtFilters;
    // Parts are taken two at a time, so a trailing description without patterns is dropped.
    // Example: "programme file(*.hex;*.bin)|*.hex;*.bin" gives "programme file(*.hex;*.bin) (*.hex
    // *.bin)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        qtFilters.append(parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                         QLatin1Char(')'));
    }
    return qtFilters.join(QStringLiteral(";;"));
}

} // namespace kq3
