#include "model/data/table_check.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <limits>
#include <map>
#include <utility>

#include "model/core/internal/large_allocator.h"
#include "model/core/name_table.h"

namespace fdp {
namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
constexpr int kEmptySet = -1;
// Rows are numbered as they come and checked this many at a time: each set's look-ups go through
// them in turn, the load of a look-up kAhead rows on issued, so that the cache misses overlap.
constexpr std::size_t kBatch = 128;
constexpr std::size_t kAhead = 32;
// A table of at most this many rows has its tables sized once, after kSizeAfter rows: a longer
// one's first rows tell too little of how many distinct tuples it will hold.
constexpr std::uint64_t kShortRows = std::uint64_t{1} << 16;
constexpr std::uint64_t kSizeAfter = kBatch;

// The blocks of one check's tables, carved out of chunks of memory it keeps: a table of a few
// hundred KB that has its own mapping lies in small pages, and a check with dozens of them misses
// the TLB more often than not; one that has a huge page of its own costs the kernel 2 MB of
// zeroing. So, past a first chunk in small pages, chunks are huge pages shared by all the tables.
// Blocks are whole pages, no more (a table sized once for its tuples is seldom a power of two),
// and a freed block or the end of a chunk too short for the next is kept for a later block it
// can hold; the chunks go back with the check. Blocks of a MB and more have mappings of their
// own, as LargeVector's.
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() {
    for (const Chunk& chunk : chunks_) ::munmap(chunk.begin, chunk.bytes);
  }

  void* allocate(std::size_t bytes) {
    if (bytes < kSmallest) return std::malloc(bytes);
    if (bytes >= kLargest) return large_allocation::allocate(bytes);
    const std::size_t size = pagesOf(bytes);
    // The smallest kept block that holds it, the rest of that kept again.
    if (const auto it = free_.lower_bound(size); it != free_.end()) {
      const std::size_t held = it->first;
      char* block = it->second;
      free_.erase(it);
      if (held > size) free_.emplace(held - size, block + size);
      return block;
    }
    if (left_ < size) {
      if (left_ != 0) free_.emplace(left_, next_);
      left_ = 0;
      if (!newChunk()) return nullptr;
    }
    char* block = next_;
    next_ += size;
    left_ -= size;
    return block;
  }
  void release(void* block, std::size_t bytes) {
    if (bytes < kSmallest) {
      std::free(block);
    } else if (bytes >= kLargest) {
      large_allocation::release(block, bytes);
    } else {
      free_.emplace(pagesOf(bytes), static_cast<char*>(block));
    }
  }

 private:
  static constexpr std::size_t kPage = std::size_t{4} << 10;
  static constexpr std::size_t kSmallest = kPage;
  static constexpr std::size_t kLargest = std::size_t{1} << 20;
  static constexpr std::size_t kFirstChunk = std::size_t{1} << 20;
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;
  struct Chunk {
    void* begin;
    std::size_t bytes;
  };

