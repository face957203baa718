#include "protocol/commands.h"

namespace wire {

std::string_view codeName(std::uint8_t code) {
    if (code == kNak)
        return "NAK";
    switch (static_cast<Report>(code)) {
    case Report::Weight:
        return "WeightReport";
    case Report::OpBoxInfo:
        return "OpBoxInfoReport";
    case Report::Version:
        return "VersionReport";
    case Report::Temperature:
        return "TemperatureReport";
    case Report::CountryCode:
        return "CountryCodeReport";
    case Report::Event:
        return "EventReport";
    }
    const bool answer = (code & kAnswerBit) != 0;
    switch (static_cast<Command>(code & static_cast<std::uint8_t>(~kAnswerBit))) {
#define WIRE_NAME(c)                                                                               \
    case Command::c:                                                                               \
        return answer ? #c "Answer" : #c;
        WIRE_NAME(Connect)
        WIRE_NAME(Disconnect)
        WIRE_NAME(ChangeProtocol)
        WIRE_NAME(SwitchProtocol)
        WIRE_NAME(IdentifyHardware)
        WIRE_NAME(Frequency)
        WIRE_NAME(Weight)
        WIRE_NAME(Zero)
        WIRE_NAME(Tare)
        WIRE_NAME(PresetTare)
        WIRE_NAME(SetUnit)
        WIRE_NAME(WeightText)
        WIRE_NAME(LoginFactory)
        WIRE_NAME(LogoutFactory)
        WIRE_NAME(Unlock)
        WIRE_NAME(Lock)
        WIRE_NAME(GetInfo)
        WIRE_NAME(ZeroStudy)
        WIRE_NAME(FullWeightStudy)
        WIRE_NAME(Study25)
        WIRE_NAME(LinearityStudy)
        WIRE_NAME(ClearTemperature)
        WIRE_NAME(GetTemperature)
        WIRE_NAME(TemperatureSwitch)
        WIRE_NAME(GetLeadInfo)
        WIRE_NAME(GetLeadInfoEx)
        WIRE_NAME(Rehab)
        WIRE_NAME(ClearParameters)
        WIRE_NAME(GetCountry)
        WIRE_NAME(SetCountry)
        WIRE_NAME(SetWindLevel)
        WIRE_NAME(SetCapacity)
        WIRE_NAME(SetPrecision)
        WIRE_NAME(Adjust)
        WIRE_NAME(BootEnter)
        WIRE_NAME(BootWrite)
        WIRE_NAME(BootFinish)
#undef WIRE_NAME
    }
    return "?";
}

std::optional<std::size_t> passwordOffset(std::uint8_t cmd) {
    switch (static_cast<Command>(cmd)) {
    case Command::Connect:
    case Command::Disconnect:
    case Command::Weight:
    case Command::Zero:
    case Command::Tare:
    case Command::LoginFactory:
    case Command::LogoutFactory:
    case Command::Unlock:
    case Command::Lock:
    case Command::GetInfo:
    case Command::ZeroStudy:
    case Command::FullWeightStudy:
    case Command::Study25:
    case Command::LinearityStudy:
    case Command::ClearTemperature:
    case Command::GetTemperature:
    case Command::GetLeadInfo:
    case Command::GetLeadInfoEx:
    case Command::Rehab:
    case Command::ClearParameters:
    case Command::GetCountry:
        return 0;
    case Command::Frequency:
    case Command::PresetTare:
    case Command::SetUnit:
    case Command::TemperatureSwitch:
    case Command::SetCountry:
    case Command::SetWindLevel:
    case Command::SetCapacity:
    case Command::SetPrecision:
        return 4;
    case Command::Adjust:
        return 11;
    default:
        return std::nullopt;
    }
}

} // namespace wire
