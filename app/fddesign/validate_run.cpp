#include "app/fddesign/validate_run.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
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

// Rows copied out of the reader, so that checks on other threads can take them while it reads on.
struct RowBatch {
  static constexpr std::size_t kRows = 4096;
  std::string bytes;
  std::vector<std::size_t> ends;  // of each field, row after row
  std::vector<std::uint64_t> lines;
  std::vector<std::string_view> fields;  // a check's scratch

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
  void feed(TableCheck& check, std::size_t columns, std::vector<std::string_view>& scratch) const {
    std::size_t f = 0;
    for (const std::uint64_t line : lines) {
      scratch.clear();
      for (std::size_t c = 0; c < columns; ++c, ++f) {
        const std::size_t begin = f == 0 ? 0 : ends[f - 1];
        scratch.push_back(std::string_view(bytes).substr(begin, ends[f] - begin));
      }
      check.addRow(scratch, line);
    }
  }
};

// The rules split round robin over `shards` checks, each on a thread of its own, all fed the same
// batches of rows while the reader fills the next: a long table's look-ups miss the caches, and
// the checks of different rules need nothing from each other. Each check sees every row in
// order, so the verdicts are those of one check over all the rules. The verdicts view the
// checks' values, so `checks` must outlive them. False when the table cannot be read; an
// allocation that fails in a check is thrown here.
bool checkSharded(CsvTableReader& table, std::size_t columns, const std::vector<ColumnRule>& rules,
                  EmptyFields empty, std::size_t shards,
                  std::vector<std::unique_ptr<TableCheck>>& checks, std::uint64_t& rows,
                  std::vector<RuleVerdict>& verdicts) {
  for (std::size_t s = 0; s < shards; ++s) {
    std::vector<ColumnRule> part;
    for (std::size_t r = s; r < rules.size(); r += shards) part.push_back(rules[r]);
    checks.push_back(std::make_unique<TableCheck>(columns, std::move(part), empty));
  }
  RowBatch batches[2];
  std::mutex mutex;
  std::condition_variable published, taken;
  std::size_t count = 0;  // batches published
  bool finished = false;
  std::vector<std::size_t> done(shards, 0);
  std::atomic<bool> failed = false;  // a check ran out of memory: the others skip the rest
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
  bool threaded = true;
  try {
    for (std::size_t s = 0; s < shards; ++s) {
      workers.emplace_back([&, s] {
        std::vector<std::string_view> scratch;
        for (std::size_t n = 0;; ++n) {
          {
            std::unique_lock lock(mutex);
            published.wait(lock, [&] { return count > n || finished; });
            if (count == n) return;
          }
          try {
            if (!failed) batches[n % 2].feed(*checks[s], columns, scratch);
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
    // No more threads to be had: this one feeds every check.
    stop();
    workers.clear();
    threaded = false;
  }
  if (!threaded) {
    CsvRow row;
    while (table.next(row)) {
      for (const std::unique_ptr<TableCheck>& check : checks) check->addRow(row.fields, row.line);
    }
  } else {
    try {
      bool more = true;
      for (std::size_t n = 0; more; ++n) {
        // The slot was last filled with batch n - 2: every check must be past it.
        {
          std::unique_lock lock(mutex);
          taken.wait(lock, [&] {
            return std::all_of(done.begin(), done.end(),
                               [&](std::size_t d) { return d + 2 >= n + 1; });
          });
        }
        RowBatch& batch = batches[n % 2];
        batch.clear();
        CsvRow row;
        while (batch.lines.size() < RowBatch::kRows && (more = table.next(row))) batch.add(row);
        if (!batch.lines.empty()) publish(false);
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
  // The verdicts view the values the checks keep.
  std::optional<TableCheck> check;
  std::vector<std::unique_ptr<TableCheck>> checks;
  if (shards <= 1) {
    check.emplace(answer.columns, std::move(rules), request.empty);
    CsvRow row;
    while (table.next(row)) check->addRow(row.fields, row.line);
    if (table.error()) return tableFault(tablePath, *table.error());
    answer.rows = check->rows();
    answer.verdicts = check->verdicts();
  } else if (!checkSharded(table, answer.columns, rules, request.empty, shards, checks, answer.rows,
                           answer.verdicts)) {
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