  static std::size_t pagesOf(std::size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

  bool newChunk() {
    if (chunks_.empty()) {
      void* block =
          ::mmap(nullptr, kFirstChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (block == MAP_FAILED) return false;
      chunks_.push_back({block, kFirstChunk});
      next_ = static_cast<char*>(block);
      left_ = kFirstChunk;
      return true;
    }
    // Twice the size, to cut a whole huge page out of it, aligned.
    void* mapped =
        ::mmap(nullptr, 2 * kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return false;
    char* raw = static_cast<char*>(mapped);
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(raw);
    char* aligned = raw + ((kHugePage - at % kHugePage) % kHugePage);
    if (aligned != raw) ::munmap(raw, static_cast<std::size_t>(aligned - raw));
    if (aligned + kHugePage != raw + 2 * kHugePage) {
      ::munmap(aligned + kHugePage,
               static_cast<std::size_t>(raw + 2 * kHugePage - (aligned + kHugePage)));
    }
#ifdef MADV_HUGEPAGE
    ::madvise(aligned, kHugePage, MADV_HUGEPAGE);
#endif
    chunks_.push_back({aligned, kHugePage});
    next_ = aligned;
    left_ = kHugePage;
    return true;
  }

  std::multimap<std::size_t, char*> free_;  // kept blocks by size
  std::vector<Chunk> chunks_;
  char* next_ = nullptr;
  std::size_t left_ = 0;
};

template <class T>
class ArenaAllocator {
 public:
  using value_type = T;
  using propagate_on_container_copy_assignment = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;

  explicit ArenaAllocator(Arena& arena) : arena_(&arena) {}
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>& other) : arena_(&other.arena()) {}  // NOLINT: converting

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    void* block = arena_->allocate(count * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t count) noexcept {
    arena_->release(block, count * sizeof(T));
  }
  Arena& arena() const { return *arena_; }

  template <class U>
  friend bool operator==(const ArenaAllocator& a, const ArenaAllocator<U>& b) {
    return &a.arena() == &b.arena();
  }

 private:
  Arena* arena_;
};

template <class T>
using ArenaVector = std::vector<T, ArenaAllocator<T>>;

// The slots of a table half full at most with `entries`: a power of two, 64 at least.
std::size_t slotsFor(std::size_t entries) {
  return std::max<std::size_t>(64, std::bit_ceil(2 * (entries + 1)));
}

// Numbers pairs of numbers densely: linear probing over a power-of-two array, half full at most.
// Nearly every look-up of a long table finds its pair, so the probe is short.
class PairNumbers {
 public:
  explicit PairNumbers(Arena& arena) : slots_(ArenaAllocator<Slot>(arena)) {}
  /// Where the pair's look-up begins, to load ahead of it; null while there are no slots.
  const void* firstSlot(std::uint64_t pair) const {
    return slots_.empty() ? nullptr : &slots_[slotFor(pair)];
  }
  /// The pair's number, `next` when it is new.
  std::uint32_t numberOf(std::uint64_t pair, std::uint32_t next) {
    if (2 * (size_ + 1) > slots_.size()) grow(slots_.empty() ? 64 : slots_.size() * 2);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = slotFor(pair);; slot = (slot + 1) & mask) {
      Slot& s = slots_[slot];
      if (s.number == kNone) {
        s = {pair, next};
        ++size_;
        return next;
      }
      if (s.pair == pair) return s.number;
    }
  }
  /// Makes room for `pairs` in all without growing.
  void reserve(std::size_t pairs) {
    const std::size_t slots = slotsFor(pairs);
    if (slots > slots_.size()) grow(slots);
  }

 private:
  struct Slot {
    std::uint64_t pair = 0;
    std::uint32_t number = kNone;
  };
  std::size_t slotFor(std::uint64_t pair) const {
    return static_cast<std::size_t>((pair * 0x9e3779b97f4a7c15ULL) >> shift_);
  }
  void grow(std::size_t slots) {
    ArenaVector<Slot> old(slots, Slot{}, slots_.get_allocator());
    old.swap(slots_);
    shift_ = 64;
    for (std::size_t n = slots_.size(); n > 1; n >>= 1) --shift_;
    size_ = 0;
    for (const Slot& s : old) {
      if (s.number != kNone) numberOf(s.pair, s.number);
    }
  }
  ArenaVector<Slot> slots_;
  std::size_t size_ = 0;
  int shift_ = 64;
};

// Numbers tuples of words densely by a hash of the whole tuple, kept beside them: one look-up a
// row where a chain of prefixes would take one a column.
class TupleNumbers {
 public:
  explicit TupleNumbers(Arena& arena)
      : slots_(ArenaAllocator<Slot>(arena)), values_(ArenaAllocator<std::uint32_t>(arena)) {}
  Arena& arena() const { return slots_.get_allocator().arena(); }
  static std::uint64_t hashOf(const std::uint32_t* tuple, std::size_t width) {
    std::uint64_t h = width;
    for (std::size_t i = 0; i < width; ++i) {
      h = (h ^ tuple[i]) * 0x9e3779b97f4a7c15ULL;
      h ^= h >> 29;
    }
    return h;
  }
  const void* firstSlot(std::uint64_t hash) const {
    return slots_.empty() ? nullptr : &slots_[slotFor(hash)];
  }
  /// The tuple's number, a new one when it is new.
  std::uint32_t numberOf(std::uint64_t hash, const std::uint32_t* tuple, std::size_t width) {
    if (2 * (size_ + 1) > slots_.size()) grow(width, slots_.empty() ? 64 : slots_.size() * 2);
    const std::size_t mask = slots_.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash);
    for (std::size_t slot = slotFor(hash);; slot = (slot + 1) & mask) {
      Slot& s = slots_[slot];
      if (s.number == kNone) {
        s = {tag, static_cast<std::uint32_t>(size_)};
        // Word by word: a tuple is a word or two, and a call to copy or compare costs more.
        for (std::size_t w = 0; w < width; ++w) values_.push_back(tuple[w]);
        return static_cast<std::uint32_t>(size_++);
      }
      if (s.tag == tag) {
        const std::uint32_t* held = &values_[s.number * width];
        std::size_t w = 0;
        while (w < width && held[w] == tuple[w]) ++w;
        if (w == width) return s.number;
      }
    }
  }
  const std::uint32_t* values(std::uint32_t number, std::size_t width) const {
    return &values_[number * width];
  }
  std::size_t size() const { return size_; }
  /// Makes room for `tuples` in all without growing.
  void reserve(std::size_t tuples, std::size_t width) {
    const std::size_t slots = slotsFor(tuples);
    if (slots > slots_.size()) grow(width, slots);
    values_.reserve(tuples * width);
  }

