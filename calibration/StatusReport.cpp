// The box's status and version reports: six lines of status and one of
// version in the log memo, and the gravity and capacity the gravity
// correction reads.
#include "app/Unit1.h"
#include "rules/CapacityTable.h"
#include "text/Gbk.h"
#include "ui_OtherSettingsPage.h"
#include "ui_Unit1.h"
#include "wegrix/include/wegrix.h"

using namespace Qt::StringLiterals;

using kq3::Message;

void TForm1::OnOpBoxInfoReport(std::int32_t softUnlocked, std::int32_t hardUnlocked,
                               std::int32_t mainUnit, std::int32_t scaleType,
                               std::int32_t precision, std::int32_t gravityMicro) {
    appendLine(
        texts_.message(softUnlocked == 1 ? Message::SoftUnlocked : Message::NotSoftUnlocked));
    appendLine(
        texts_.message(hardUnlocked == 1 ? Message::HardUnlocked : Message::NotHardUnlocked));

    // A value outside its table is shown as such, never looked up.
    const auto& units = texts_.mainUnits();
    const QString unit = mainUnit >= 0 && mainUnit < static_cast<int>(units.size())
                             ? units[static_cast<std::size_t>(mainUnit)]
                             : u"[unit %1]"_s.arg(mainUnit);
    appendLine(texts_.message(Message::MainUnitLabel) + unit);

    // An unknown scale type leaves no capacity, so the correction refuses to
    // compute with a stale one.
    readings_.statusReported(scaleType, gravityMicro);
    readings_.precisionReported(precision);
    const std::int32_t capacity = readings_.capacityGrams();
    appendLine(
        texts_.message(Message::ScaleTypeLabel) +
        (capacity != 0 ? kq3::capacityLabel(capacity) : u"[scale type %1]"_s.arg(scaleType)));
    appendLine(texts_.message(Message::PrecisionLabel) + QString::number(precision));
    appendLine(texts_.message(Message::GravityLabel) +
               QString::number(readings_.gravity(), 'f', 6));
}

void TForm1::OnVersionReport(const QString& versionText, std::int32_t date1, std::int32_t date2,
                             std::int32_t date3) {
    // The version's digits without a point: the first, a point, the next three
    // (counted in bytes of the box's text).
    const QByteArray digits = kq3::toGbk(versionText);
    const QByteArray shown = digits.left(1) + '.' + digits.mid(1, 3);
    const QString version = kq3::fromGbk(QByteArrayView(shown));
    const QString date = u"%1-%2-%3"_s.arg(date1).arg(date2).arg(date3);
    readings_.versionReported((version + u"  "_s + date).toStdString());
    appendLine(texts_.message(Message::VersionLabel) + version + u"  "_s +
               texts_.message(Message::DateLabel) + date);
}

void TForm1::BitBtn3Click() {
    // The six status lines arrive inside the call, before the result line.
    const bool ok = __GetOpBoxInfo(passwordBytes().constData());
    appendCaptionResult(otherSettingsPage().BitBtn3, ok);
}
