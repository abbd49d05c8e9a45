// One refresh tick of the tag list: 100 000 (and 1 000 000) distinct tags shown, 1 000 of them or
// every one changed since the last tick. Our model (changed set, each entry knowing its row)
// against two baselines timed in the same run with the ratio printed: the literal algorithm that
// walks the whole table and finds each key's row by scanning column 0, and the plain full walk
// that finds it through a hash index on the tag number. Also the memory per distinct tag: both tag
// tables, the list model, and the heap's high-water mark over filling and refreshing.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "reading/TagListModel.h"

// Live bytes of operator new and their high-water mark, for the peak of the memory figure.
namespace {
std::atomic<size_t> g_live{0};
std::atomic<size_t> g_peak{0};

void* counted(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    const size_t live = g_live.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    size_t peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return p;
}

void uncounted(void* p) {
    if (p != nullptr) {
        g_live.fetch_sub(malloc_usable_size(p));
        std::free(p);
    }
}
}  // namespace

void* operator new(std::size_t size) {
    return counted(size);
}
void* operator new[](std::size_t size) {
    return counted(size);
}
void operator delete(void* p) noexcept {
    uncounted(p);
}
void operator delete[](void* p) noexcept {
    uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    uncounted(p);
}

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

// count reports for random tags; count == distinct changes every row once, in a scattered order
// (i * a prime + an offset, modulo distinct: a permutation for the round counts used here).
void change(TagTables& tables, std::mt19937& random, uint32_t distinct, uint32_t count) {
    const uint64_t offset = random() % distinct;
    for (uint32_t i = 0; i < count; ++i) {
        TagReport r;
        r.reportType = 1;
        r.tagNumber = tagOf(count == distinct ? uint32_t((i * 104729ull + offset) % distinct)
                                              : uint32_t(random() % distinct));
        r.valueA = 20;
        r.valueB = uint8_t(random());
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
            target.cells[4].assign(row.lastReadTime().text, 8);
            target.cells[5] = row.texts().temperature;
            target.cells[6] = row.texts().fieldStrength;
            target.cells[7] = row.texts().address;
        }
    }
    size_t size() const { return m_rows.size(); }

private:
    struct Row {
        std::string cells[8];
    };
    std::vector<Row> m_rows;
};

// The plain full walk: every row of the table each tick, in storage order, its list row found
// through a hash index on the tag number, columns 3 to 7 rewritten; new keys are appended in key
// order. What a careful first version would do.
class HashIndexList {
public:
    void refresh(TagTables& tables) {
        std::lock_guard<std::mutex> guard(tables.mutex());
        std::vector<const TagTable::Entry*> added;
        for (const TagTable::Entry& entry : tables.display()) {
            const auto it = m_index.find(entry.first.number());
            if (it == m_index.end()) {
                added.push_back(&entry);
                continue;
            }
            update(m_rows[it->second], entry.second);
        }
        std::sort(
            added.begin(), added.end(),
            [](const TagTable::Entry* a, const TagTable::Entry* b) { return a->first < b->first; });
        for (const TagTable::Entry* entry : added) {
            m_index.emplace(entry->first.number(), m_rows.size());
            Row row;
            row.cells[0] = std::string(entry->first.view());
            row.cells[1] = std::to_string(m_rows.size() + 1);
            row.cells[2] = row.cells[0];
            update(row, entry->second);
            m_rows.push_back(std::move(row));
        }
    }
    size_t size() const { return m_rows.size(); }

private:
    struct Row {
        std::string cells[8];
    };
    static void update(Row& target, const TagRow& row) {
        target.cells[3] = std::to_string(row.readCount);
        target.cells[4].assign(row.lastReadTime().text, 8);
        target.cells[5] = row.texts().temperature;
        target.cells[6] = row.texts().fieldStrength;
        target.cells[7] = row.texts().address;
    }
    std::vector<Row> m_rows;
    std::unordered_map<uint32_t, size_t> m_index;
};

