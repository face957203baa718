// The tool's texts outside the program (language file, device library) are
// GBK bytes; inside they are QString.
//
// The conversion is the toolkit's. A toolkit built without a GBK codec would
// turn every text into empty text; then the conversions keep only the ASCII
// characters (a double-byte character is dropped whole, both its bytes), so
// passwords, numbers and weights still pass, and the start-up says what is
// missing.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace kq3 {

inline constexpr char kGbkCodecName[] = "GBK";

// What the user must know when the toolkit has no codec of that name (the
// tool asks about kGbkCodecName); nullopt when it has one.
std::optional<QString> missingCodecWarning(const char* codecName);
bool gbkCodecAvailable();

QString fromGbk(QByteArrayView bytes);
// A null pointer gives empty text.
QString fromGbk(const char* text);
QByteArray toGbk(const QString& text);

// The conversions as a toolkit with or without the GBK codec makes them; the
// functions above use the one this toolkit allows.
enum class GbkConversion { Codec, AsciiOnly };
QString fromGbk(QByteArrayView bytes, GbkConversion conversion);
QByteArray toGbk(const QString& text, GbkConversion conversion);

// The longest prefix of `bytes` that holds at most `maxBytes` bytes and does not
// end in the first half of a double-byte character.
QByteArrayView gbkPrefix(QByteArrayView bytes, qsizetype maxBytes);

} // namespace kq3
