// fdp_levelwise_discover [--null-distinct] TABLE.csv: the table's minimal dependencies by the plain
// level-wise method, for the discovery benchmark to time beside `fddesign discover` and to compare
// its answer with: column sets of one name, then two, ..., each with its stripped partition (the
// product of two sets of the level below) and its candidate right sides; X\{A}->A holds when
// dropping A leaves as many classes. Writes one dependency a line, "X->A" with column numbers in
// name order, sorted as discover sorts them, after a first line with their count.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/csv_table.h"
#include "app/common/process_boundary.h"
#include "model/data/fd_discovery.h"

namespace {

using Mask = std::uint64_t;

// Classes of two rows or more, one after another; `error` is rows in classes less the classes.
struct Partition {
  std::vector<std::uint32_t> rows;
  std::vector<std::uint32_t> ends;
  std::size_t error() const { return rows.size() - ends.size(); }
};

Partition ofColumn(const std::vector<std::uint32_t>& values, std::uint32_t distinct) {
  std::vector<std::vector<std::uint32_t>> groups(distinct);
  for (std::uint32_t r = 0; r < values.size(); ++r) groups[values[r]].push_back(r);
  Partition p;
  for (const auto& g : groups) {
    if (g.size() < 2) continue;
    p.rows.insert(p.rows.end(), g.begin(), g.end());
    p.ends.push_back(static_cast<std::uint32_t>(p.rows.size()));
  }
  return p;
}

Partition product(const Partition& a, const Partition& b, std::vector<std::int32_t>& probe,
                  std::vector<std::vector<std::uint32_t>>& scratch) {
  std::uint32_t begin = 0;
  for (std::size_t i = 0; i < a.ends.size(); ++i) {
    for (std::uint32_t k = begin; k < a.ends[i]; ++k)
      probe[a.rows[k]] = static_cast<std::int32_t>(i);
    begin = a.ends[i];
  }
  scratch.resize(a.ends.size());
  Partition out;
  begin = 0;
  for (std::uint32_t end : b.ends) {
    for (std::uint32_t k = begin; k < end; ++k) {
      const std::uint32_t r = b.rows[k];
      if (probe[r] >= 0) scratch[static_cast<std::size_t>(probe[r])].push_back(r);
    }
    for (std::uint32_t k = begin; k < end; ++k) {
      const std::uint32_t r = b.rows[k];
      if (probe[r] < 0) continue;
      auto& s = scratch[static_cast<std::size_t>(probe[r])];
      if (s.size() > 1) {
        out.rows.insert(out.rows.end(), s.begin(), s.end());
        out.ends.push_back(static_cast<std::uint32_t>(out.rows.size()));
      }
      s.clear();
    }
    begin = end;
  }
  for (std::uint32_t r : a.rows) probe[r] = -1;
  out.rows.shrink_to_fit();
  out.ends.shrink_to_fit();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  fdp::EmptyFields empty = fdp::EmptyFields::kEqual;
  int at = 1;
  if (argc == 3 && std::string_view(argv[1]) == "--null-distinct") {
    empty = fdp::EmptyFields::kDistinct;
    at = 2;
  }
  if (argc != at + 1) {
    std::fputs("usage: fdp_levelwise_discover [--null-distinct] TABLE.csv\n", stderr);
    return 2;
  }
  const std::optional<fdp::InputFile> file = fdp::InputFile::open(argv[at], nullptr);
  if (!file) return 2;
  fdp::CsvTableReader table(fdp::LineReader::descriptorSource(file->fd()));
  if (!table.readHeader()) return 2;
  const auto header = table.header();
  const std::size_t n = header.size();
  if (n > fdp::kMaxDiscoveryColumns) return 2;
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0U);
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return header[a] < header[b]; });
  fdp::TableNumbering numbering(n, empty);
  std::vector<std::string_view> fields(n);
  fdp::CsvRow row;
  while (table.next(row)) {
    for (std::size_t i = 0; i < n; ++i) fields[i] = row.fields[order[i]];
    numbering.addRow(fields.data());
  }
  if (table.error()) return 2;
  const fdp::NumberedTable t = numbering.take();

  const Mask all = n == 64 ? ~Mask{0} : (Mask{1} << n) - 1;
  std::vector<std::pair<Mask, std::uint32_t>> found;
  std::vector<std::int32_t> probe(t.rows, -1);
  std::vector<std::vector<std::uint32_t>> scratch;
  // The level below: its sets' partitions and candidate right sides.
  std::map<Mask, Partition> below;
  std::map<Mask, Mask> candidatesBelow;
  Partition none;
  if (t.rows > 1) {
    none.rows.resize(t.rows);
    std::iota(none.rows.begin(), none.rows.end(), 0U);
    none.ends.push_back(static_cast<std::uint32_t>(t.rows));
  }
  below.emplace(0, none);
  candidatesBelow.emplace(0, all);
  std::map<Mask, Partition> level;
  for (std::size_t c = 0; c < n; ++c) {
    level.emplace(Mask{1} << c, ofColumn(t.values[c], t.distinct[c]));
  }
  while (!level.empty()) {
    std::map<Mask, Mask> candidates;
    std::map<Mask, std::size_t> errors;
    for (const auto& [x, p] : level) errors[x] = p.error();
    for (const auto& [x, p] : level) {
      Mask c = all;
      for (Mask m = x; m != 0; m &= m - 1) {
        const auto it = candidatesBelow.find(x & ~(m & (~m + 1)));
        c &= it == candidatesBelow.end() ? 0 : it->second;
      }
      for (Mask m = x & c; m != 0; m &= m - 1) {
        const Mask a = m & (~m + 1);
        if (below.at(x & ~a).error() == errors[x]) {
          found.emplace_back(x & ~a, static_cast<std::uint32_t>(std::countr_zero(a)));
          c &= ~a;
          c &= x;
        }
      }
      if (c != 0) candidates.emplace(x, c);
    }
    // A set without candidates has no superset in the lattice: its partition is not needed.
    for (auto it = level.begin(); it != level.end();) {
      it = candidates.contains(it->first) ? std::next(it) : level.erase(it);
    }
    // The next level: two sets that differ in their last column, every subset alive.
    std::map<Mask, Partition> next;
    for (auto i = level.begin(); i != level.end(); ++i) {
      if (!candidates.contains(i->first)) continue;
      const Mask prefix = i->first & ~(Mask{1} << (63 - std::countl_zero(i->first)));
      for (auto j = std::next(i); j != level.end(); ++j) {
        if ((j->first & ~(Mask{1} << (63 - std::countl_zero(j->first)))) != prefix) continue;
        if (!candidates.contains(j->first)) continue;
        const Mask y = i->first | j->first;
        bool alive = true;
        for (Mask m = y; m != 0 && alive; m &= m - 1) {
          alive = candidates.contains(y & ~(m & (~m + 1)));
        }
        if (alive) next.emplace(y, product(i->second, j->second, probe, scratch));
      }
    }
    below = std::move(level);
    candidatesBelow = std::move(candidates);
    level = std::move(next);
  }
  // Sorted as discover sorts: by right side, then left sides as sequences of column numbers.
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> sorted;
  for (const auto& [x, a] : found) {
    std::vector<std::uint32_t> lhs;
    for (Mask m = x; m != 0; m &= m - 1)
      lhs.push_back(static_cast<std::uint32_t>(std::countr_zero(m)));
    sorted.emplace_back(a, std::move(lhs));
  }
  std::sort(sorted.begin(), sorted.end());
  std::string out = std::to_string(found.size()) + "\n";
  for (const auto& [a, lhs] : sorted) {
    for (std::size_t i = 0; i < lhs.size(); ++i) {
      if (i != 0) out += ',';
      out += std::to_string(lhs[i]);
    }
    out += "->" + std::to_string(a) + "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
