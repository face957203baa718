// The choice of calibration site and usage site on the factory page: by city,
// by gravity value, or by latitude and altitude.
#include "app/Unit1.h"
#include "calibration/SiteControls.h"
#include "ui_FactoryPage.h"
#include "ui_Unit1.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>

#include <initializer_list>

namespace {

// The three choices of a site sit on separate panels, so the GUI does not make
// them exclusive: the click that checks one unchecks the other two. A click
// on the checked choice leaves it checked, as a radio button does.
void chooseExclusively(QRadioButton* chosen, QRadioButton* other, QRadioButton* another) {
    if (!chosen->isChecked()) {
        chosen->setChecked(true);
    }
    other->setChecked(false);
    another->setChecked(false);
}

void setBoxColour(std::initializer_list<QLineEdit*> boxes, QPalette::ColorRole systemColour) {
    const QColor colour = QApplication::palette().color(systemColour);
    for (QLineEdit* box : boxes) {
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, colour);
        box->setPalette(palette);
    }
}

void enableAll(std::initializer_list<QWidget*> controls, bool enabled) {
    for (QWidget* control : controls) {
        control->setEnabled(enabled);
    }
}

QString selectedItemText(const QComboBox* list) {
    return list->itemText(list->currentIndex());
}

} // namespace

namespace kq3 {

SiteEntry calibrationSiteEntry(const Ui::FactoryPage& ui) {
    return {ui.jzsd->isChecked(),
            ui.jzsdvalue->text(),
            ui.jzhbwd->isChecked(),
            ui.jzwdvalue->text(),
            ui.jzhbvalue->text(),
            ui.jzCity->isChecked(),
            selectedItemText(ui.jzCityValue)};
}

SiteEntry usageSiteEntry(const Ui::FactoryPage& ui) {
    return {ui.rbsydl->isChecked(),
            ui.syzlvalue->text(),
            ui.sywdhb->isChecked(),
            ui.sywdvalue->text(),
            ui.syhbvalue->text(),
            ui.syCity->isChecked(),
            selectedItemText(ui.syCityValue)};
}

} // namespace kq3

void TForm1::rg1Click() {
    constexpr int kSameCity = 0;
    constexpr int kDifferentCities = 1;
    switch (factoryPage().rg1->itemIndex()) {
    case kSameCity:
        // The usage site is greyed, not cleared: its choice is still sent.
        enableAll({factoryPage().syCity, factoryPage().syCityValue, factoryPage().rbsydl,
                   factoryPage().syzlvalue, factoryPage().sywdhb, factoryPage().sywdvalue,
                   factoryPage().syhbvalue},
                  false);
        setBoxColour({factoryPage().sywdvalue, factoryPage().syhbvalue}, QPalette::Button);
        factoryPage().GroupBox1->setEnabled(false);
        break;
    case kDifferentCities:
        enableAll({factoryPage().syCity, factoryPage().syCityValue, factoryPage().rbsydl,
                   factoryPage().syzlvalue},
                  true);
        setBoxColour({factoryPage().jzwdvalue, factoryPage().jzhbvalue}, QPalette::Base);
        enableAll({factoryPage().sywdhb, factoryPage().sywdvalue, factoryPage().syhbvalue}, true);
        setBoxColour({factoryPage().sywdvalue, factoryPage().syhbvalue}, QPalette::Base);
        enableAll({factoryPage().grp1, factoryPage().GroupBox1}, true);
        break;
    default:
        break;
    }
}

void TForm1::jzCityClick() {
    chooseExclusively(factoryPage().jzCity, factoryPage().jzsd, factoryPage().jzhbwd);
}

void TForm1::jzsdClick() {
    chooseExclusively(factoryPage().jzsd, factoryPage().jzCity, factoryPage().jzhbwd);
}

void TForm1::jzhbwdClick() {
    chooseExclusively(factoryPage().jzhbwd, factoryPage().jzCity, factoryPage().jzsd);
}

void TForm1::syCityClick() {
    chooseExclusively(factoryPage().syCity, factoryPage().rbsydl, factoryPage().sywdhb);
}

void TForm1::rbsydlClick() {
    chooseExclusively(factoryPage().rbsydl, factoryPage().syCity, factoryPage().sywdhb);
}

void TForm1::sywdhbClick() {
    chooseExclusively(factoryPage().sywdhb, factoryPage().syCity, factoryPage().rbsydl);
}
