// The choice of calibration site and usage site on the factory page: by city,
// by gravity value, or by latitude and altitude.
#include "app/Unit1.h"
#include "calibration/SiteControls.h"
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

SiteEntry calibrationSiteEntry(const Ui::TForm1& ui) {
    return {ui.jzsd->isChecked(),
            ui.jzsdvalue->text(),
            ui.jzhbwd->isChecked(),
            ui.jzwdvalue->text(),
            ui.jzhbvalue->text(),
            ui.jzCity->isChecked(),
            selectedItemText(ui.jzCityValue)};
}

SiteEntry usageSiteEntry(const Ui::TForm1& ui) {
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
    switch (ui->rg1->itemIndex()) {
    case kSameCity:
        // The usage site is greyed, not cleared: its choice is still sent.
        enableAll({ui->syCity, ui->syCityValue, ui->rbsydl, ui->syzlvalue, ui->sywdhb,
                   ui->sywdvalue, ui->syhbvalue},
                  false);
        setBoxColour({ui->sywdvalue, ui->syhbvalue}, QPalette::Button);
        ui->GroupBox1->setEnabled(false);
        break;
    case kDifferentCities:
        enableAll({ui->syCity, ui->syCityValue, ui->rbsydl, ui->syzlvalue}, true);
        setBoxColour({ui->jzwdvalue, ui->jzhbvalue}, QPalette::Base);
        enableAll({ui->sywdhb, ui->sywdvalue, ui->syhbvalue}, true);
        setBoxColour({ui->sywdvalue, ui->syhbvalue}, QPalette::Base);
        enableAll({ui->grp1, ui->GroupBox1}, true);
        break;
    default:
        break;
    }
}

void TForm1::jzCityClick() {
    chooseExclusively(ui->jzCity, ui->jzsd, ui->jzhbwd);
}

void TForm1::jzsdClick() {
    chooseExclusively(ui->jzsd, ui->jzCity, ui->jzhbwd);
}

void TForm1::jzhbwdClick() {
    chooseExclusively(ui->jzhbwd, ui->jzCity, ui->jzsd);
}

void TForm1::syCityClick() {
    chooseExclusively(ui->syCity, ui->rbsydl, ui->sywdhb);
}

void TForm1::rbsydlClick() {
    chooseExclusively(ui->rbsydl, ui->syCity, ui->sywdhb);
}

void TForm1::sywdhbClick() {
    chooseExclusively(ui->sywdhb, ui->syCity, ui->rbsydl);
}
