// Writing and reading a full Data sheet (16384 x 256 numbers): Excel 5 against plain
// tab-separated text made with to_chars/from_chars, and the program's own text types.
#include "sheet/SheetModel.h"
#include "sheet/WorksheetFile.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <string>

namespace {

// Built on the first call and shared by the benchmarks from then on, so they must only read it.
// Callers fetch it ahead of their timing loops, which keeps the filling out of the results.
const SheetModel& fullBook()
{
    static SheetModel* book = [] {
        auto* m = new SheetModel;
        // Cell (1, 0) gets 0.001 + 0 + 1/2 = 0.501. The divisor starts at 1, so it is never zero,
        // and the fractions give many cells long decimals to write and parse.
        for (int r = 0; r < SheetModel::kRows; ++r)
            for (int c = 0; c < SheetModel::kColumns; ++c)
                m->setNumber(0, r, c, r * 0.001 + c * 1.37 + 1.0 / (r + c + 1));
        return m;
    }();
    return *book;
}

// Reported as the items of one iteration, so the rates read as cells per second.
constexpr int64_t kCells = int64_t(SheetModel::kRows) * SheetModel::kColumns;

std::string plainTsv(const Sheet& sheet)
{
    std::string out;
    // Room for 24 characters a cell up front keeps regrowth of the string out of the timing.
    out.reserve(size_t(kCells) * 24);
    char buf[32];
    const CellStore& cells = sheet.cells();
    for (int r = 0; r < SheetModel::kRows; ++r) {
        for (int c = 0; c < SheetModel::kColumns; ++c) {
            if (c)
                out += '\t';
            // The shortest round-trip form of a double takes at most 24 characters, so the 32-byte
            // buffer always suffices. The text is not null-terminated; res.ptr marks its end.
            auto res = std::to_chars(buf, buf + sizeof buf, cells.number(r, c));
            out.append(buf, res.ptr);
        }
        out += "\r\n";
    }
    return out;
}

void BM_WriteFile(benchmark::State& state, int type)
{
    const SheetModel& book = fullBook();
    for (auto _ : state) {
        QByteArray bytes;
        WorksheetFile::WriteBytes(book, 0, type, &bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}

void BM_ReadFile(benchmark::State& state, int type)
{
    QByteArray bytes;
    // The file is made once before the loop, so only reading is timed.
    WorksheetFile::WriteBytes(fullBook(), 0, type, &bytes);
    for (auto _ : state) {
        // A new model each time means no iteration reads into cells left by the last; its
        // construction and destruction count towards the time.
        SheetModel m;
        int readType = 0;
        if (WorksheetFile::ReadBytes(bytes, m, &readType) != WorksheetFile::Result::Ok)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(m.number(0, 100, 100));
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}

void BM_WritePlainTsv(benchmark::State& state)
{
    const Sheet& sheet = fullBook().sheet(0);
    for (auto _ : state) {
        std::string text = plainTsv(sheet);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}

// Parses only what plainTsv writes: a number in every cell, single tabs between cells and CRLF
// after each row, including the last.
void BM_ReadPlainTsv(benchmark::State& state)
{
    const std::string text = plainTsv(fullBook().sheet(0));
    for (auto _ : state) {
        Sheet sheet;
        const char* p = text.data();
        const char* end = p + text.size();
        int r = 0, c = 0;
        while (p < end) {
            double v;
            // from_chars stops at the first character that is not part of the number, leaving
            // res.ptr on the tab or the CR.
            auto res = std::from_chars(p, end, v);
            sheet.cells().setNumber(r, c, v);
            p = res.ptr;
            if (p < end && *p == '\t') {
                ++p;
                ++c;
            } else {
                // Whatever is not a tab is taken as a two-character line end. For "5", tab, "7",
                // CRLF, the 5 goes to (0, 0) and the 7 to (0, 1), then reading moves to (1, 0).
                // The last CRLF brings p exactly to end.
                p += 2; // CRLF
                ++r;
                c = 0;
            }
        }
        benchmark::DoNotOptimize(sheet.cells().number(100, 100));
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}

} // namespace

BENCHMARK_CAPTURE(BM_WriteFile, Excel5, WorksheetFile::Excel5)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WritePlainTsv)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_ReadFile, Excel5, WorksheetFile::Excel5)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadPlainTsv)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_WriteFile, Excel4, WorksheetFile::Excel4)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ReadFile, Excel4, WorksheetFile::Excel4)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_WriteFile, ValuesOnlyText, WorksheetFile::TabValues)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ReadFile, ValuesOnlyText, WorksheetFile::TabValues)->Unit(benchmark::kMillisecond)->Iterations(3);

// The library's own main creates no Qt application object, so benchmarks added here must not
// depend on one.
BENCHMARK_MAIN();
