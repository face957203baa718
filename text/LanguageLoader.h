// The language file: an INI file in GBK (or UTF-8 with a byte-order mark)
// beside the executable that replaces window captions, control captions and
// hints, radio-group items, the items of the country-code list and the rows of
// the text tables. Read once at start-up; a missing or unreadable file (also
// one that is no regular file or larger than IniFile::kMaxFileBytes) leaves
// every default in place.
#pragma once

#include "text/IniFile.h"

#include <QString>

#include <span>
#include <vector>

class QAction;
class QComboBox;
class QWidget;

namespace kq3 {

class TextTables;

inline constexpr char kVersionSuffix[] = "V1.020";

// The executable's path with its extension replaced by ".LNG".
QString languageFilePath(const QString& executablePath);

// A window and the section of the language file that describes it.
struct LanguageWindow {
    QWidget* window = nullptr;
    QString section;
};

class LanguageLoader {
public:
    explicit LanguageLoader(IniFile file);
    static LanguageLoader fromFile(const QString& path);

    // Everything, in this order: each window, the country-code list (when
    // there is one yet), the tables.
    void load(const std::vector<LanguageWindow>& windows, QComboBox* countryCodes,
              TextTables& tables) const;

    // Caption with the version suffix, then per owned component: a control's
    // caption and hint when its current text is not empty, a radio group's
    // items, an action's text (and its hint when the file has one).
    void applyToWindow(const LanguageWindow& window) const;
    // The same for the controls inside `root` only, from `section`: for a part
    // of a window that is made after the start-up.
    void applyToControls(QWidget* root, const QString& section) const;
    // Items "key=value" from the section "OpBoxCountryCode" in file order; the
    // typed text stays and no item is selected.
    void fillCountryCodes(QComboBox* list) const;
    void applyToTables(TextTables& tables) const;
    // A table of some window's own: row i from key "i" of `section`, where present.
    void applyToRows(const QString& section, std::span<QString> rows) const;

private:
    void applyToControl(QWidget* control, const QString& section) const;
    void applyToAction(QAction* action, const QString& section) const;

    IniFile file_;
};

} // namespace kq3
