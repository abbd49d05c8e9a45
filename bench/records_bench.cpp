// One period of the read-record file at 1 000 000 distinct tags: the time the window thread
// spends on it. Before: the block taken, sorted, formatted and written all on the calling
// thread. After: only the take (a switch of the record table's count sides under the tables
// lock) on the calling thread, the rest on the record writer's thread. The third figure is the
// whole period through the writer, to show the work moved and not grown. The file is emptied
// between periods, untimed.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "reading/ReadRecords.h"
#include "reading/TagTables.h"

namespace {

constexpr uint32_t kDistinct = 1000000;

uint32_t tagOf(uint32_t i) {
    return i * 2654435761u;
}

TagTables& filledTables() {
    static TagTables* tables = [] {
        auto* t = new TagTables;
        for (uint32_t i = 0; i < kDistinct; ++i) {
            TagReport r;
            r.reportType = uint8_t(i % 3);
            r.tagNumber = tagOf(i);
            r.valueA = uint8_t(i);
            r.valueB = uint8_t(i >> 8);
            t->fileReport(r);
        }
        return t;
    }();
    return *tables;
}

// Some reads between periods, so the counts are not all 0.
void readSome(TagTables& tables, uint32_t round) {
    for (uint32_t i = 0; i < 1000; ++i) {
        TagReport r;
        r.reportType = 0;
        r.tagNumber = tagOf((round * 7919u + i * 104729u) % kDistinct);
        tables.fileReport(r);
    }
}

RecordLabels labels() {
    return {QStringLiteral("卡号："), QStringLiteral("读取次数："),
            QStringLiteral("最后读取时间：")};
}

void empty(const QString& path) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void BM_RecordPeriod_AllOnWindowThread(benchmark::State& state) {
    TagTables& tables = filledTables();
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(kRecordFileName));
    const RecordLabels l = labels();
    uint32_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        empty(path);
        readSome(tables, round++);
        state.ResumeTiming();
        const RecordWriteResult result = writeRecordFile(tables, path, l);
        benchmark::DoNotOptimize(result);
        if (result != RecordWriteResult::Written) {
            state.SkipWithError("record file not written");
            break;
        }
    }
    state.counters["tags"] = double(kDistinct);
}

void runThroughWriter(benchmark::State& state, bool timeTheWrite) {
    TagTables& tables = filledTables();
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(kRecordFileName));
    const RecordLabels l = labels();
    RecordFileWriter writer(tables);
    // One period beforehand: the writer reuses the storage of the block before, as it does
    // from the second period on while reading.
    writer.start(path, l);
    writer.finish();
    uint32_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        empty(path);
        readSome(tables, round++);
        state.ResumeTiming();
        const bool started = writer.start(path, l);
        if (!timeTheWrite) {
            state.PauseTiming();
        }
        const std::optional<RecordWriteResult> result = writer.finish();
        if (!timeTheWrite) {
            state.ResumeTiming();
        }
        if (!started || result != RecordWriteResult::Written) {
            state.SkipWithError("record file not written");
            break;
        }
    }
    state.counters["tags"] = double(kDistinct);
}

void BM_RecordPeriod_WindowThreadPart(benchmark::State& state) {
    runThroughWriter(state, false);
}

void BM_RecordPeriod_WholeThroughWriter(benchmark::State& state) {
    runThroughWriter(state, true);
}

}  // namespace

BENCHMARK(BM_RecordPeriod_AllOnWindowThread)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_RecordPeriod_WindowThreadPart)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_RecordPeriod_WholeThroughWriter)->Unit(benchmark::kMillisecond)->Iterations(8);

BENCHMARK_MAIN();