 private:
  // Eight bytes, so that a near-key's table of a few thousand rows stays small: the low half of
  // the hash tells most tuples apart, the tuple kept beside decides.
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t number = kNone;
  };
  std::size_t slotFor(std::uint64_t hash) const {
    return static_cast<std::size_t>((hash * 0xbf58476d1ce4e5b9ULL) >> shift_);
  }
  // The slots keep only part of each hash: it is worked out again from the tuples, read in
  // order of their numbers rather than scattered as the old slots hold them.
  void grow(std::size_t width, std::size_t slots) {
    slots_.assign(slots, Slot{});
    shift_ = 64;
    for (std::size_t n = slots_.size(); n > 1; n >>= 1) --shift_;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t number = 0; number < size_; ++number) {
      const std::uint64_t hash = hashOf(&values_[number * width], width);
      std::size_t slot = slotFor(hash);
      while (slots_[slot].number != kNone) slot = (slot + 1) & mask;
      slots_[slot] = {static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(number)};
    }
  }
  ArenaVector<Slot> slots_;
  ArenaVector<std::uint32_t> values_;  // by number, then word
  std::size_t size_ = 0;
  int shift_ = 64;
};

// Where each column's value number sits in a packed tuple: as many bits as its numbers need so
// far and one more, columns in order, each within one 32-bit word. A near-key of a dozen columns
// of sixteen values each packs into two words, so its tuples are hashed, compared and kept as two
// numbers rather than a dozen.
struct Packing {
  std::vector<std::uint8_t> bits;   // by column of the set
  std::vector<std::uint8_t> word;   // by column of the set
  std::vector<std::uint8_t> shift;  // by column of the set
  std::size_t words = 0;

  static std::uint32_t maskOf(std::uint8_t bits) {
    return bits >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << bits) - 1;
  }
  void layOut() {
    word.assign(bits.size(), 0);
    shift.assign(bits.size(), 0);
    std::size_t w = 0, used = 0;
    for (std::size_t i = 0; i < bits.size(); ++i) {
      if (used + bits[i] > 32) ++w, used = 0;
      word[i] = static_cast<std::uint8_t>(w);
      shift[i] = static_cast<std::uint8_t>(used);
      used += bits[i];
    }
    words = w + 1;
  }
  bool fits(std::size_t i, std::uint32_t number) const { return number <= maskOf(bits[i]); }
  /// Packs `number(i)` for every column i of the set into `tuple`, its words in a register.
  template <class Number>
  void packAll(Number number, std::uint32_t* tuple) const {
    std::uint32_t current = 0;
    std::size_t w = 0;
    for (std::size_t i = 0; i < bits.size(); ++i) {
      if (word[i] != w) {
        tuple[w++] = current;
        current = 0;
      }
      current |= number(i) << shift[i];
    }
    tuple[w] = current;
  }
  std::uint32_t unpack(std::size_t i, const std::uint32_t* tuple) const {
    return (tuple[word[i]] >> shift[i]) & maskOf(bits[i]);
  }
};

// A set of columns in ascending order: one column, or a shorter set (its prefix) and one more,
// or (three columns and more) the columns numbered together, packed.
struct TupleSet {
  explicit TupleSet(Arena& arena)
      : numbers(arena),
        parts(ArenaAllocator<std::pair<std::uint32_t, std::uint32_t>>(arena)),
        tuples(arena) {}

  int prefix = kEmptySet;
  std::uint32_t last = 0;
  PairNumbers numbers;  // (prefix tuple, last value) -> tuple, for two columns
  ArenaVector<std::pair<std::uint32_t, std::uint32_t>> parts;  // tuple -> that pair
  std::vector<std::uint32_t> columns;  // of three columns and more, numbered by `tuples`
  Packing packing;
  TupleNumbers tuples;                // of packed tuples
  std::vector<std::uint32_t> packed;  // the rows being checked, packed, by row then word
  std::size_t planned = 0;            // the tuples its tables were sized for

