#include "text/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace kq3 {

QString fromGbk(QByteArrayView bytes) {
    QStringDecoder decoder("GBK");
    return decoder.decode(bytes);
}

QString fromGbk(const char* text) {
    if (text == nullptr) {
        return {};
    }
    return fromGbk(QByteArrayView(text, qstrlen(text)));
}

QByteArray toGbk(const QString& text) {
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

QByteArrayView gbkPrefix(QByteArrayView bytes, qsizetype maxBytes) {
    if (bytes.size() <= maxBytes) {
        return bytes;
    }
    // Lead bytes 0x81..0xFE start a two-byte character; everything else is one byte.
    qsizetype end = 0;
    while (end < maxBytes) {
        const auto byte = static_cast<unsigned char>(bytes[end]);
        const qsizetype width = (byte >= 0x81 && byte <= 0xFE) ? 2 : 1;
        if (end + width > maxBytes) {
            break;
        }
        end += width;
    }
    return bytes.first(end);
}

} // namespace kq3
