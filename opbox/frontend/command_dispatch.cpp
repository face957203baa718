/*
 * Maps each wire command to one OpBoxModel call. Arguments are read from the request by position
 * with u8, i32 and u32. The model's status, plus any value the answer carries, is wrapped in a
 * CommandOutcome. Commands that only read return a default outcome, which is Ok with no data. A
 * command value not named by any case falls through to InvalidCommand.
 */
#include "opbox/frontend/command_dispatch.h"

#include "opbox/frontend/front_end.h"

namespace opbox {

CommandOutcome runCommand(OpBoxModel& box, wire::Command command, const wire::Request& r) {
    using wire::Command;
    switch (command) {
    case Command::Connect:
        return {box.connect()};
    case Command::Disconnect:
        return {box.disconnect()};
    case Command::ChangeProtocol:
        return {box.changeProtocol(r.u8(0))};
    case Command::SwitchProtocol:
        return {box.switchProtocol(r.u8(0))};
    case Command::IdentifyHardware:
        // Answers from the stored non-volatile parameters; nothing in the box changes.
        return {Status::Ok, box.nonVolatile().hardwareId};
    case Command::Frequency:
        return {box.setRate(r.i32(0))};
    case Command::Zero:
        return {box.zero()};
    case Command::Tare:
        return {box.tare()};
    case Command::PresetTare:
        return {box.presetTare(r.i32(0))};
    case Command::SetUnit:
        return {box.setUnit(r.i32(0))};
    case Command::WeightText:
        // The current reading is turned into the answer's text by weightText.
        return {Status::Ok, weightText(box.reading())};
    case Command::LoginFactory:
        return {box.loginFactory()};
    case Command::LogoutFactory:
        return {box.logoutFactory()};
    case Command::Unlock:
        return {box.unlock()};
    case Command::Lock:
        return {box.lock()};
    case Command::ZeroStudy:
        return {box.zeroStudy()};
    case Command::FullWeightStudy:
        return {box.fullWeightStudy()};
    case Command::Study25:
        return {box.study25()};
    case Command::LinearityStudy:
        return {box.linearityStudy()};
    case Command::ClearTemperature:
        return {box.clearTemperature()};
    case Command::TemperatureSwitch:
        return {box.temperatureSwitch(r.i32(0))};
    case Command::GetLeadInfo:
        return {Status::Ok, box.certificationSealText()};
    case Command::GetLeadInfoEx:
        return {Status::Ok, box.actualSealText()};
    case Command::Rehab:
        return {box.rehab()};
    case Command::ClearParameters:
        return {box.clearParameters()};
    case Command::SetCountry:
        return {box.setCountry(r.i32(0))};
    case Command::SetWindLevel:
        return {box.setWindLevel(r.i32(0))};
    case Command::SetCapacity:
        return {box.setCapacity(r.i32(0))};
    case Command::SetPrecision:
        return {box.setPrecision(r.i32(0))};
    case Command::Adjust:
        // Five fields are taken by position: u8, u8, i32, u8, i32. This order must match the
        // command's field layout in the table, or the values land in the wrong arguments.
        return {box.adjust(r.u8(0), r.u8(1), r.i32(2), r.u8(3), r.i32(4))};
    case Command::BootEnter:
        return {Status::Ok, box.bootEnter()};
    case Command::BootWrite:
        // Takes the first u32 field and hands the request's raw data bytes to the model.
        return {box.bootWrite(r.u32(0), r.data)};
    case Command::BootFinish:
        // bootFinish gives back a result that carries more than a status; only its status reaches
        // the answer.
        return {box.bootFinish(r.u32(0), r.u32(1)).status};
    // Requests that only read: what they ask for is in the reports the table
    // says they provoke.
    case Command::Weight:
    case Command::GetInfo:
    case Command::GetTemperature:
    case Command::GetCountry:
        return {};
    }
    // Reached only for a Command value that no case names, such as a raw byte cast to the enum.
    return {Status::InvalidCommand};
}

} // namespace opbox