  /// Sizes its tables for `count` tuples in all.
  void reserve(std::size_t count) {
    planned = count;
    if (columns.empty()) {
      numbers.reserve(count);
      parts.reserve(count);
    } else {
      tuples.reserve(count, packing.words);
    }
  }
  std::size_t size() const { return columns.empty() ? parts.size() : tuples.size(); }

  // Packs the columns' numbers of a batch's rows with room for at least twice as many values
  // as `most` (a number by column of the table) needs, packing again the tuples kept: their
  // numbers stay.
  void makeRoom(const std::vector<std::uint32_t>& most) {
    bool fits = true;
    for (std::size_t i = 0; i < columns.size(); ++i)
      fits = fits && packing.fits(i, most[columns[i]]);
    if (fits) return;
    const Packing old = packing;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (packing.fits(i, most[columns[i]])) continue;
      packing.bits[i] =
          static_cast<std::uint8_t>(std::min<unsigned>(std::bit_width(most[columns[i]]) + 1, 32));
    }
    packing.layOut();
    packed.resize(kBatch * packing.words);
    TupleNumbers repacked(tuples.arena());
    repacked.reserve(std::max(tuples.size(), planned), packing.words);
    std::vector<std::uint32_t> tuple(packing.words);
    for (std::size_t number = 0; number < tuples.size(); ++number) {
      const std::uint32_t* held = tuples.values(static_cast<std::uint32_t>(number), old.words);
      packing.packAll([&](std::size_t i) { return old.unpack(i, held); }, tuple.data());
      [[maybe_unused]] const std::uint32_t same = repacked.numberOf(
          TupleNumbers::hashOf(tuple.data(), tuple.size()), tuple.data(), tuple.size());
      assert(same == number && "distinct tuples stay distinct");
    }
    tuples = std::move(repacked);
  }
};

// A left-side tuple of one rule: its rows and the first row's right side. Sixteen bytes, read
// by every row; the first row's line, read only for the answer, is kept apart.
struct Group {
  std::uint64_t rows = 0;
  std::uint32_t firstRhs = 0;
  bool firstHasEmpty = false;
  bool disagrees = false;
};

struct RuleState {
  explicit RuleState(Arena& arena)
      : groups(ArenaAllocator<Group>(arena)), firstLines(ArenaAllocator<std::uint64_t>(arena)) {}

  int lhs = kEmptySet;
  int rhs = kEmptySet;
  ArenaVector<Group> groups;              // by left-side tuple
  ArenaVector<std::uint64_t> firstLines;  // by left-side tuple
  bool failed = false;
  // Counted as rows come, so that the verdicts need not go through the groups again.
  std::uint64_t rowsInvolved = 0;  // in groups that disagree
  std::uint64_t secondLine = 0;
  std::uint32_t lhsTuple = 0;            // of the first disagreement
  std::vector<std::uint32_t> secondRhs;  // the second row's values, one per right-side column

  void reserve(std::size_t count) {
    groups.reserve(count);
    firstLines.reserve(count);
  }
};

}  // namespace

struct TableValues::Columns {
  struct Column {
    NameTable table;
    std::vector<AttributeId> numbers;
    std::vector<std::uint64_t> prefixes;
  };
  std::vector<Column> columns;
};

TableValues::TableValues(std::size_t columns)
    : tables_(std::make_unique<Columns>()), columns_(columns) {
  tables_->columns.resize(columns);
}

TableValues::~TableValues() = default;

void TableValues::numberColumn(std::uint32_t column, std::span<const std::string_view> fields,
                               std::uint32_t* numbers, char* empty) {
  assert(column < columns_ && "a column of the table");
  Columns::Column& c = tables_->columns[column];
  // The whole column is hashed and its loads started together.
  c.numbers.resize(fields.size());
  c.prefixes.resize(fields.size());
  c.table.internAll(fields, c.numbers, c.prefixes);
  for (std::size_t r = 0; r < fields.size(); ++r) {
    numbers[r * columns_ + column] = c.numbers[r];
    empty[r * columns_ + column] = fields[r].empty() ? 1 : 0;
  }
}

std::string_view TableValues::value(std::uint32_t column, std::uint32_t number) const {
  return tables_->columns[column].table.name(number);
}

