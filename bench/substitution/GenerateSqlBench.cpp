// GenerateSql on a ~64 MiB batch of inserts, next to a plain copy of as many result bytes into a
// fresh buffer, measured in the same run: the ratio of the two is the figure that matters.
#include "GenerateSql.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Each insert line is 54 bytes, so the statements alone come to 64.8 million bytes, about 62 MiB.
constexpr int kRows = 1'200'000;

// The same text in UTF-8 and in UTF-16.
struct Text {
  std::string bytes;
  std::u16string units;

  // Widens byte by byte, one unit for each, which is right only for bytes below 0x80; other text
  // goes through Chinese.
  void Ascii(std::string_view ascii) {
    bytes += ascii;
    units.append(ascii.begin(), ascii.end());
  }
  // The caller passes the same text twice, as nothing here converts it: 加急配送 is 12 bytes but 4
  // units.
  void Chinese(std::string_view utf8, std::u16string_view utf16) {
    bytes += utf8;
    units += utf16;
  }
};

struct Batch {
  Text sql;
  Text parameters;
};

// Built on the first call and shared from then on. The benchmarks call it before their timed
// loops, so building it is not measured.
const Batch& TheBatch() {
  static const Batch batch = [] {
    Batch b;
    for (int row = 0; row < kRows; ++row) {
      b.sql.Ascii("insert into t_order(id, name, note) values (?, ?, ?);\n");
      b.parameters.Ascii(std::to_string(row) + ", ");
      // Row 0 gets both the apostrophe and the Chinese value, as does every 35th row after it; row
      // 1 reads "1, customer 1, plain,". The comma ending each row joins its values to the next
      // row's in one list.
      if (row % 7 == 0) {
        b.parameters.Ascii("O'Brien");
      } else {
        b.parameters.Ascii("customer " + std::to_string(row));
      }
      b.parameters.Ascii(", ");
      if (row % 5 == 0) {
        b.parameters.Chinese("加急配送", u"加急配送");
      } else {
        b.parameters.Ascii("plain");
      }
      b.parameters.Ascii(",\n");
    }
    b.parameters.Ascii("end");  // the closing statement's single value
    b.sql.Ascii("select ?;");
    return b;
  }();
  return batch;
}

// Counts bytes, not characters: a unit is 1 byte in std::string and 2 in std::u16string, so the
// rates of both encodings compare.
template <class String>
void Report(benchmark::State& state, const String& result) {
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(result.size() * sizeof(result[0])));
}

void BM_GenerateSqlBytes(benchmark::State& state) {
  const auto& b = TheBatch();
  std::string last;
  for (auto _ : state) {
    auto result = GenerateSql(b.sql.bytes, b.parameters.bytes);
    benchmark::DoNotOptimize(result.text.data());
    // Moving keeps the last text for Report without a copy; replacing the previous one frees its
    // buffer within the timed loop.
    last = std::move(result.text);
  }
  Report(state, last);
}

// The text is generated once, before timing. Each round then allocates, fills and frees a new
// string.
void BM_CopyResultBytes(benchmark::State& state) {
  const auto result = GenerateSql(TheBatch().sql.bytes, TheBatch().parameters.bytes).text;
  for (auto _ : state) {
    std::string copy(result);
    benchmark::DoNotOptimize(copy.data());
  }
  Report(state, result);
}

void BM_GenerateSqlUtf16(benchmark::State& state) {
  const auto& b = TheBatch();
  std::u16string last;
  for (auto _ : state) {
    auto result = GenerateSql(b.sql.units, b.parameters.units);
    benchmark::DoNotOptimize(result.text.data());
    last = std::move(result.text);
  }
  Report(state, last);
}

void BM_CopyResultUtf16(benchmark::State& state) {
  const auto result = GenerateSql(TheBatch().sql.units, TheBatch().parameters.units).text;
  for (auto _ : state) {
    std::u16string copy(result);
    benchmark::DoNotOptimize(copy.data());
  }
  Report(state, result);
}

}  // namespace

// Each generator is followed by the copy of its own result, so the two rows to compare print
// together.
BENCHMARK(BM_GenerateSqlBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyResultBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateSqlUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyResultUtf16)->Unit(benchmark::kMillisecond);
