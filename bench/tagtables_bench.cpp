// Filing reports into the tag tables: the read loop's hot path, at 1k, 100k and 1M distinct
// tags. Every report is for a known tag (the steady state of a long read); the tables' memory
// per distinct tag is reported alongside. Beside ours, the naive filing: two std::map of
// std::string keys and rows, the time formatted with strftime for every report, one mutex.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "foundation/Clock.h"
#include "foundation/TextFile.h"
#include "reading/ReadRecords.h"
#include "reading/TagTables.h"

namespace {

// Heap in use, including the large blocks that malloc maps on their own.
size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

std::vector<TagReport> makeReports(uint32_t distinct, size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<TagReport> reports(count);
    for (TagReport& r : reports) {
        r.tagNumber = uint32_t(random() % distinct) * 2654435761u;  // spread over the range
        r.reportType = uint8_t(random() % 3);
        r.valueA = uint8_t(random());
        r.valueB = uint8_t(random());
    }
    return reports;
}

void fillTables(TagTables& tables, uint32_t distinct) {
    for (uint32_t i = 0; i < distinct; ++i) {
        TagReport r;
        r.reportType = 0;
        r.tagNumber = i * 2654435761u;
        tables.fileReport(r);
    }
}

void BM_FileReport(benchmark::State& state) {
    const uint32_t distinct = uint32_t(state.range(0));
    const size_t before = heapInUse();
    auto tables = std::make_unique<TagTables>();
    fillTables(*tables, distinct);
    const size_t after = heapInUse();
    {
        // As the list would: take the changed set so that it does not grow with the reports.
        auto guard = tables->lock();
        tables->display().takeChanged();
    }
    const std::vector<TagReport> reports = makeReports(distinct, 1 << 16, 42);
    size_t i = 0;
    for (auto _ : state) {
        tables->fileReport(reports[i]);
        i = (i + 1) & (reports.size() - 1);
    }
    state.counters["reports_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes_per_tag"] = double(after - before) / double(distinct);
}
BENCHMARK(BM_FileReport)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kNanosecond);

