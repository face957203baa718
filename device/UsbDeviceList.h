// The USB devices the library finds, as the entries of the USB device list.
#pragma once

#include <QString>
#include <QStringList>

namespace kq3 {

// Splits the library's device text into entries. Blanks (space and every
// control character, line feed included) separate entries and are skipped; an
// entry that starts with a double quote runs to its closing quote, loses both
// quotes and reads two quotes in a row as one. An entry after a closing quote
// starts right there, blank or not.
QStringList splitUsbDeviceList(const QString& text);

// Asks the library for its device text (__EnumUsbDeviceStr, whose text pointer
// is null before the call) and copies it; a pointer left null gives empty text.
QString readUsbDeviceList();

} // namespace kq3
