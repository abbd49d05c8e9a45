// Feeds the emulated reader arbitrary requests: the input is cut into frames (command, sequence,
// payload length, payload), each answered by the reader state, with reports produced between
// them. Every request must get exactly one well-formed reply echoing its command and sequence.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "protocol/Frame.h"
#include "sim/ReaderState.h"

using namespace orvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sim::EmulatorOptions options;
    options.tags = 4;
    options.model = size > 0 && (data[0] & 1) ? "Q730A " : "Q730BW";
    sim::ReaderState state(options);
    const auto now = sim::SteadyClock::now();
    size_t at = 1;
    while (at + 3 <= size) {
        protocol::Frame request;
        request.command = data[at];
        request.sequence = data[at + 1];
        const size_t len = data[at + 2];
        at += 3;
        const size_t n = len < size - at ? len : size - at;
        request.payload.assign(data + at, data + at + n);
        at += n;

        sim::LinkActions actions;
        const bool serial = (request.sequence & 0x80) != 0;
        const auto frames = state.handle(request, 1, serial, actions);
        if (!serial || request.address == state.busAddress()) {
            if (frames.empty() || frames.front().command != request.command ||
                frames.front().sequence != request.sequence) {
                std::abort();
            }
        }
        for (const auto& f : frames) {
            if (f.payload.size() > protocol::kMaxPayload) {
                std::abort();
            }
            if (f.status != 0 && !f.payload.empty()) {
                std::abort();  // a failed reply carries no data
            }
            std::vector<uint8_t> bytes;
            state.encode(f, bytes);
            protocol::Decoder decoder;
            decoder.feed(bytes);
            protocol::Frame back;
            if (!decoder.next(back) || back.payload != f.payload) {
                std::abort();
            }
        }
        std::vector<uint8_t> reports;
        const size_t produced = state.produceReports(8, now, reports, nullptr);
        if (reports.size() != produced * 18 && !(produced > 0 && reports.size() % 18 == 10)) {
            std::abort();  // whole report frames, possibly ending in the 10-byte single-read end
        }
    }
    return 0;
}
