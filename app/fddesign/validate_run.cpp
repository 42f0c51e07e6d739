#include "app/fddesign/validate_run.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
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
  // The first batches are shorter, so that the threads start on a table while it is read: a
  // table of a few thousand rows would otherwise be read whole before any check.
  static constexpr std::size_t kFirstRows = 256;
  static std::size_t rowsOf(std::size_t batch) {
    return batch >= 4 ? kRows : std::min(kRows, kFirstRows << batch);
  }
  // Field ends are 32 bits, half the bytes to write and read again: a batch stops taking rows
  // past a GB, so only a row of over 3 GB is too long for it.
  static constexpr std::size_t kBytes = std::size_t{1} << 30;
  std::string bytes;
  std::vector<std::uint32_t> ends;     // of each field in the bytes, by row, then column
  std::vector<std::uint64_t> lines;    // by row
  std::vector<std::uint32_t> numbers;  // the fields' numbers, by row, then column
  std::vector<char> empty;             // likewise, whether a field is empty

  // Fills the batch with up to `most` rows of the table; false when the table has no more rows.
  bool fill(CsvTableReader& table, std::size_t most = kRows) {
    bytes.clear();
    ends.clear();
    lines.clear();
    // Room for the whole batch at once: growing it row by row costs page faults over again.
    const std::size_t width = table.header().size();
    ends.reserve(most * width);
    lines.reserve(most);
    numbers.reserve(most * width);
    empty.reserve(most * width);
    CsvRow row;
    bool more = true;
    while (lines.size() < most && bytes.size() < kBytes && (more = table.next(row))) {
      if (row.bytes.size() > std::numeric_limits<std::uint32_t>::max() - bytes.size()) {
        throw std::bad_alloc();
      }
      auto end = static_cast<std::uint32_t>(bytes.size());
      bytes += row.bytes;
      for (std::string_view field : row.fields) {
        ends.push_back(end += static_cast<std::uint32_t>(field.size()));
      }
      lines.push_back(row.line);
    }
    numbers.resize(ends.size());
    empty.resize(ends.size());
    return more;
  }
  // `fields` is scratch.
  void number(TableValues& values, std::uint32_t column, std::vector<std::string_view>& fields) {
    const std::size_t width = values.columns();
    fields.resize(lines.size());
    for (std::size_t r = 0; r < lines.size(); ++r) {
      const std::size_t f = r * width + column;
      const std::size_t begin = f == 0 ? 0 : ends[f - 1];
      fields[r] = std::string_view(bytes).substr(begin, ends[f] - begin);
    }
    values.numberColumn(column, fields, numbers.data(), empty.data());
  }
  void check(TableCheck& check) const {
    check.addNumberedRows(numbers.data(), empty.data(), lines);
  }
  // The rows of a table of `tableBytes` (0 when not known) that begins with this batch, as its
  // share of the bytes tells: each field's bytes and one for the comma or line end after it.
  std::uint64_t tableRows(std::uint64_t tableBytes) const {
    const std::size_t held = bytes.size() + ends.size();
    if (held == 0) return 0;
    return static_cast<std::uint64_t>(static_cast<double>(tableBytes) / static_cast<double>(held) *
                                      static_cast<double>(lines.size()));
  }
  // Tells the checks how many rows to expect once the first batch is in, before any has it.
  void tellRows(std::uint64_t tableBytes,
                const std::vector<std::unique_ptr<TableCheck>>& checks) const {
    const std::uint64_t rows = tableRows(tableBytes);
    if (rows == 0) return;
    for (const std::unique_ptr<TableCheck>& check : checks) check->expectRows(rows);
  }
};

// The size of the table's file, 0 when it is not a file (a pipe, say) or cannot be told.
std::uint64_t tableBytes(std::string_view path) {
  std::error_code error;
  const std::filesystem::path file(path);
  if (!std::filesystem::is_regular_file(file, error)) return 0;
  const std::uintmax_t bytes = std::filesystem::file_size(file, error);
  return error ? 0 : bytes;
}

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

// The work on the batches of rows, as tasks that any thread takes: numbering one column of a
// batch, and checking a batch against one check's rules once all its columns are numbered and
// the check has had the batch before. So one batch's checks overlap the next batch's numbering,
// and a column slow to number holds up no thread. The reader fills a slot again once every check
// is past the batch in it.
class BatchWork {
 public:
  // Eight, so that the reader reads on past the short first batches while the checks size their
  // tables on them (four held 3,840 rows, and it waited).
  static constexpr std::size_t kSlots = 8;
  static constexpr std::size_t kShortBatches = 16;