struct TableCheck::State {
  State(const TableValues& values, std::vector<ColumnRule> rules, EmptyFields empty);

  Arena arena;  // first, so that the tables go before it
  EmptyFields empty = EmptyFields::kEqual;
  std::vector<ColumnRule> rules;
  std::size_t width = 0;                   // the table's columns
  std::unique_ptr<TableValues> ownValues;  // when the rows come as fields
  const TableValues* values = nullptr;
  std::vector<std::uint32_t> used;      // the columns rules use, ascending
  std::vector<std::uint32_t> inPacked;  // the columns of sets of three and more, ascending
  std::vector<TupleSet> sets;           // every prefix before its longer sets
  std::map<std::vector<std::uint32_t>, int> setOf;
  std::vector<RuleState> ruleStates;
  // Rows taken as fields but not yet checked, at most kBatch, numbered.
  std::size_t buffered = 0;
  std::vector<std::uint64_t> lines;    // by row
  std::vector<std::uint32_t> numbers;  // by row, then column
  std::vector<char> isEmpty;           // by row, then column
  // The rows being checked, at most kBatch.
  const std::uint32_t* rowNumbers = nullptr;
  const char* rowEmpty = nullptr;
  std::vector<std::uint32_t> tupleOf;  // by row, then set
  std::vector<char> hasEmpty;          // by row, then set, under kDistinct
  std::vector<std::uint64_t> hashes;   // by row, then set of three columns and more
  std::vector<std::uint32_t> most;     // by column, the largest number of the rows being checked
  std::uint64_t expected = 0;          // rows in all, an estimate; 0 once the tables are sized

  // Sizes the tables once, after the first rows, when the table is short: a set with a new tuple
  // in most of those rows is likely a near-key, and its tables would otherwise double through
  // every size, each a fresh block of pages for the kernel to zero and the last one's entries
  // copied over. Sized for its share of the rows to come, so still by the distinct tuples.
  void sizeTables(std::uint64_t seen) {
    if (seen < kSizeAfter) return;
    const std::uint64_t rows = std::exchange(expected, 0);
    if (rows > kShortRows || rows <= seen) return;
    const auto promise = [&](std::size_t distinct) -> std::size_t {
      return 2 * distinct < seen ? 0 : static_cast<std::size_t>(distinct * rows / seen);
    };
    for (TupleSet& set : sets) {
      if (set.prefix == kEmptySet && set.columns.empty()) continue;  // one column: no table
      if (const std::size_t count = promise(set.size()); count != 0) set.reserve(count);
    }
    for (RuleState& rule : ruleStates) {
      if (const std::size_t count = promise(rule.groups.size()); count != 0) rule.reserve(count);
    }
  }

  int setFor(const std::vector<std::uint32_t>& columns) {
    if (columns.empty()) return kEmptySet;
    if (const auto it = setOf.find(columns); it != setOf.end()) return it->second;
    TupleSet set(arena);
    set.last = columns.back();
    if (columns.size() == 2) set.prefix = setFor({columns.front()});
    if (columns.size() > 2) {
      set.columns = columns;
      set.packing.bits.assign(columns.size(), 0);
      set.packing.layOut();
      set.packed.resize(kBatch * set.packing.words);
    }
    sets.push_back(std::move(set));
    const int index = static_cast<int>(sets.size() - 1);
    setOf.emplace(columns, index);
    return index;
  }

  // Renumbers the sets shortest first: a set's prefix is one column shorter, so it is numbered
  // by the time the set is.
  void orderByLength() {
    std::vector<std::size_t> length(sets.size());
    for (std::size_t i = 0; i < sets.size(); ++i) {
      // A set of many columns needs nothing but their values; it goes with the pairs.
      length[i] = sets[i].prefix != kEmptySet ? length[static_cast<std::size_t>(sets[i].prefix)] + 1
                  : sets[i].columns.empty()   ? 1
                                              : 2;
    }
    std::vector<int> order(sets.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return length[static_cast<std::size_t>(a)] < length[static_cast<std::size_t>(b)];
    });
    std::vector<int> newIndex(sets.size());
    for (std::size_t i = 0; i < order.size(); ++i)
      newIndex[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
    std::vector<TupleSet> sorted;
    for (int old : order) {
      TupleSet set = std::move(sets[static_cast<std::size_t>(old)]);
      if (set.prefix != kEmptySet) set.prefix = newIndex[static_cast<std::size_t>(set.prefix)];
      sorted.push_back(std::move(set));
    }
    sets = std::move(sorted);
    for (RuleState& rule : ruleStates) {
      if (rule.lhs != kEmptySet) rule.lhs = newIndex[static_cast<std::size_t>(rule.lhs)];
      if (rule.rhs != kEmptySet) rule.rhs = newIndex[static_cast<std::size_t>(rule.rhs)];
    }
  }

