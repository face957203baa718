/*
 * Applies the texts of a language file to Qt windows, their controls and actions, a country-code
 * combo box and the text tables. load visits each window, then the combo box, then the tables.
 * Every lookup passes the current text as its default, so a key the file lacks leaves that text as
 * it is. Control keys are "<objectName>.Caption" and "<objectName>.Hint" inside the window's
 * section, and table rows are keyed by their row number as text. The loader only reads the IniFile
 * it holds by value, so one loader can be applied again, for example to controls made later.
 */
#include "text/LanguageLoader.h"

#include "text/ControlTexts.h"
#include "text/LanguageRows.h"
#include "text/TextTables.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QVariant>
#include <QWidget>

#include <array>

namespace kq3 {
namespace {

// The tables' sections are spelled as the language files have always spelled them.
const QString kMessageSection = QStringLiteral("MessageList Titles");
const QString kWeighingUnitSection = QStringLiteral("WeithUnit Titles");
const QString kMainUnitSection = QStringLiteral("MainUnit Titles");
const QString kPrecisionClassSection = QStringLiteral("QuantifierList Titles");
const QString kProtocolTitleSection = QStringLiteral("Protocol Titiles");
const QString kErrorTextSection = QStringLiteral("ErrInfo Titles");
const QString kCitySection = QStringLiteral("CityInfo Titles");
const QString kCountryCodeSection = QStringLiteral("OpBoxCountryCode");

// Row i reads key "i" ("0", "1", ...), and the row's current text is the default. A file listing
// only keys "0" and "5" therefore changes rows 0 and 5 and leaves the rest alone.
template <std::size_t N>
void readRows(const IniFile& file, const QString& section, std::array<QString, N>& rows) {
    for (std::size_t row = 0; row < N; ++row) {
        rows[row] = file.value(section, QString::number(row), rows[row]);
    }
}

// Same as above for coded rows: only the text is replaced, and the code is never read from the
// file.
template <std::size_t N>
void readRows(const IniFile& file, const QString& section, std::array<CodedText, N>& rows) {
    for (std::size_t row = 0; row < N; ++row) {
        rows[row].text = file.value(section, QString::number(row), rows[row].text);
    }
}

} // namespace

// QFileInfo::suffix is the part after the last dot of the file name, and chopping its length plus
// one also drops the dot. For example "/opt/kq3/kq3.exe" gives "/opt/kq3/kq3.LNG", and
// "/opt/kq3/kq3" with no suffix gives "/opt/kq3/kq3.LNG".
QString languageFilePath(const QString& executablePath) {
    const QFileInfo executable(executablePath);
    const QString suffix = executable.suffix();
    const QString base =
        suffix.isEmpty() ? executablePath : executablePath.chopped(suffix.size() + 1);
    return base + QStringLiteral(".LNG");
}

LanguageLoader::LanguageLoader(IniFile file) : file_(std::move(file)) {}

// readLanguageFile gives an empty IniFile when the file cannot be used, so the loader still works
// and every lookup falls back to its default.
LanguageLoader LanguageLoader::fromFile(const QString& path) {
    return LanguageLoader(readLanguageFile(path));
}

// A null combo box is skipped, so callers can load before that list exists and fill it later with
// fillCountryCodes.
void LanguageLoader::load(const std::vector<LanguageWindow>& windows, QComboBox* countryCodes,
                          TextTables& tables) const {
    for (const LanguageWindow& window : windows) {
        applyToWindow(window);
    }
    if (countryCodes != nullptr) {
        fillCountryCodes(countryCodes);
    }
    applyToTables(tables);
}

// target.window is dereferenced without a check and must not be null. A window with an empty title
// stays untitled and gets no version suffix; otherwise the "Caption" key or the present title is
// followed by a space and kVersionSuffix.
void LanguageLoader::applyToWindow(const LanguageWindow& target) const {
    QWidget* window = target.window;
    if (!window->windowTitle().isEmpty()) {
        const QString caption =
            file_.value(target.section, QStringLiteral("Caption"), window->windowTitle());
        window->setWindowTitle(caption + QLatin1Char(' ') + QLatin1String(kVersionSuffix));
    }
    applyToControls(window, target.section);
}

// Actions are tested first and skip the widget handling. Every other object that is not a QWidget
// is ignored.
void LanguageLoader::applyToControls(QWidget* root, const QString& section) const {
    for (QObject* component : ownedComponents(root)) {
        if (auto* action = qobject_cast<QAction*>(component)) {
            applyToAction(action, section);
            continue;
        }
        auto* control = qobject_cast<QWidget*>(component);
        if (control == nullptr) {
            continue; // layouts, dialogs kept as plain objects and the like
        }
        applyToControl(control, section);
        // A radio group shows its items through its "items" property.
        const QVariant items = control->property("items");
        // A control without an "items" property yields an invalid QVariant, so only string-list
        // properties are rewritten. Item i of control "Group1" reads key "Group1.Caption2" when i
        // is 2, and empty items stay empty.
        if (items.typeId() == QMetaType::QStringList) {
            QStringList texts = items.toStringList();
            for (qsizetype item = 0; item < texts.size(); ++item) {
                if (texts[item].isEmpty()) {
                    continue;
                }
                const QString key =
                    control->objectName() + QStringLiteral(".Caption") + QString::number(item);
                texts[item] = file_.value(section, key, texts[item]);
            }
            control->setProperty("items", texts);
        }
    }
}

void LanguageLoader::applyToControl(QWidget* control, const QString& section) const {
    // Qt shows a tool tip whenever one is set, so hints need no switch here.
    const QString text = controlText(control);
    if (text.isEmpty()) {
        return;
    }
    // A control whose text is empty returns early above, so its hint is never looked up either.
    const QString name = control->objectName();
    // A text the file leaves as it is is not set again: an entry field would
    // lay out its text anew for nothing.
    const QString caption = file_.value(section, name + QStringLiteral(".Caption"), text);
    if (caption != text) {
        setControlText(control, caption);
    }
    // The hint follows the same rule as the caption: it is written only when the file gives a
    // different text.
    const QString hint = controlHint(control);
    const QString newHint = file_.value(section, name + QStringLiteral(".Hint"), hint);
    if (newHint != hint) {
        setControlHint(control, newHint);
    }
}

void LanguageLoader::applyToAction(QAction* action, const QString& section) const {
    if (action->text().isEmpty()) {
        return;
    }
    const QString name = action->objectName();
    // Unlike a control, an action's text is set even when the file gives the same text.
    action->setText(file_.value(section, name + QStringLiteral(".Caption"), action->text()));
    // An action's hint defaults to its text: set it only when the file names one.
    if (const auto hint = file_.value(section, name + QStringLiteral(".Hint"))) {
        action->setToolTip(*hint);
    }
}

void LanguageLoader::fillCountryCodes(QComboBox* list) const {
    // clear() would drop what the user has typed, so that text is saved first and restored below.
    const QString typed = list->currentText();
    list->clear();
    for (const QString& key : file_.keys(kCountryCodeSection)) {
        list->addItem(key + QLatin1Char('=') + file_.value(kCountryCodeSection, key, QString()));
    }
    // An index of -1 selects no item, and setEditText then puts the saved text back into the edit
    // field.
    list->setCurrentIndex(-1);
    list->setEditText(typed);
}

void LanguageLoader::applyToTables(TextTables& tables) const {
    // TextTables declares LanguageLoader a friend, so it can write its private arrays. Each
    // array's fixed size sets which keys are read, for example keys "0" to "86" for the 87 message
    // rows.
    readRows(file_, kMessageSection, tables.messages_);
    readRows(file_, kWeighingUnitSection, tables.weighingUnits_);
    readRows(file_, kMainUnitSection, tables.mainUnits_);
    readRows(file_, kPrecisionClassSection, tables.precisionClasses_);
    readRows(file_, kProtocolTitleSection, tables.protocolTitles_);
    readRows(file_, kErrorTextSection, tables.errorTexts_);
    readRows(file_, kCitySection, tables.cities_);
}

// Works like the string overload of readRows, but for a span of any length that the caller owns.
void LanguageLoader::applyToRows(const QString& section, std::span<QString> rows) const {
    replaceRows(file_, section, rows);
}

} // namespace kq3
