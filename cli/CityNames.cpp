/*
 * Builds the city list once per process, pairing each city's code and text from the text tables
 * with its English title from the built-in language file, and resolves a typed name to the city's
 * own text.
 */
#include "cli/CityNames.h"

#include "text/IniFile.h"
#include "text/TextTables.h"

#include <QFile>

namespace kq3::cli {

namespace {

// lang/English.LNG, built into kq3-cli as a resource.
IniFile englishLanguageFile() {
    QFile file(QStringLiteral(":/lang/English.LNG"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return IniFile::fromBytes(file.readAll());
}

} // namespace

const std::vector<CityName>& cityNames() {
    static const std::vector<CityName> rows = [] {
        const TextTables tables;
        const IniFile english = englishLanguageFile();
        std::vector<CityName> made;
        int row = 0;
        for (const auto& city : tables.cities()) {
            // Only the low byte of the code is kept; the English title is looked up by the row's
            // position, 0, 1, 2 and on.
            made.push_back({static_cast<std::uint8_t>(city.code & 0xFF), city.text,
                            english.value(QStringLiteral("CityInfo Titles"), QString::number(row),
                                          QString())});
            ++row;
        }
        return made;
    }();
    return rows;
}

std::optional<QString> defaultCityName(const std::string& given) {
    const QString text = QString::fromStdString(given);
    // The city's own text is matched exactly first, so it wins over an English title that happens
    // to equal it.
    for (const auto& city : cityNames()) {
        if (city.name == text) {
            return city.name;
        }
    }
    for (const auto& city : cityNames()) {
        // Cities with no English title are skipped, so an empty input cannot match them here.
        if (!city.english.isEmpty() && city.english.compare(text, Qt::CaseInsensitive) == 0) {
            return city.name;
        }
    }
    return std::nullopt;
}

} // namespace kq3::cli