  // Packs the sets of three columns and more roomy enough for the rows to come, once for a
  // whole batch of rows: a packing that grows with each small batch would be redone often.
  void makeRoom(const std::uint32_t* rowsNumbers, std::size_t rows) {
    // Row after row, each row's numbers read once.
    for (std::uint32_t c : inPacked) most[c] = 0;
    for (std::size_t row = 0; row < rows; ++row) {
      const std::uint32_t* of = &rowsNumbers[row * width];
      for (std::uint32_t c : inPacked) most[c] = std::max(most[c], of[c]);
    }
    for (TupleSet& set : sets) {
      if (!set.columns.empty()) set.makeRoom(most);
    }
  }
  std::uint32_t value(std::size_t row, std::uint32_t column) const {
    return rowNumbers[row * width + column];
  }
  // The row's values over the set's columns, packed into the set's words for the row.
  const std::uint32_t* pack(std::size_t row, TupleSet& set) const {
    std::uint32_t* tuple = &set.packed[row * set.packing.words];
    const std::uint32_t* of = &rowNumbers[row * width];
    set.packing.packAll([&](std::size_t i) { return of[set.columns[i]]; }, tuple);
    return tuple;
  }
  char fieldEmpty(std::size_t row, std::uint32_t column) const {
    return empty == EmptyFields::kDistinct ? rowEmpty[row * width + column] : 0;
  }
  std::uint32_t& tupleAt(std::size_t row, std::size_t set) {
    return tupleOf[row * sets.size() + set];
  }
  char& emptyAt(std::size_t row, std::size_t set) { return hasEmpty[row * sets.size() + set]; }
  std::uint64_t& hashAt(std::size_t row, std::size_t set) {
    return hashes[row * sets.size() + set];
  }
  std::uint32_t tuple(std::size_t row, int set) {
    return set == kEmptySet ? 0 : tupleAt(row, static_cast<std::size_t>(set));
  }
  bool tupleHasEmpty(std::size_t row, int set) {
    return set != kEmptySet && emptyAt(row, static_cast<std::size_t>(set)) != 0;
  }

  // The values of a tuple of `set`, one per column, in column order.
  void valuesOf(int set, std::uint32_t tuple, std::vector<std::uint32_t>& out) const {
    if (set == kEmptySet) return;
    const TupleSet& s = sets[static_cast<std::size_t>(set)];
    if (!s.columns.empty()) {
      const std::uint32_t* held = s.tuples.values(tuple, s.packing.words);
      for (std::size_t i = 0; i < s.columns.size(); ++i) out.push_back(s.packing.unpack(i, held));
      return;
    }
    if (s.prefix == kEmptySet) {
      out.push_back(tuple);
      return;
    }
    valuesOf(s.prefix, s.parts[tuple].first, out);
    out.push_back(s.parts[tuple].second);
  }
};

TableCheck::State::State(const TableValues& table, std::vector<ColumnRule> given, EmptyFields how)
    : empty(how), width(table.columns()), values(&table) {
  std::vector<char> inUse(width, 0);
  for (const ColumnRule& rule : given) {
    for (const std::vector<std::uint32_t>* side : {&rule.lhs, &rule.rhs}) {
      for (std::uint32_t c : *side) {
        assert(c < width && "a rule names a column of the table");
        inUse[c] = 1;
      }
    }
    RuleState state(arena);
    state.lhs = setFor(rule.lhs);
    state.rhs = setFor(rule.rhs);
    ruleStates.push_back(std::move(state));
  }
  for (std::uint32_t c = 0; c < width; ++c) {
    if (inUse[c] != 0) used.push_back(c);
  }
  for (const TupleSet& set : sets)
    inPacked.insert(inPacked.end(), set.columns.begin(), set.columns.end());
  std::sort(inPacked.begin(), inPacked.end());
  inPacked.erase(std::unique(inPacked.begin(), inPacked.end()), inPacked.end());
  orderByLength();
  tupleOf.assign(kBatch * sets.size(), 0);
  hasEmpty.assign(kBatch * sets.size(), 0);
  hashes.assign(kBatch * sets.size(), 0);
  most.assign(width, 0);
  rules = std::move(given);
}

