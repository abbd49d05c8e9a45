// The emulator's link layer: bytes arriving on TCP connections, as UDP datagrams from many peers
// and on the serial line, each link with its own decoder, reports going to the link that started
// reading, faults injected between. The input is a list of steps (first byte: the step and its
// link, see below). Whatever arrives, every link sends whole frames only, and a well-formed
// request on a clean link gets its reply while the reader answers.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "protocol/Frame.h"
#include "sim/Emulator.h"

using namespace orvel;
using sim::Emulator;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kModels[] = {"Q730BW", "Q730A ", "Q730AC", "Q730VW"};

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    std::span<const uint8_t> bytes(size_t n) {
        const size_t take = n < size - at ? n : size - at;
        const std::span<const uint8_t> out(data + at, take);
        at += take;
        return out;
    }
};

// The reply to request among the frames sent.
bool replied(const std::vector<protocol::Frame>& frames, const protocol::Frame& request) {
    for (const auto& f : frames) {
        if (f.command == request.command && f.sequence == request.sequence) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    const uint8_t setup = in.byte();
    sim::EmulatorOptions options;
    options.model = kModels[setup & 3];
    options.tags = 1 + (setup >> 2 & 7);
    options.storedRecords = setup >> 5;
    options.wifiNetworks = setup >> 5;
    options.reportRate = 1000;
    options.tcpPort = -1;
    options.udpPort = -1;
    Emulator emulator(options);

    // The emulator's fault times count from the real clock; the link's time runs ahead of it.
    auto now = Clock::now();
    auto silentUntil = Clock::time_point::min();
    bool silentForever = false;
    bool corrupting = false;  // damaged frames are dropped by design
    // Per link (3 kinds x 4 numbers): no partial frame may be waiting in its decoder. Raw bytes
    // leave a link in doubt until it closes (a reply to an equal earlier request cannot be told
    // from this one's).
    bool clean[3][4];
    for (auto& kind : clean) {
        for (bool& c : kind) {
            c = true;
        }
    }
    int steps = 0;
    while (in.more() && ++steps <= 256) {
        const uint8_t op = in.byte();
        const auto type = static_cast<Emulator::LinkType>((op & 3) % 3);
        // There is one serial line, whatever the number.
        const uint8_t which = type == Emulator::LinkType::Serial ? 0 : op >> 2 & 3;
        const int kind = static_cast<int>(type);
        std::vector<uint8_t> bytes;
        protocol::Frame request;
        bool framed = false;
        switch (op >> 4) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
            case 5: {  // one well-formed request: address, command, sequence, length, payload
                request.address = in.byte();
                request.command = in.byte();
                request.sequence = in.byte();
                const auto payload = in.bytes(in.byte());
                request.payload.assign(payload.begin(), payload.end());
                protocol::encode(request, bytes);
                framed = true;
                break;
            }
            case 6:
            case 7:
            case 8: {  // raw bytes: a piece of a frame, garbage, several frames at once
                const auto raw = in.bytes(in.byte());
                bytes.assign(raw.begin(), raw.end());
                if (type != Emulator::LinkType::Udp) {
                    clean[kind][which] = false;
                }
                break;
            }
            case 9:  // time passes
                now += std::chrono::milliseconds(in.byte() * 8);
                break;
            case 10: {  // the reader stops answering for a while (0: until told)
                const auto ms = std::chrono::milliseconds(in.byte() * 4);
                emulator.stopAnswering(ms);
                // Taken after the call, so never earlier than the emulator's own end.
                silentForever = ms.count() == 0;
                silentUntil = Clock::now() + ms;
                break;
            }
            case 11:
                emulator.resumeAnswering();
                silentForever = false;
                silentUntil = Clock::time_point::min();
                break;
            case 12:
                emulator.corruptNextFrames(in.byte() & 7);
                corrupting = true;
                break;
            case 13: {
                const uint8_t command = in.byte();
                const uint8_t status = in.byte();
                if (op & 1) {
                    emulator.failNextCommandFor(static_cast<protocol::Command>(command), in.byte(),
                                                static_cast<protocol::Status>(status));
                } else {
                    emulator.failNextCommand(static_cast<protocol::Command>(command),
                                             static_cast<protocol::Status>(status));
                }
                break;
            }
            case 14: {
                const uint8_t command = in.byte();
                const auto payload = in.bytes(in.byte());
                emulator.answerNextCommand(static_cast<protocol::Command>(command),
                                           std::vector<uint8_t>(payload.begin(), payload.end()));
                break;
            }
            default:  // the peer goes away, or the reader drops its connections
                if (op & 1) {
                    emulator.dropConnections();
                    for (bool& c : clean[0]) {
                        c = true;
                    }
                } else {
                    emulator.closeUnserved(which);
                    clean[0][which] = true;
                }
                emulator.setInputs(op >> 1 & 1, op >> 2 & 1);
                break;
        }
        if (op >> 4 > 8 || bytes.empty()) {
            continue;
        }
        now += std::chrono::milliseconds(1);
        // Many UDP peers, so that the oldest are forgotten.
        const uint16_t peer = type == Emulator::LinkType::Udp
                                  ? static_cast<uint16_t>(which << 6 | (steps & 63))
                                  : which;
        const uint8_t busAddress = emulator.busAddress();
        const auto sent = emulator.receiveUnserved(type, peer, bytes, now);

        protocol::Decoder decoder;
        decoder.feed(sent);
        std::vector<protocol::Frame> frames;
        protocol::Frame f;
        while (decoder.next(f)) {
            if (f.payload.size() > protocol::kMaxPayload) {
                std::abort();
            }
            frames.push_back(f);
        }
        if (!corrupting && (decoder.droppedBytes() != 0 || decoder.buffered() != 0)) {
            std::abort();  // a link sends whole, intact frames only
        }
        const bool silent = silentForever || now < silentUntil;
        const bool forThisReader = type != Emulator::LinkType::Serial ||
                                   request.address == busAddress || request.address == 0xFF;
        if (framed && clean[kind][which] && !silent && !corrupting && forThisReader &&
            !replied(frames, request)) {
            std::abort();  // a request on a clean link is answered
        }
    }
    return 0;
}
