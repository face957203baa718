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

} // namespace wire
