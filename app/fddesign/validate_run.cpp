#include "app/fddesign/validate_run.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/fddesign/design_json.h"
#include "app/fddesign/design_text.h"
#include "model/data/table_check.h"

namespace fdp {
namespace {

DesignRun tableFault(std::string_view path, const CsvError& error) {
  return designMisuse(std::string(path) + ": line " + std::to_string(error.line) + ": " +
                      error.message);
}

// Rows copied out of the reader, so that threads can number and check them while it reads on.
struct RowBatch {
  static constexpr std::size_t kRows = 4096;
  std::string bytes;
  std::vector<std::size_t> ends;  // of each field, row after row
  std::vector<std::uint64_t> lines;
  std::vector<std::string_view> fields;     // by row, then column, once the batch is full
  std::vector<std::uint32_t> numbers;       // likewise, the fields' numbers
  std::vector<char> empty;                  // likewise, whether a field is empty
  std::atomic<std::size_t> nextColumn = 0;  // the next of the used columns to number

  void clear() {
    bytes.clear();
    ends.clear();
    lines.clear();
  }
  void add(const CsvRow& row) {
    for (std::string_view field : row.fields) {
      bytes += field;
      ends.push_back(bytes.size());
    }
    lines.push_back(row.line);
  }
  // Views the bytes, which no longer move.
  void seal() {
    fields.resize(ends.size());
    for (std::size_t f = 0; f < ends.size(); ++f) {
      const std::size_t begin = f == 0 ? 0 : ends[f - 1];
      fields[f] = std::string_view(bytes).substr(begin, ends[f] - begin);
    }
    numbers.resize(ends.size());
    empty.resize(ends.size());
    nextColumn = 0;
  }
  // Numbers used columns until none is left; several threads may share the work.
  void number(TableValues& values, std::span<const std::uint32_t> used) {
    for (std::size_t i; (i = nextColumn++) < used.size();) {
      values.numberColumn(used[i], lines.size(), fields.data(), numbers.data(), empty.data());
    }
  }
  void check(TableCheck& check) const {
    check.addNumberedRows(numbers.data(), empty.data(), lines);
  }
};

// The columns some rule names, ascending.
std::vector<std::uint32_t> usedColumns(std::size_t columns, const std::vector<ColumnRule>& rules) {
  std::vector<char> used(columns, 0);
  for (const ColumnRule& rule : rules) {
    for (std::uint32_t c : rule.lhs) used[c] = 1;
    for (std::uint32_t c : rule.rhs) used[c] = 1;
  }
  std::vector<std::uint32_t> out;
  for (std::uint32_t c = 0; c < columns; ++c) {
    if (used[c] != 0) out.push_back(c);
  }
  return out;
}

// The rules split round robin over `shards` checks, all over one numbering of the values. Each
// batch of rows is numbered column by column by whichever thread comes first, and once every
// column is numbered, checked by each thread against its own check's rules, while the reader
// fills the next batch: a long table's look-ups miss the caches, and neither the columns nor the
// rules of different checks need anything from each other. Each check sees every row in order,
// so the verdicts are those of one check over all the rules. With one shard, or no thread to be
// had, this thread does it all, batch after batch. The verdicts view `values`, which must
// outlive them. False when the table cannot be read; an allocation that fails in a thread is
// thrown here.
bool checkSharded(CsvTableReader& table, TableValues& values, const std::vector<ColumnRule>& rules,
                  EmptyFields empty, std::size_t shards,
                  std::vector<std::unique_ptr<TableCheck>>& checks, std::uint64_t& rows,
                  std::vector<RuleVerdict>& verdicts) {
  const std::vector<std::uint32_t> used = usedColumns(values.columns(), rules);
  for (std::size_t s = 0; s < shards; ++s) {
    std::vector<ColumnRule> part;
    for (std::size_t r = s; r < rules.size(); r += shards) part.push_back(rules[r]);
    checks.push_back(std::make_unique<TableCheck>(values, std::move(part), empty));
  }
  RowBatch batches[2];
  const auto fill = [&table](RowBatch& batch) {
    batch.clear();
    CsvRow row;
    bool more = true;
    while (batch.lines.size() < RowBatch::kRows && (more = table.next(row))) batch.add(row);
    batch.seal();
    return more;
  };
  std::mutex mutex;
  std::condition_variable published, taken;
  std::size_t count = 0;  // batches published
  bool finished = false;
  std::vector<std::size_t> done(shards, 0);
  std::atomic<bool> failed = false;  // a thread ran out of memory: the others skip the rest
  std::barrier numbered(static_cast<std::ptrdiff_t>(shards));
  const auto publish = [&](bool last) {
    {
      const std::lock_guard lock(mutex);
      if (last) {
        finished = true;
      } else {
        ++count;
      }
    }
    published.notify_all();
  };
  std::vector<std::thread> workers;
  // Every thread is joined before anything is thrown on.
  const auto stop = [&] {
    publish(true);
    for (std::thread& worker : workers) worker.join();
  };
  bool threaded = shards > 1;
  try {
    for (std::size_t s = 0; threaded && s < shards; ++s) {
      workers.emplace_back([&, s] {
        for (std::size_t n = 0;; ++n) {
          {
            std::unique_lock lock(mutex);
            published.wait(lock, [&] { return count > n || finished; });
            if (count == n) return;
          }
          RowBatch& batch = batches[n % 2];
          try {
            if (!failed) batch.number(values, used);
          } catch (const std::bad_alloc&) {
            failed = true;
          }
          numbered.arrive_and_wait();
          try {
            if (!failed) batch.check(*checks[s]);
          } catch (const std::bad_alloc&) {
            failed = true;
          }
          {
            const std::lock_guard lock(mutex);
            done[s] = n + 1;
          }
          taken.notify_one();
        }
      });
    }
  } catch (const std::system_error&) {
    // No more threads to be had: this one does it all.
    stop();
    workers.clear();
    threaded = false;
  }
  if (!threaded) {
    for (bool more = true; more;) {
      more = fill(batches[0]);
      batches[0].number(values, used);
      for (const std::unique_ptr<TableCheck>& check : checks) batches[0].check(*check);
    }
  } else {
    try {
      bool more = true;
      for (std::size_t n = 0; more; ++n) {
        // The slot was last filled with batch n - 2: every thread must be past it.
        {
          std::unique_lock lock(mutex);
          taken.wait(lock, [&] {
            return std::all_of(done.begin(), done.end(),
                               [&](std::size_t d) { return d + 2 >= n + 1; });
          });
        }
        more = fill(batches[n % 2]);
        if (!batches[n % 2].lines.empty()) publish(false);
      }
    } catch (...) {
      stop();
      throw;
    }
    stop();
  }
  if (failed) throw std::bad_alloc();
  if (table.error()) return false;
  rows = table.rows();
  verdicts.assign(rules.size(), {});
  for (std::size_t s = 0; s < shards; ++s) {
    std::vector<RuleVerdict> part = checks[s]->verdicts();
    for (std::size_t i = 0; i < part.size(); ++i) verdicts[s + i * shards] = std::move(part[i]);
  }
  return true;
}

}  // namespace

DesignRun runValidate(const DesignRequest& request, const Decomposition& record,
                      std::span<const InputWarning> warnings, CsvTableReader& table,
                      std::string_view tablePath) {
  if (request.strict && !warnings.empty()) return designMisuse(std::string(kStrictStop));
  const RankedRecord ranked = rankRecord(record);
  if (!table.readHeader()) return tableFault(tablePath, *table.error());

  std::vector<ColumnRule> rules;
  ValidateAnswer answer;
  std::string message = validateRules(ranked, table.header(), rules, answer.over);
  if (!message.empty()) return designMisuse(std::string(tablePath) + ": " + message);
  answer.columns = table.header().size();
  answer.empty = request.empty;

  std::size_t shards = request.threads;
  if (shards == 0) shards = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
  shards = std::min(shards, rules.size());
  // The verdicts view the values.
  TableValues values(answer.columns);
  std::vector<std::unique_ptr<TableCheck>> checks;
  if (!checkSharded(table, values, rules, request.empty, std::max<std::size_t>(shards, 1), checks,
                    answer.rows, answer.verdicts)) {
    return tableFault(tablePath, *table.error());
  }

  DesignRun run;
  for (const RuleVerdict& v : answer.verdicts) {
    if (!v.holds) run.outcome = DesignRun::Outcome::kRequirementFails;
  }
  if (request.json) {
    appendValidateJson({designCommandName(DesignCommand::kValidate), warnings}, ranked, answer,
                       run.out);
  } else {
    appendValidateText(ranked, answer, run.out);
  }
  return run;
}

}  // namespace fdp
