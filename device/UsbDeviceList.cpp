/*
 * Splits the library's USB device text into entries, and reads that text from the library.
 */
#include "device/UsbDeviceList.h"

#include "text/Blanks.h"
#include "text/Gbk.h"
#include "wegrix/include/wegrix.h"

namespace kq3 {

QStringList splitUsbDeviceList(const QString& text) {
    QStringList entries;
    qsizetype at = 0;
    const qsizetype end = text.size();
    while (true) {
        while (at < end && isBlank(text[at])) {
            ++at;
        }
        if (at == end) {
            return entries;
        }
        QString entry;
        // Quoted entry: an unclosed quote takes the rest of the text. For example, "a""b" c gives
        // a"b, then c.
        if (text[at] == u'"') {
            ++at;
            while (at < end) {
                if (text[at] == u'"') {
                    if (at + 1 < end && text[at + 1] == u'"') {
                        entry.append(u'"');
                        at += 2;
                        continue;
                    }
                    ++at; // the closing quote
                    break;
                }
                entry.append(text[at++]);
            }
        } else {
            const qsizetype start = at;
            while (at < end && !isBlank(text[at])) {
                ++at;
            }
            // An unquoted entry ends at the first blank, so a quote inside it is kept as an
            // ordinary character.
            entry = text.sliced(start, at - start);
        }
        entries.append(entry);
    }
}

QString readUsbDeviceList() {
    char* list = nullptr;
    __EnumUsbDeviceStr(&list);
    return fromGbk(list);
}

} // namespace kq3
