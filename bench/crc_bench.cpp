// The frame CRC: the codec's table-driven CRC-16/CCITT-FALSE against the plain bit-by-bit
// division, over the bytes a tag report frame covers (14) and over a full-size frame.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "protocol/Frame.h"

namespace {

uint16_t bitwiseCrc16(const std::vector<uint8_t>& data) {
    uint16_t crc = 0xFFFF;
    for (uint8_t byte : data) {
        crc ^= static_cast<uint16_t>(byte) << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<uint16_t>(crc << 1);
        }
    }
    return crc;
}

// Distinct inputs so that no result can be carried over from the last one.
std::vector<std::vector<uint8_t>> inputs(size_t size) {
    std::mt19937 random(5);
    std::vector<std::vector<uint8_t>> all(256, std::vector<uint8_t>(size));
    for (auto& data : all) {
        for (uint8_t& b : data) {
            b = uint8_t(random());
        }
    }
    return all;
}

void BM_Crc16Table(benchmark::State& state) {
    const auto all = inputs(size_t(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(orvel::protocol::crc16(all[i++ & 255]));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc16Table)->Arg(14)->Arg(orvel::protocol::kMaxFrameSize - 4);

void BM_Crc16Bitwise(benchmark::State& state) {
    const auto all = inputs(size_t(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bitwiseCrc16(all[i++ & 255]));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc16Bitwise)->Arg(14)->Arg(orvel::protocol::kMaxFrameSize - 4);

}  // namespace

BENCHMARK_MAIN();
