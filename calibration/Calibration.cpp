// Calibration for the gravity difference between two sites, and the gravity
// correction with a known reference weight. Both run inside the factory
// bracket, which undoes factory mode and the unlock however they end.
#include "app/Unit1.h"
#include "calibration/FactoryBracket.h"
#include "calibration/SiteControls.h"
#include "device/HandlerGuard.h"
#include "rules/GravityCorrection.h"
#include "rules/GravityModel.h"
#include "rules/NumberParsing.h"
#include "ui_FactoryPage.h"
#include "ui_OtherSettingsPage.h"
#include "ui_Unit1.h"
#include "wegrix/include/wegrix.h"

using kq3::FactoryBracket;
using kq3::Message;

void TForm1::btn11Click() {
    kq3::runGuarded([this] {
        const QByteArray pw = passwordBytes();
        const FactoryBracket bracket(
            factoryPage().btn11, pw, [this] { return ts4TabShown(); },
            FactoryBracket::UnlockFailure::Ignored, streamRateListener());
        if (!bracket.isOpen()) {
            appendFailureLine(texts_.message(Message::CalibrationFailed));
            return;
        }
        // The usage site is sent in both site modes; the box decides what it
        // means in the same city.
        const kq3::CalibrationSites sites =
            kq3::readSites(kq3::calibrationSiteEntry(factoryPage()),
                           kq3::usageSiteEntry(factoryPage()), texts_.cities());
        const auto siteMode = static_cast<std::uint8_t>(factoryPage().rg1->itemIndex());
        const bool ok =
            __Adjust(siteMode, sites.calibration.cityCode, sites.calibration.gravityValue,
                     sites.usage.cityCode, sites.usage.gravityValue, pw.constData());
        appendResult(ok, Message::Calibrated, Message::CalibrationFailed);
    });
}

void TForm1::btnJZClick() {
    // Only the reports of this command count: a stale weight or gravity must
    // not be corrected against.
    readings_.forgetForCorrection();
    kq3::runGuarded([this] {
        const QByteArray pw = passwordBytes();
        const FactoryBracket bracket(
            factoryPage().btnJZ, pw, [this] { return ts4TabShown(); },
            FactoryBracket::UnlockFailure::Ignored, streamRateListener());
        const auto fail = [this] {
            appendFailureLine(texts_.message(Message::GravityCorrectionFailed));
        };
        if (!bracket.isOpen()) {
            fail();
            return;
        }
        // Both reports arrive inside their calls and set the values read below.
        if (!__Weight(pw.constData()) || !__GetOpBoxInfo(pw.constData())) {
            fail();
            return;
        }
        // A missing reading fails before the status result line; a missing
        // capacity only shows in the arithmetic.
        if (kq3::missingReading(readings_)) {
            fail();
            return;
        }
        appendLine(otherSettingsPage().BitBtn3->text() + texts_.message(Message::Success));
        const std::int32_t referenceGrams = kq3::parseInteger(factoryPage().etJZWeight->text());
        const kq3::GravityCorrection correction = kq3::correctGravity(readings_, referenceGrams);
        if (correction.refusal) {
            fail();
            return;
        }
        const bool ok = kq3::sendCorrectedGravity(correction.gravityValue, pw.constData());
        appendResult(ok, Message::GravityCorrected, Message::GravityCorrectionFailed);
    });
}
