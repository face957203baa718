// libFuzzer target: any bytes as a language file. Every value read back must
// respect the reader's byte limit.
#include "text/Gbk.h"
#include "text/IniFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto ini = kq3::IniFile::fromBytes(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    for (const QString& section : {QStringLiteral("Form1"), QStringLiteral("MessageList Titles"),
                                   QStringLiteral("OpBoxCountryCode")}) {
        for (const QString& key : ini.keys(section)) {
            const auto value = ini.value(section, key);
            if (!value || kq3::toGbk(*value).size() > kq3::IniFile::kMaxValueBytes)
                std::abort();
        }
    }
    return 0;
}
