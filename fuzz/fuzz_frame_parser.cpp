// libFuzzer target: any byte sequence, split at any points, must leave the
// parser consistent and every frame it yields must re-encode to valid bytes.
// A frame read as a request or a report must encode back to the same payload.
#include "protocol/command_codec.h"
#include "protocol/frame_codec.h"
#include "protocol/reports.h"
#include "protocol/text_weight_line.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    wire::FrameParser parser;
    const std::size_t split = size ? data[0] % (size + 1) : 0;
    parser.push(std::span(data, split));
    parser.push(std::span(data + split, size - split));
    // A stalled tail is given up as after an inter-byte gap.
    parser.dropPartial();
    if (parser.hasPartial())
        std::abort();
    while (auto m = parser.next()) {
        if (auto* f = std::get_if<wire::Frame>(&*m)) {
            wire::FrameParser again;
            again.push(wire::encodeFrame(*f));
            auto back = again.next();
            if (!back || std::get<wire::Frame>(*back) != *f)
                std::abort();
            if (auto request = wire::decodeRequest(f->cmd, f->payload)) {
                auto payload = wire::encodeRequest(wire::Command(f->cmd), *request);
                if (!payload || *payload != f->payload)
                    std::abort();
            }
            if (auto report = wire::decodeReport(*f)) {
                if (wire::encodeReport(f->seq, *report) != *f)
                    std::abort();
            }
        } else {
            (void)wire::parseTextWeightReport(std::get<wire::TextLine>(*m).text);
        }
    }
    return 0;
}