  BatchWork(TableValues& values, std::vector<std::uint32_t> used,
            std::vector<std::unique_ptr<TableCheck>>& checks, std::uint64_t tableBytes)
      : tableBytes_(tableBytes),
        values_(values),
        used_(std::move(used)),
        checks_(checks),
        checked_(checks.size(), 0),
        checking_(checks.size(), 0),
        numbered_(used_.size(), 0),
        numbering_(used_.size(), 0),
        scratch_(used_.size()) {}

  // The reader's side: fills batch after batch while threads work on the ones before. Call
  // finish() after it, also when it throws.
  void read(CsvTableReader& table) {
    for (bool more = true; more;) {
      Slot* slot = nullptr;
      {
        std::unique_lock lock(mutex_);
        // The slot last held batch filled - kSlots.
        changed_.wait(lock, [&] {
          return failed_ || std::all_of(checked_.begin(), checked_.end(),
                                        [&](std::size_t c) { return c + kSlots > filled_; });
        });
        if (failed_) break;
        slot = &slots_[filled_ % kSlots];
      }
      more = slot->batch.fill(table, RowBatch::rowsOf(filled_));
      if (slot->batch.lines.empty()) break;
      if (filled_ == 0 && more) slot->batch.tellRows(tableBytes_, checks_);
      {
        const std::lock_guard lock(mutex_);
        slot->numbered = 0;
        ++filled_;
      }
      changed_.notify_all();
    }
  }
  // No more batches come: the threads finish those there are.
  void finish() {
    {
      const std::lock_guard lock(mutex_);
      finished_ = true;
    }
    changed_.notify_all();
  }

  // A thread's side: takes tasks until every batch is checked. An allocation that fails stops
  // everything, and failed() tells it.
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      Task task;
      changed_.wait(lock, [&] { return failed_ || take(task) || allDone(); });
      if (failed_ || task.kind == Task::kNone) return;
      lock.unlock();
      bool ok = true;
      try {
        if (task.kind == Task::kNumber) {
          task.slot->batch.number(values_, used_[task.index], scratch_[task.index]);
        } else {
          task.slot->batch.check(*checks_[task.index]);
        }
      } catch (const std::bad_alloc&) {
        ok = false;
      }
      lock.lock();
      if (!ok) failed_ = true;
      if (task.kind == Task::kNumber) {
        ++task.slot->numbered;
        ++numbered_[task.index];
        numbering_[task.index] = 0;
      } else {
        ++checked_[task.index];
        checking_[task.index] = 0;
      }
      changed_.notify_all();
    }
  }

  bool failed() const { return failed_; }
  // Whether the table read is short: in a long one the reader is the bottleneck, and threads
  // beyond the first few would only share its memory bandwidth. Reader's side.
  bool isShort() const { return filled_ <= kShortBatches; }

 private:
  struct Slot {
    RowBatch batch;
    std::size_t numbered = 0;  // columns numbered
  };
  struct Task {
    enum Kind { kNone, kNumber, kCheck } kind = kNone;
    Slot* slot = nullptr;
    std::size_t index = 0;  // a used column's or a check's
  };

  // Under the lock: the oldest check that can go on, or else the oldest column to number.
  bool take(Task& task) {
    for (std::size_t c = 0; c < checks_.size(); ++c) {
      const std::size_t n = checked_[c];
      if (checking_[c] != 0 || n >= filled_) continue;
      Slot& slot = slots_[n % kSlots];
      if (slot.numbered < used_.size()) continue;
      checking_[c] = 1;
      task = {Task::kCheck, &slot, c};
      return true;
    }
    // A column's values are numbered batch after batch, by one thread at a time.
    std::size_t best = used_.size();
    for (std::size_t c = 0; c < used_.size(); ++c) {
      if (numbering_[c] != 0 || numbered_[c] >= filled_) continue;
      if (best == used_.size() || numbered_[c] < numbered_[best]) best = c;
    }
    if (best == used_.size()) return false;
    numbering_[best] = 1;
    task = {Task::kNumber, &slots_[numbered_[best] % kSlots], best};
    return true;
  }
  bool allDone() const {
    return finished_ && std::all_of(checked_.begin(), checked_.end(),
                                    [&](std::size_t c) { return c == filled_; });
  }

  const std::uint64_t tableBytes_;
  TableValues& values_;
  const std::vector<std::uint32_t> used_;
  std::vector<std::unique_ptr<TableCheck>>& checks_;
  Slot slots_[kSlots];
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t filled_ = 0;             // batches filled
  std::vector<std::size_t> checked_;   // by check, the batches it has had
  std::vector<char> checking_;         // by check, whether a thread has it now
  std::vector<std::size_t> numbered_;  // by used column, the batches numbered
  std::vector<char> numbering_;        // by used column, whether a thread has it now
  std::vector<std::vector<std::string_view>> scratch_;  // by used column, for its thread
  bool finished_ = false;
  bool failed_ = false;
};

