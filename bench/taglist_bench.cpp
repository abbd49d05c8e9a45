// One refresh tick of the tag list: 100 000 (and 1 000 000) distinct tags shown, 1 000 of them
// changed since the last tick. Our model (changed set + key -> row map) against the literal
// algorithm that walks the whole table and finds each key's row by scanning column 0, timed in
// the same run with the ratio printed. Also the memory per distinct tag of both tag tables.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "reading/TagListModel.h"

namespace {

// Heap in use, including the large blocks that malloc maps on their own.
size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

using Seconds = std::chrono::duration<double>;

uint32_t tagOf(uint32_t i) {
    return i * 2654435761u;
}

void fill(TagTables& tables, uint32_t distinct) {
    for (uint32_t i = 0; i < distinct; ++i) {
        TagReport r;
        r.reportType = uint8_t(i % 3);
        r.tagNumber = tagOf(i);
        r.valueA = uint8_t(i);
        r.valueB = uint8_t(i >> 8);
        tables.fileReport(r);
    }
}

void change(TagTables& tables, std::mt19937& random, uint32_t distinct, int count) {
    for (int i = 0; i < count; ++i) {
        TagReport r;
        r.reportType = 1;
        r.tagNumber = tagOf(uint32_t(random() % distinct));
        r.valueA = 20;
        r.valueB = 5;
        tables.fileReport(r);
    }
}

// The list as the literal refresh sees it: rows of texts, found by column 0.
class LiteralList {
public:
    void refresh(TagTables& tables) {
        std::lock_guard<std::mutex> guard(tables.mutex());
        for (const TagTable::Entry* entry : tables.display().inKeyOrder()) {
            const TagKey& key = entry->first;
            const TagRow& row = entry->second;
            const std::string_view k = key.view();
            size_t found = m_rows.size();
            for (size_t r = 0; r < m_rows.size(); ++r) {
                if (m_rows[r].cells[0] == k) {
                    found = r;
                    break;
                }
            }
            if (found == m_rows.size()) {
                Row added;
                added.cells[0] = std::string(k);
                added.cells[1] = std::to_string(m_rows.size() + 1);
                added.cells[2] = std::string(k);
                m_rows.push_back(std::move(added));
            }
            Row& target = m_rows[found];
            target.cells[3] = std::to_string(row.readCount);
            target.cells[4].assign(row.lastReadTime.text, 8);
            target.cells[5] = row.temperature;
            target.cells[6] = row.fieldStrength;
            target.cells[7] = row.address;
        }
    }
    size_t size() const { return m_rows.size(); }

private:
    struct Row {
        std::string cells[8];
    };
    std::vector<Row> m_rows;
};

// Our refresh alone, at 100k and 1M distinct tags with 1 000 changed per tick.
void BM_Refresh(benchmark::State& state) {
    const uint32_t distinct = uint32_t(state.range(0));
    auto tables = std::make_unique<TagTables>();
    TagListModel model(*tables);
    fill(*tables, distinct);
    model.refresh();
    std::mt19937 random(1);
    for (auto _ : state) {
        change(*tables, random, distinct, 1000);
        const auto start = std::chrono::steady_clock::now();
        model.refresh();
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start).count());
    }
    if (model.rowCount() != int(distinct)) {
        state.SkipWithError("the list lost rows");
    }
}
BENCHMARK(BM_Refresh)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Both algorithms on the same tables in the same run. The literal one is quadratic in the
// number of distinct tags, so this runs few iterations.
void BM_RefreshVsLiteral(benchmark::State& state) {
    const uint32_t distinct = uint32_t(state.range(0));
    auto tables = std::make_unique<TagTables>();
    TagListModel model(*tables);
    LiteralList literal;
    fill(*tables, distinct);
    model.refresh();
    literal.refresh(*tables);
    std::mt19937 random(2);
    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        change(*tables, random, distinct, 1000);
        auto start = std::chrono::steady_clock::now();
        literal.refresh(*tables);
        theirs += Seconds(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        model.refresh();
        ours += Seconds(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start).count());
    }
    if (literal.size() != size_t(model.rowCount())) {
        state.SkipWithError("the two lists differ");
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["literal_ms"] = theirs / n * 1e3;
    state.counters["ratio"] = theirs / ours;
    std::printf("refresh, %u distinct tags, 1000 changed: ours %.3f ms, literal %.1f ms, %.0fx\n",
                distinct, ours / n * 1e3, theirs / n * 1e3, theirs / ours);
}
BENCHMARK(BM_RefreshVsLiteral)
    ->Arg(10000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshVsLiteral)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Heap bytes per distinct tag: both tag tables together, and the list model on top.
void BM_MemoryPerTag(benchmark::State& state) {
    const uint32_t distinct = uint32_t(state.range(0));
    for (auto _ : state) {
        const size_t before = heapInUse();
        auto tables = std::make_unique<TagTables>();
        fill(*tables, distinct);
        const size_t withTables = heapInUse();
        TagListModel model(*tables);
        model.refresh();
        const size_t withList = heapInUse();
        state.counters["tables_bytes_per_tag"] = double(withTables - before) / distinct;
        state.counters["list_bytes_per_tag"] = double(withList - withTables) / distinct;
    }
}
BENCHMARK(BM_MemoryPerTag)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