// Our refresh alone: 100k and 1M distinct tags, 1 000 or every row changed per tick.
void BM_Refresh(benchmark::State& state) {
    const uint32_t distinct = uint32_t(state.range(0));
    const uint32_t changed = uint32_t(state.range(1));
    auto tables = std::make_unique<TagTables>();
    TagListModel model(*tables);
    fill(*tables, distinct);
    model.refresh();
    std::mt19937 random(1);
    for (auto _ : state) {
        change(*tables, random, distinct, changed);
        const auto start = std::chrono::steady_clock::now();
        model.refresh();
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start).count());
    }
    if (model.rowCount() != int(distinct)) {
        state.SkipWithError("the list lost rows");
    }
}
BENCHMARK(BM_Refresh)
    ->Args({100000, 1000})
    ->Args({100000, 100000})
    ->Args({1000000, 1000})
    ->Args({1000000, 1000000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The refresh that first shows new keys: the tables hold shown keys already and then new ones
// arrive within one tick (at full rate some 150 000 a tick while a million tags are first seen).
// This refresh runs on the window thread: its time is a stall of the window.
void BM_RefreshNewKeys(benchmark::State& state) {
    const uint32_t shown = uint32_t(state.range(0));
    const uint32_t added = uint32_t(state.range(1));
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tables = std::make_unique<TagTables>();
        auto model = std::make_unique<TagListModel>(*tables);
        fill(*tables, shown);
        model->refresh();
        for (uint32_t i = shown; i < shown + added; ++i) {
            TagReport r;
            r.tagNumber = tagOf(i);
            tables->fileReport(r);
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        model->refresh();
        const double t = Seconds(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(t);
        worst = std::max(worst, t);
        if (model->rowCount() != int(shown + added)) {
            state.SkipWithError("the list lost rows");
        }
        state.PauseTiming();
        model.reset();
        tables.reset();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst * 1e3;
}
BENCHMARK(BM_RefreshNewKeys)
    ->Args({0, 150000})
    ->Args({500000, 150000})
    ->Args({0, 1000000})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same new keys as the window's timer takes them: at most TagListModel::kNewRowsPerTick a
// tick, ticks until every key is shown; the worst tick is the window thread's stall.
void BM_RefreshTicksNewKeys(benchmark::State& state) {
    const uint32_t shown = uint32_t(state.range(0));
    const uint32_t added = uint32_t(state.range(1));
    double worst = 0;
    int ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tables = std::make_unique<TagTables>();
        auto model = std::make_unique<TagListModel>(*tables);
        fill(*tables, shown);
        model->refresh();
        for (uint32_t i = shown; i < shown + added; ++i) {
            TagReport r;
            r.tagNumber = tagOf(i);
            tables->fileReport(r);
        }
        state.ResumeTiming();
        double all = 0;
        ticks = 0;
        do {
            const auto start = std::chrono::steady_clock::now();
            model->refresh(TagListModel::kNewRowsPerTick);
            const double t = Seconds(std::chrono::steady_clock::now() - start).count();
            all += t;
            worst = std::max(worst, t);
            ++ticks;
        } while (model->waitingRows() > 0);
        state.SetIterationTime(all);
        if (model->rowCount() != int(shown + added)) {
            state.SkipWithError("the list lost rows");
        }
        state.PauseTiming();
        model.reset();
        tables.reset();
        state.ResumeTiming();
    }
    state.counters["worst_tick_ms"] = worst * 1e3;
    state.counters["ticks"] = ticks;
}
BENCHMARK(BM_RefreshTicksNewKeys)
    ->Args({0, 150000})
    ->Args({500000, 150000})
    ->Args({0, 1000000})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Ours against the plain full walk with a hash index, on the same tables in the same run.
void BM_RefreshVsHashIndex(benchmark::State& state) {
    const uint32_t distinct = uint32_t(state.range(0));
    const uint32_t changed = uint32_t(state.range(1));
    auto tables = std::make_unique<TagTables>();
    TagListModel model(*tables);
    HashIndexList plain;
    fill(*tables, distinct);
    model.refresh();
    plain.refresh(*tables);
    std::mt19937 random(3);
    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        change(*tables, random, distinct, changed);
        auto start = std::chrono::steady_clock::now();
        plain.refresh(*tables);
        theirs += Seconds(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        model.refresh();
        const double t = Seconds(std::chrono::steady_clock::now() - start).count();
        ours += t;
        state.SetIterationTime(t);
    }
    if (plain.size() != size_t(model.rowCount()) || model.rowCount() != int(distinct)) {
        state.SkipWithError("the two lists differ");
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["hash_walk_ms"] = theirs / n * 1e3;
    state.counters["ratio"] = theirs / ours;
    std::printf(
        "refresh, %u distinct tags, %u changed: ours %.3f ms, hash-index walk %.2f ms, "
        "%.0fx\n",
        distinct, changed, ours / n * 1e3, theirs / n * 1e3, theirs / ours);
}
BENCHMARK(BM_RefreshVsHashIndex)
    ->Args({100000, 1000})
    ->Args({100000, 100000})
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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

// Heap bytes per distinct tag: both tag tables together, the list model on top (with what it
// keeps between ticks), and the high-water mark of the heap over filling, the first refresh and
// ticks in which every row changes.
void BM_MemoryPerTag(benchmark::State& state) {
    const uint32_t distinct = uint32_t(state.range(0));
    for (auto _ : state) {
        const size_t before = heapInUse();
        const size_t liveBefore = g_live.load();
        g_peak.store(liveBefore);
        auto tables = std::make_unique<TagTables>();
        fill(*tables, distinct);
        const size_t withTables = heapInUse();
        TagListModel model(*tables);
        model.refresh();
        std::mt19937 random(4);
        for (int tick = 0; tick < 3; ++tick) {
            change(*tables, random, distinct, distinct);
            model.refresh();
        }
        const size_t withList = heapInUse();
        state.counters["tables_bytes_per_tag"] = double(withTables - before) / distinct;
        state.counters["list_bytes_per_tag"] = double(withList - withTables) / distinct;
        state.counters["peak_bytes_per_tag"] = double(g_peak.load() - liveBefore) / distinct;
    }
}
BENCHMARK(BM_MemoryPerTag)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
