// Interning every name of the wide input: NameTable's own hash table against the same table
// built on absl::flat_hash_map, line by line as the reader hands the names over. Both must give
// every name the same number, or the run fails.
#include <absl/container/flat_hash_map.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/line_parser.h"
#include "bench/generators.h"
#include "model/core/name_table.h"

namespace fdp::bench {
namespace {

// NameTable's interface over absl::flat_hash_map: names stored once in blocks, their numbers in
// order of first appearance, their prefixes kept for sorting.
class AbslNameTable {
 public:
  void internAll(std::span<const std::string_view> names, std::span<AttributeId> ids,
                 std::span<std::uint64_t> prefixes) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (const auto found = ids_.find(names[i]); found != ids_.end()) {
        ids[i] = found->second;
      } else {
        // The key must view the stored copy, not the caller's line.
        const std::string_view stored = store(names[i]);
        ids[i] = static_cast<AttributeId>(names_.size());
        names_.push_back(stored);
        prefixes_.push_back(NameTable::prefixOf(stored));
        ids_.emplace(stored, ids[i]);
      }
      prefixes[i] = prefixes_[ids[i]];
    }
  }
  std::size_t size() const { return names_.size(); }

 private:
  std::string_view store(std::string_view name) {
    if (name.size() > freeSize_) {
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock + name.size()));
      free_ = blocks_.back().get();
      freeSize_ = kBlock + name.size();
    }
    if (!name.empty()) std::memcpy(free_, name.data(), name.size());
    const std::string_view stored(free_, name.size());
    free_ += name.size();
    freeSize_ -= name.size();
    return stored;
  }

  static constexpr std::size_t kBlock = 64 * 1024;
  absl::flat_hash_map<std::string_view, AttributeId> ids_;
  std::vector<std::string_view> names_;
  std::vector<std::uint64_t> prefixes_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  std::size_t freeSize_ = 0;
};

// Google Benchmark exits with status 0 after SkipWithError; this makes a wrong answer fail the run.
bool anyWrongAnswer = false;

struct Lines {
  std::string text;
  std::vector<std::vector<std::string_view>> names;  // per line, each side of a dependency apart
  std::size_t total = 0;
};

const Lines& wideLines() {
  static const Lines lines = [] {
    Lines out;
    out.text = wideInput(1, false);
    const LineParser parser;
    std::string_view rest = out.text;
    bool schemas = true;
    std::vector<std::string_view> names;
    while (!rest.empty()) {
      const std::size_t end = std::min(rest.find('\n'), rest.size());
      const std::string_view line = rest.substr(0, end);
      rest.remove_prefix(std::min(end + 1, rest.size()));
      if (schemas && line.empty()) {
        schemas = false;
        continue;
      }
      for (std::string_view part :
           schemas ? std::vector{line}
                   : std::vector{parser.leftSide(line), parser.rightSide(line)}) {
        parser.splitNames(part, names);
        out.total += names.size();
        out.names.push_back(names);
      }
    }
    return out;
  }();
  return lines;
}

template <class Table>
std::vector<AttributeId> internEverything(Table& table, const Lines& lines) {
  std::vector<AttributeId> all, ids;
  std::vector<std::uint64_t> prefixes;
  all.reserve(lines.total);
  for (const auto& names : lines.names) {
    ids.resize(names.size());
    prefixes.resize(names.size());
    table.internAll(names, ids, prefixes);
    all.insert(all.end(), ids.begin(), ids.end());
  }
  return all;
}

template <class Table>
void internCase(benchmark::State& state) {
  const Lines& lines = wideLines();
  std::vector<AttributeId> ids;
  for (auto _ : state) {
    Table table;
    ids = internEverything(table, lines);
    benchmark::DoNotOptimize(ids.data());
  }
  // The other table's numbers are the known answer.
  AbslNameTable absl;
  NameTable ours;
  if (internEverything(absl, lines) != internEverything(ours, lines) || ids.size() != lines.total) {
    anyWrongAnswer = true;
    state.SkipWithError("the tables numbered the names differently");
  }
  state.counters["names"] = static_cast<double>(lines.total);
}

void BM_InternNameTable(benchmark::State& state) { internCase<NameTable>(state); }
void BM_InternAbslFlatHashMap(benchmark::State& state) { internCase<AbslNameTable>(state); }

BENCHMARK(BM_InternNameTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InternAbslFlatHashMap)->Unit(benchmark::kMillisecond);

}  // namespace

bool failed() { return anyWrongAnswer; }

}  // namespace fdp::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return fdp::bench::failed() ? 1 : 0;
}
