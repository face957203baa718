/*
 * Converts between GBK bytes and QString. When the toolkit has a valid GBK decoder and encoder it
 * uses them; otherwise it falls back to keeping ASCII only. The availability check runs once and
 * is cached, and the overloads without a GbkConversion argument choose the conversion from it.
 * gbkPrefix shortens a byte string to a byte limit without cutting a two-byte character in half.
 */
#include "text/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace kq3 {

std::optional<QString> missingCodecWarning(const char* codecName) {
    // Both directions must work; a codec usable only for reading or only for writing counts as
    // missing.
    if (QStringDecoder(codecName).isValid() && QStringEncoder(codecName).isValid()) {
        return std::nullopt;
    }
    return QStringLiteral(
               "This copy of the Qt toolkit cannot convert %1 text.\n"
               "The language file is therefore not applied (the built-in texts are shown) "
               "unless it is saved as UTF-8 with a byte-order mark, and texts from the OP box "
               "show only their ASCII characters.")
        .arg(QString::fromLatin1(codecName));
}

bool gbkCodecAvailable() {
    // A function-local static: the codec lookup happens on the first call only, and later calls
    // return the cached answer.
    static const bool available = !missingCodecWarning(kGbkCodecName).has_value();
    return available;
}

namespace {

GbkConversion toolkitConversion() {
    return gbkCodecAvailable() ? GbkConversion::Codec : GbkConversion::AsciiOnly;
}

bool isLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

} // namespace

QString fromGbk(QByteArrayView bytes, GbkConversion conversion) {
    if (conversion == GbkConversion::Codec) {
        QStringDecoder decoder(kGbkCodecName);
        return decoder.decode(bytes);
    }
    // A trail byte may lie in the ASCII range (0x40..0x7E): it goes with its lead byte.
    QString ascii;
    // Example: bytes 0x41, 0xB0, 0x41, 0x42 give "AB", because the lead byte 0xB0 takes the
    // following 0x41 with it. A byte of 0x80 or 0xFF is dropped alone. A lead byte in the last
    // position pushes i past the end, which ends the loop.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            ascii.append(QChar(byte));
        } else if (isLeadByte(byte)) {
            ++i;
        }
    }
    return ascii;
}

QByteArray toGbk(const QString& text, GbkConversion conversion) {
    if (conversion == GbkConversion::Codec) {
        QStringEncoder encoder(kGbkCodecName);
        return encoder.encode(text);
    }
    QByteArray ascii;
    for (const QChar c : text) {
        // Every non-ASCII character is dropped, so the result may be shorter than the text.
        if (c.unicode() < 0x80) {
            ascii.append(static_cast<char>(c.unicode()));
        }
    }
    return ascii;
}

QString fromGbk(QByteArrayView bytes) {
    return fromGbk(bytes, toolkitConversion());
}

QString fromGbk(const char* text) {
    if (text == nullptr) {
        return {};
    }
    return fromGbk(QByteArrayView(text, qstrlen(text)));
}

QByteArray toGbk(const QString& text) {
    return toGbk(text, toolkitConversion());
}

QByteArrayView gbkPrefix(QByteArrayView bytes, qsizetype maxBytes) {
    if (bytes.size() <= maxBytes) {
        return bytes;
    }
    // Lead bytes 0x81..0xFE start a two-byte character; everything else is one byte.
    qsizetype end = 0;
    // Example: 'A', a lead byte, its trail byte, 'B' with maxBytes 2. 'A' moves end to 1; the
    // two-byte character would reach 3, which is over 2, so the loop stops and the prefix is "A".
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
