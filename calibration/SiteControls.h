// The inputs of the two sites on the factory page, as the gravity model reads
// them.
#pragma once

#include "calibration/GravityModel.h"

namespace Ui {
class TForm1;
}

namespace kq3 {

SiteEntry calibrationSiteEntry(const Ui::TForm1& ui);
SiteEntry usageSiteEntry(const Ui::TForm1& ui);

} // namespace kq3