// The rules split round robin over `shards` checks, all over one numbering of the values, worked
// on by threads while this one reads: a long table's look-ups miss the caches, and neither the
// columns nor the rules of different checks need anything from each other. Each check sees every
// row in order, so the verdicts are those of one check over all the rules. `start` threads begin;
// once a short table is read, more join, up to one a check, so that what is left of its work is
// spread. With one shard, or no thread to be had, this thread does it all, batch after batch. The
// verdicts view `values`, which must outlive them. `tableBytes`, the size of the table's file
// (0 when not known), tells the checks how long a table to expect. False when the table cannot be
// read; an allocation that fails in a thread is thrown here.
bool checkSharded(CsvTableReader& table, std::uint64_t tableBytes, TableValues& values,
                  const std::vector<ColumnRule>& rules, EmptyFields empty, std::size_t shards,
                  std::size_t start, std::vector<std::unique_ptr<TableCheck>>& checks,
                  std::uint64_t& rows, std::vector<RuleVerdict>& verdicts) {
  std::vector<std::uint32_t> used = usedColumns(values.columns(), rules);
  for (std::size_t s = 0; s < shards; ++s) {
    std::vector<ColumnRule> part;
    for (std::size_t r = s; r < rules.size(); r += shards) part.push_back(rules[r]);
    checks.push_back(std::make_unique<TableCheck>(values, std::move(part), empty));
  }
  bool threaded = shards > 1;
  if (threaded) {
    BatchWork work(values, used, checks, tableBytes);
    std::vector<std::thread> workers;
    workers.reserve(shards);
    std::size_t most = shards;
    const auto addWorker = [&] {
      if (workers.size() >= most) return false;
      try {
        workers.emplace_back([&work] { work.work(); });
      } catch (const std::system_error&) {
        // Fewer threads than asked for: those there are do the work.
        most = workers.size();
        return false;
      }
      return true;
    };
    while (workers.size() < start && addWorker()) {
    }
    threaded = !workers.empty();
    if (threaded) {
      // Every thread is joined before anything is thrown on.
      std::exception_ptr fault;
      try {
        work.read(table);
      } catch (...) {
        fault = std::current_exception();
      }
      work.finish();
      if (!fault && work.isShort()) {
        while (addWorker()) {
        }
      }
      for (std::thread& worker : workers) worker.join();
      if (fault) std::rethrow_exception(fault);
      if (work.failed()) throw std::bad_alloc();
    }
  }
  if (!threaded) {
    RowBatch batch;
    std::vector<std::string_view> scratch;
    for (bool more = true, first = true; more; first = false) {
      more = batch.fill(table);
      if (first && more) batch.tellRows(tableBytes, checks);
      for (std::uint32_t c : used) batch.number(values, c, scratch);
      for (const std::unique_ptr<TableCheck>& check : checks) batch.check(*check);
    }
  }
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

  // Four threads keep up with the reader on long tables; more would only share its memory
  // bandwidth there, but they shorten a short table's work.
  std::size_t shards = request.threads;
  std::size_t start = shards;
  if (shards == 0) {
    shards = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    start = std::min<std::size_t>(shards, 4);
  }
  shards = std::min(shards, rules.size());
  // The verdicts view the values. The checks' tables go with the run, so that a program about
  // to exit need not give back their mappings one by one.
  struct Workings {
    explicit Workings(std::size_t columns) : values(columns) {}
    TableValues values;
    std::vector<std::unique_ptr<TableCheck>> checks;
  };
  auto workings = std::make_shared<Workings>(answer.columns);
  if (!checkSharded(table, tableBytes(tablePath), workings->values, rules, request.empty,
                    std::max<std::size_t>(shards, 1), start, workings->checks, answer.rows,
                    answer.verdicts)) {
    return tableFault(tablePath, *table.error());
  }

  DesignRun run;
  run.workings = std::move(workings);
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
