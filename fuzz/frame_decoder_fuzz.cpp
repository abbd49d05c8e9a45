// Feeds arbitrary bytes to the frame decoder in pieces whose sizes come from the input itself.
// Every frame it yields must survive a re-encode unchanged, the buffer must stay bounded, and the
// payload reader must refuse to run past a payload's end.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "protocol/Frame.h"

using namespace orvel::protocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t chunk = 1 + data[0] % 64;
    Decoder decoder;
    Frame frame;
    uint64_t consumedByFrames = 0;
    for (size_t at = 1; at < size; at += chunk) {
        const size_t n = size - at < chunk ? size - at : chunk;
        decoder.feed(std::span<const uint8_t>(data + at, n));
        while (decoder.next(frame)) {
            if (frame.payload.size() > kMaxPayload) {
                std::abort();
            }
            const auto bytes = encode(frame);
            consumedByFrames += bytes.size();
            Decoder again;
            again.feed(bytes);
            Frame copy;
            if (!again.next(copy) || copy.payload != frame.payload ||
                copy.command != frame.command || copy.sequence != frame.sequence ||
                copy.address != frame.address || copy.status != frame.status) {
                std::abort();
            }
            Reader r(frame.payload);
            uint32_t v = 0;
            while (r.u32(v)) {
            }
            if (r.ok() || r.remaining() != 0) {
                std::abort();
            }
        }
        if (decoder.buffered() > kMaxFrameSize + chunk) {
            std::abort();
        }
    }
    // Every input byte is either in a frame, dropped, or still waiting.
    if (consumedByFrames + decoder.droppedBytes() + decoder.buffered() != size - 1) {
        std::abort();
    }
    return 0;
}