TableCheck::TableCheck(std::size_t columns, std::vector<ColumnRule> rules, EmptyFields empty) {
  auto values = std::make_unique<TableValues>(columns);
  state_ = std::make_unique<State>(*values, std::move(rules), empty);
  state_->ownValues = std::move(values);
  state_->lines.assign(kBatch, 0);
  state_->numbers.assign(kBatch * columns, 0);
  state_->isEmpty.assign(kBatch * columns, 0);
}

TableCheck::TableCheck(const TableValues& values, std::vector<ColumnRule> rules, EmptyFields empty)
    : state_(std::make_unique<State>(values, std::move(rules), empty)) {}

TableCheck::~TableCheck() = default;

void TableCheck::addRow(std::span<const std::string_view> fields, std::uint64_t line) {
  State& s = *state_;
  assert(s.ownValues && fields.size() == s.width && "a row of fields, for a check of its own");
  ++rows_;
  const std::size_t row = s.buffered++;
  s.lines[row] = line;
  for (std::uint32_t c : s.used) {
    s.ownValues->numberColumn(c, fields.subspan(c, 1), &s.numbers[row * s.width],
                              &s.isEmpty[row * s.width]);
  }
  if (s.buffered == kBatch) checkBuffered();
}

void TableCheck::expectRows(std::uint64_t rows) { state_->expected = rows; }

void TableCheck::addNumberedRows(const std::uint32_t* numbers, const char* empty,
                                 std::span<const std::uint64_t> lines) {
  assert(state_->buffered == 0 && "rows come all as fields or all numbered");
  rows_ += lines.size();
  const std::size_t columns = state_->width;
  state_->makeRoom(numbers, lines.size());
  for (std::size_t begin = 0; begin < lines.size(); begin += kBatch) {
    const std::size_t rows = std::min(kBatch, lines.size() - begin);
    check(numbers + begin * columns, empty + begin * columns, lines.data() + begin, rows);
  }
  if (state_->expected != 0) state_->sizeTables(rows_);
}

void TableCheck::checkBuffered() {
  State& s = *state_;
  const std::size_t rows = s.buffered;
  s.buffered = 0;
  s.makeRoom(s.numbers.data(), rows);
  if (rows != 0) check(s.numbers.data(), s.isEmpty.data(), s.lines.data(), rows);
  if (s.expected != 0) s.sizeTables(rows_);
}

