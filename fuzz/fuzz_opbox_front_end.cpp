// libFuzzer target: the simulator's front end under any host bytes, arriving
// in any chunks at any times, with an EEPROM that fails now and then. The box
// must never queue more than its transmit buffer, never send a cut frame, and
// every parameter set it keeps must be one its state file takes back.
#include "opbox/frontend/front_end.h"
#include "opbox/model/state_json.h"
#include "protocol/frame_codec.h"

#include <algorithm>
#include <cstdlib>

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace opbox;
    OpBoxModel box(factoryDefaults(), 1);
    box.powerOn();
    OutputQueue out(0);
    FaultInjector faults(out, 1);
    std::int64_t now = 0;
    FrontEnd fe(box, faults, now);
    bool eepromWorks = true;
    fe.setNonVolatileStore([&](const NonVolatile& nv) {
        check(!validate(nv));
        check(nonVolatileFromJson(nlohmann::json::parse(toJson(nv).dump())) == nv);
        return eepromWorks;
    });
    fe.attach(now);
    wire::FrameParser host;
    auto drain = [&] {
        for (auto bytes = out.ready(now); !bytes.empty(); bytes = out.ready(now)) {
            host.push(bytes);
            out.consume(bytes.size());
        }
        while (host.next()) {
        }
    };

    // Each step: a control byte, then up to 31 bytes. Bit 0x10 sends them as
    // one well-formed frame (CMD, then payload) so that commands are reached
    // past the CRC; bit 0x20 flips the EEPROM; 0x40 lets 7 ms pass; 0x80
    // lets the host read the line.
    std::uint8_t seq = 1;
    for (std::size_t i = 0; i < size;) {
        const std::uint8_t control = data[i++];
        const std::size_t n =
            std::min<std::size_t>(control & 0x0F ? (control & 0x0F) * 2 : 1, size - i);
        const std::span<const std::uint8_t> chunk(data + i, n);
        i += n;
        if ((control & 0x10) && !chunk.empty()) {
            wire::Frame f{seq++, chunk[0], {chunk.begin() + 1, chunk.end()}};
            fe.receive(wire::encodeFrame(f), now);
        } else {
            fe.receive(chunk, now);
        }
        if (control & 0x20)
            eepromWorks = !eepromWorks;
        if (control & 0x40) {
            now += 7000;
            fe.advance(now);
        }
        if (control & 0x80)
            drain();
        check(out.pendingBytes() <= kOutputQueueCapacity);
    }
    drain();
    check(host.stats().crcErrors == 0 && host.stats().lengthErrors == 0);
    (void)describe(box).dump();
    return 0;
}
