/*
 * Puts a lead-seal record into words: its kind, whether its parameters changed, and a zero-padded
 * date.
 */
#include "calibration/SealRecordText.h"

using namespace Qt::StringLiterals;

namespace kq3 {

QString describeSealRecord(const WgSealRecord& record) {
    // Any seal value other than the two named constants gets the plain word.
    const QString seal = record.seal == WG_SEAL_CERTIFICATION ? u"认证铅封"_s
                         : record.seal == WG_SEAL_ACTUAL      ? u"真实铅封"_s
                                                              : u"铅封"_s;
    // Padded with zeros to four, two and two digits: year 7, month 3, day 5 reads 0007-03-05.
    const QString date = u"%1-%2-%3"_s.arg(record.year, 4, 10, QChar(u'0'))
                             .arg(record.month, 2, 10, QChar(u'0'))
                             .arg(record.day, 2, 10, QChar(u'0'));
    if (record.changeCount == 0)
        return u"%1：计量参数未曾变更，记录日期 %2"_s.arg(seal, date);
    return u"%1：计量参数已变更 %2 次，最后一次变更于 %3"_s.arg(seal)
        .arg(record.changeCount)
        .arg(date);
}

} // namespace kq3