// Each set's look-ups, and then each rule's, go through the rows in order with the load of a
// later row's slot already issued: a long table's tuple and group tables are far larger than the
// caches, and a few loads ahead keep the misses overlapping without flooding the queue of them.
void TableCheck::check(const std::uint32_t* numbers, const char* empty, const std::uint64_t* lines,
                       std::size_t rows) {
  State& s = *state_;
  s.rowNumbers = numbers;
  s.rowEmpty = empty;
  // `at(row)` tells where the row's look-up will load first (or null). The loads are issued
  // here, not in `at`: the compiler takes a function that only prefetches for one without
  // effects, and drops the calls.
  const auto inTurn = [rows](auto at, auto look) {
    for (std::size_t row = 0; row < std::min(kAhead, rows); ++row) {
      if (const void* address = at(row); address != nullptr) __builtin_prefetch(address);
    }
    for (std::size_t row = 0; row < rows; ++row) {
      if (row + kAhead < rows) {
        if (const void* address = at(row + kAhead); address != nullptr) __builtin_prefetch(address);
      }
      look(row);
    }
  };
  // Sets of one column first, then the rest: a pair's prefix is a single column.
  for (std::size_t i = 0; i < s.sets.size(); ++i) {
    TupleSet& set = s.sets[i];
    if (!set.columns.empty()) {
      for (std::size_t row = 0; row < rows; ++row) {
        s.hashAt(row, i) = TupleNumbers::hashOf(s.pack(row, set), set.packing.words);
      }
      inTurn([&](std::size_t row) { return set.tuples.firstSlot(s.hashAt(row, i)); },
             [&](std::size_t row) {
               const std::uint32_t* tuple = &set.packed[row * set.packing.words];
               s.tupleAt(row, i) = set.tuples.numberOf(s.hashAt(row, i), tuple, set.packing.words);
               // Under kEqual no tuple has an empty field, and the flags stay 0.
               if (s.empty == EmptyFields::kDistinct) {
                 char anyEmpty = 0;
                 for (std::uint32_t c : set.columns) anyEmpty |= s.fieldEmpty(row, c);
                 s.emptyAt(row, i) = anyEmpty;
               }
             });
      continue;
    }
    if (set.prefix == kEmptySet) {
      for (std::size_t row = 0; row < rows; ++row) {
        s.tupleAt(row, i) = s.value(row, set.last);
        s.emptyAt(row, i) = s.fieldEmpty(row, set.last);
      }
      continue;
    }
    const auto p = static_cast<std::size_t>(set.prefix);
    const auto pair = [&](std::size_t row) {
      return (std::uint64_t{s.tupleAt(row, p)} << 32) | s.value(row, set.last);
    };
    inTurn([&](std::size_t row) { return set.numbers.firstSlot(pair(row)); },
           [&](std::size_t row) {
             const auto next = static_cast<std::uint32_t>(set.parts.size());
             const std::uint32_t tuple = set.numbers.numberOf(pair(row), next);
             if (tuple == next) set.parts.emplace_back(s.tupleAt(row, p), s.value(row, set.last));
             s.tupleAt(row, i) = tuple;
             s.emptyAt(row, i) = static_cast<char>(s.emptyAt(row, p) | s.fieldEmpty(row, set.last));
           });
  }
  for (std::size_t r = 0; r < s.ruleStates.size(); ++r) {
    RuleState& rule = s.ruleStates[r];
    inTurn(
        [&](std::size_t row) -> const void* {
          const std::uint32_t lhs = s.tuple(row, rule.lhs);
          return lhs < rule.groups.size() ? &rule.groups[lhs] : nullptr;
        },
        [&](std::size_t row) {
          // An empty field on the left side agrees with no other row.
          if (s.tupleHasEmpty(row, rule.lhs)) return;
          const std::uint32_t lhs = s.tuple(row, rule.lhs);
          if (lhs >= rule.groups.size()) {
            rule.groups.resize(std::size_t{lhs} + 1);
            rule.firstLines.resize(std::size_t{lhs} + 1);
          }
          Group& group = rule.groups[lhs];
          const std::uint32_t rhs = s.tuple(row, rule.rhs);
          const bool rhsEmpty = s.tupleHasEmpty(row, rule.rhs);
          if (group.rows++ == 0) {
            rule.firstLines[lhs] = lines[row];
            group.firstRhs = rhs;
            group.firstHasEmpty = rhsEmpty;
            return;
          }
          if (group.disagrees) {
            ++rule.rowsInvolved;
            return;
          }
          if (rhs == group.firstRhs && !rhsEmpty && !group.firstHasEmpty) return;
          group.disagrees = true;
          rule.rowsInvolved += group.rows;
          if (rule.failed) return;
          rule.failed = true;
          rule.secondLine = lines[row];
          rule.lhsTuple = lhs;
          for (std::uint32_t c : s.rules[r].rhs) rule.secondRhs.push_back(s.value(row, c));
        });
  }
}

std::vector<RuleVerdict> TableCheck::verdicts() {
  checkBuffered();
  const State& s = *state_;
  std::vector<RuleVerdict> verdicts;
  std::vector<std::uint32_t> lhsValues, rhsValues;
  for (std::size_t r = 0; r < s.ruleStates.size(); ++r) {
    const RuleState& rule = s.ruleStates[r];
    const ColumnRule& columns = s.rules[r];
    RuleVerdict verdict;
    verdict.holds = !rule.failed;
    verdict.rowsInvolved = rule.rowsInvolved;
    if (rule.failed) {
      const Group& group = rule.groups[rule.lhsTuple];
      verdict.firstLine = rule.firstLines[rule.lhsTuple];
      verdict.secondLine = rule.secondLine;
      lhsValues.clear();
      rhsValues.clear();
      s.valuesOf(rule.lhs, rule.lhsTuple, lhsValues);
      s.valuesOf(rule.rhs, group.firstRhs, rhsValues);
      for (std::size_t i = 0; i < columns.lhs.size(); ++i) {
        const std::string_view value = s.values->value(columns.lhs[i], lhsValues[i]);
        verdict.firstValues.push_back(value);
        verdict.secondValues.push_back(value);
      }
      for (std::size_t i = 0; i < columns.rhs.size(); ++i) {
        verdict.firstValues.push_back(s.values->value(columns.rhs[i], rhsValues[i]));
        verdict.secondValues.push_back(s.values->value(columns.rhs[i], rule.secondRhs[i]));
      }
    }
    verdicts.push_back(std::move(verdict));
  }
  return verdicts;
}

}  // namespace fdp
