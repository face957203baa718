// The seven text tables: every user-visible text that the window design does
// not fix. Rows are fixed in number and order; only the language loader may
// replace their texts (never a code), everyone else reads them by row.
#pragma once

#include "text/Messages.h"

#include <QString>

#include <array>
#include <cstdint>

namespace kq3 {

inline constexpr int kMessageRows = 87;
static_assert(messageRow(Message::GravityLabel) + 1 == kMessageRows,
              "every row of the message table has a name");
inline constexpr int kWeighingUnitRows = 16;
inline constexpr int kMainUnitRows = 8;
inline constexpr int kPrecisionClassRows = 10;
inline constexpr int kProtocolTitleRows = 3;
inline constexpr int kErrorTextRows = 12;
inline constexpr int kCityRows = 121;

// A row of the two record tables: a code the language file never changes and
// its text.
struct CodedText {
    std::int32_t code = 0;
    QString text;
};

class TextTables {
public:
    TextTables(); // every table holds its default rows

    const std::array<QString, kMessageRows>& messages() const { return messages_; }
    const QString& message(Message message) const {
        return messages_.at(static_cast<std::size_t>(messageRow(message)));
    }
    const std::array<QString, kWeighingUnitRows>& weighingUnits() const { return weighingUnits_; }
    const std::array<QString, kMainUnitRows>& mainUnits() const { return mainUnits_; }
    const std::array<QString, kPrecisionClassRows>& precisionClasses() const {
        return precisionClasses_;
    }
    const std::array<QString, kProtocolTitleRows>& protocolTitles() const {
        return protocolTitles_;
    }
    const std::array<CodedText, kErrorTextRows>& errorTexts() const { return errorTexts_; }
    // Rows 0..77 are Chinese cities with code = row; rows 78..120 are cities
    // abroad with code = row + 50.
    const std::array<CodedText, kCityRows>& cities() const { return cities_; }

private:
    friend class LanguageLoader;

    std::array<QString, kMessageRows> messages_;
    std::array<QString, kWeighingUnitRows> weighingUnits_;
    std::array<QString, kMainUnitRows> mainUnits_;
    std::array<QString, kPrecisionClassRows> precisionClasses_;
    std::array<QString, kProtocolTitleRows> protocolTitles_;
    std::array<CodedText, kErrorTextRows> errorTexts_;
    std::array<CodedText, kCityRows> cities_;
};

} // namespace kq3
