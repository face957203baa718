// The tool's texts outside the program (language file, device library) are
// GBK bytes; inside they are QString.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kq3 {

QString fromGbk(QByteArrayView bytes);
// A null pointer gives empty text.
QString fromGbk(const char* text);
QByteArray toGbk(const QString& text);

// The longest prefix of `bytes` that holds at most `maxBytes` bytes and does not
// end in the first half of a double-byte character.
QByteArrayView gbkPrefix(QByteArrayView bytes, qsizetype maxBytes);

} // namespace kq3