// The same reports through the read loop's batch: filed a batch at a time, one hold of the lock
// each, with the slots and rows of the reports a few ahead asked for from memory meanwhile.
void BM_FileReportBatched(benchmark::State& state) {
    const uint32_t distinct = uint32_t(state.range(0));
    auto tables = std::make_unique<TagTables>();
    fillTables(*tables, distinct);
    {
        auto guard = tables->lock();
        tables->display().takeChanged();
    }
    const std::vector<TagReport> reports = makeReports(distinct, 1 << 16, 42);
    ReportBatch batch(*tables);
    size_t i = 0;
    for (auto _ : state) {
        batch.add(reports[i], 1000);
        i = (i + 1) & (reports.size() - 1);
    }
    batch.flush();
    state.counters["reports_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FileReportBatched)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kNanosecond);

// The straightforward filing: texts made with snprintf and strftime for every report, rows of
// std::string in two ordered maps keyed by the decimal text, both under one mutex.
class NaiveTables {
public:
    void fileReport(const TagReport& r) {
        char key[12];
        std::snprintf(key, sizeof key, "%u", r.tagNumber);
        Row row;
        row.temperature = "-";
        row.address = "-";
        row.fieldStrength = "-";
        char text[16];
        if (r.reportType == 1) {
            std::snprintf(text, sizeof text, "%d.%02d", r.valueA, r.valueB);
            row.temperature = text;
        } else if (r.reportType == 2) {
            std::snprintf(text, sizeof text, "%d", r.valueA);
            row.address = text;
            std::snprintf(text, sizeof text, "%d", r.valueB);
            row.fieldStrength = text;
        }
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char time[16];
        std::strftime(time, sizeof time, "%H:%M:%S", &local);
        row.time = time;
        row.type = r.reportType;
        std::lock_guard<std::mutex> guard(m_mutex);
        for (auto* table : {&m_display, &m_records}) {
            auto [it, isNew] = table->try_emplace(key, row);
            if (!isNew) {
                const int count = it->second.count;
                it->second = row;
                it->second.count = count + 1;
            }
        }
        ++m_total;
    }

private:
    struct Row {
        std::string time, temperature, address, fieldStrength;
        uint8_t type = 0;
        int count = 1;
    };
    std::mutex m_mutex;
    std::map<std::string, Row> m_display;
    std::map<std::string, Row> m_records;
    int64_t m_total = 0;
};

void BM_FileReportNaive(benchmark::State& state) {
    const uint32_t distinct = uint32_t(state.range(0));
    auto tables = std::make_unique<NaiveTables>();
    for (uint32_t i = 0; i < distinct; ++i) {
        TagReport r;
        r.reportType = 0;
        r.tagNumber = i * 2654435761u;
        tables->fileReport(r);
    }
    const std::vector<TagReport> reports = makeReports(distinct, 1 << 16, 42);
    size_t i = 0;
    for (auto _ : state) {
        tables->fileReport(reports[i]);
        i = (i + 1) & (reports.size() - 1);
    }
    state.counters["reports_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FileReportNaive)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kNanosecond);

// One pass of the read loop past the library call at 1k and 100k distinct tags: the tick read for
// the heartbeat, then the filing. Read once and handed in (as the loop does), or read again inside
// the filing (as it did before).
void BM_ReadLoopPass(benchmark::State& state) {
    const bool handedIn = state.range(0) != 0;
    const uint32_t distinct = uint32_t(state.range(1));
    auto tables = std::make_unique<TagTables>();
    fillTables(*tables, distinct);
    {
        auto guard = tables->lock();
        tables->display().takeChanged();
    }
    const std::vector<TagReport> reports = makeReports(distinct, 1 << 16, 9);
    Clock& clock = Clock::instance();
    uint32_t lastHeartbeat = clock.tickCount();
    size_t i = 0;
    for (auto _ : state) {
        const uint32_t tick = clock.tickCount();
        if (uint32_t(tick - lastHeartbeat) > 6000u) {
            lastHeartbeat = tick;
        }
        if (handedIn) {
            tables->fileReport(reports[i], tick);
        } else {
            tables->fileReport(reports[i]);
        }
        i = (i + 1) & (reports.size() - 1);
    }
    state.SetLabel(handedIn ? "one clock read" : "two clock reads");
}
BENCHMARK(BM_ReadLoopPass)->Args({0, 1000})->Args({1, 1000})->Args({0, 100000})->Args({1, 100000});

// New tags only: the first sighting of each tag (node allocation in both tables).
void BM_FileReportNewTags(benchmark::State& state) {
    auto tables = std::make_unique<TagTables>();
    uint32_t next = 0;
    for (auto _ : state) {
        TagReport r;
        r.reportType = 1;
        r.tagNumber = next++ * 2654435761u;
        tables->fileReport(r);
        if (next == 1000000) {
            state.PauseTiming();
            tables = std::make_unique<TagTables>();
            next = 0;
            state.ResumeTiming();
        }
    }
    state.counters["reports_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FileReportNewTags);

// One block of the read-record file (timer 6) for every distinct tag, while a second thread
// files reports as the read loop does: the longest single filing shows how long the block keeps
// the read loop waiting on the tables lock.
void BM_WriteRecordFile(benchmark::State& state) {
    const uint32_t distinct = uint32_t(state.range(0));
    TextFile::setEncodingName(QStringLiteral("UTF-8"));
    auto tables = std::make_unique<TagTables>();
    fillTables(*tables, distinct);
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/orvel-bench-XXXXXX"));
    if (!folder.isValid()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const QString path = folder.filePath(QStringLiteral("SaveCardRecord.txt"));
    const RecordLabels labels = RecordLabels::current();
    const std::vector<TagReport> reports = makeReports(distinct, 1 << 16, 7);
    std::atomic<bool> stop{false};
    std::atomic<int64_t> longestNs{0};
    std::thread loop([&] {
        size_t i = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            const auto start = std::chrono::steady_clock::now();
            tables->fileReport(reports[i]);
            const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count();
            if (ns > longestNs.load(std::memory_order_relaxed)) {
                longestNs.store(ns, std::memory_order_relaxed);
            }
            i = (i + 1) & (reports.size() - 1);
        }
    });
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
        if (writeRecordFile(*tables, path, labels) != RecordWriteResult::Written) {
            state.SkipWithError("the record file could not be written");
            break;
        }
    }
    stop = true;
    loop.join();
    QFile::remove(path);
    // The whole filing includes being preempted on a busy machine; the wait for the lock is
    // what the record block costs the read loop.
    state.counters["longest_lock_wait_ms"] = double(tables->longestFilingWaitNs()) / 1e6;
    state.counters["tags_per_s"] =
        benchmark::Counter(double(state.iterations()) * distinct, benchmark::Counter::kIsRate);
    state.counters["longest_filing_ms"] = double(longestNs.load()) / 1e6;
}
BENCHMARK(BM_WriteRecordFile)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
