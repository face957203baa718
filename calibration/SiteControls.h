// The inputs of the two sites on the factory page, as the gravity model reads
// them.
#pragma once

#include "rules/GravityModel.h"

namespace Ui {
class FactoryPage;
}

namespace kq3 {

SiteEntry calibrationSiteEntry(const Ui::FactoryPage& ui);
SiteEntry usageSiteEntry(const Ui::FactoryPage& ui);

} // namespace kq3
