/*
 * Answers design questions about a small relation straight from the definitions, with sets of
 * names packed into the bits of one word. fromInput fixes which name owns which bit, and the other
 * members rely on that numbering. Keys, normal forms, projections and irreducible sets try every
 * subset and test it with closure, while lossless runs the chase on a table of its own.
 * sequentialMinimalCover stands apart: it works on ranks and DependencyClosure instead of bits.
 */
#include "tests/reference/design_reference.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "model/closure/dependency_closure.h"

namespace fdp::reference {

// Repeats passes over the rules until one adds nothing; starting before at ~x forces the first
// pass. With B->C listed ahead of A->B, {A} grows to {A,B}, then {A,B,C}, and a third pass ends
// it.
Bits closureUnder(const std::vector<BitRule>& rules, Bits x) {
  for (Bits before = ~x; before != x;) {
    before = x;
    for (const BitRule& r : rules) {
      if ((r.lhs & ~x) == 0) x |= r.rhs;
    }
  }
  return x;
}

DesignReference DesignReference::fromInput(const std::string& input) {
  const ReferenceDecomposition record = parseInput(input);
  Names all;
  for (const Names& s : record.schemas) all.insert(s.begin(), s.end());
  for (const Dependency& d : record.dependencies) {
    all.insert(d.lhs.begin(), d.lhs.end());
    all.insert(d.rhs.begin(), d.rhs.end());
  }
  DesignReference reference;
  reference.universe.assign(all.begin(), all.end());
  std::map<std::string, int> bit;
  for (const std::string& name : reference.universe) {
    // The size is read before the insertion, so the first name gets bit 0.
    bit.emplace(name, static_cast<int>(bit.size()));
  }
  const auto bitsOf = [&bit](const Names& names) {
    Bits b = 0;
    for (const std::string& n : names) b |= Bits{1} << bit.at(n);
    return b;
  };
  for (const Names& s : record.schemas) reference.schemas.push_back(bitsOf(s));
  for (const Dependency& d : record.dependencies) {
    reference.dependencies.push_back({bitsOf(d.lhs), bitsOf(d.rhs)});
  }
  return reference;
}

Bits DesignReference::closure(Bits x) const { return closureUnder(dependencies, x); }

std::vector<Bits> DesignReference::meetIrreducibles() const {
  std::vector<Bits> closed;
  // The counter is 64 bits wide because with 32 names all() is the largest Bits value, which a
  // 32-bit counter could never pass.
  for (std::uint64_t x = 0; x <= all(); ++x) {
    if (closure(static_cast<Bits>(x)) == x) closed.push_back(static_cast<Bits>(x));
  }
  std::vector<Bits> irreducible;
  for (Bits c : closed) {
    // The meet of nothing is U: U itself is never kept.
    Bits above = all();
    // Without dependencies over two names, 00 is the meet of 01 and 10 and is dropped, while 01
    // and 10 have only 11 above them and are kept.
    for (Bits d : closed) {
      if (d != c && (c & ~d) == 0) above &= d;
    }
    if (above != c) irreducible.push_back(c);
  }
  return irreducible;
}

std::vector<Bits> DesignReference::keys(Bits relation) const {
  std::vector<Bits> superkeys;
  // Subtracting one and masking walks the subsets downwards: 101, 100, 001, 000. The break at 0 is
  // needed because the next step would wrap round to the full relation.
  for (Bits x = relation;; x = (x - 1) & relation) {
    if ((closure(x) & relation) == relation) superkeys.push_back(x);
    if (x == 0) break;
  }
  std::vector<Bits> minimal;
  for (Bits k : superkeys) {
    bool isMinimal = true;
    for (Bits other : superkeys) {
      if (other != k && (other & ~k) == 0) isMinimal = false;
    }
    if (isMinimal) minimal.push_back(k);
  }
  std::sort(minimal.begin(), minimal.end());
  return minimal;
}

std::vector<BitRule> DesignReference::projection(Bits relation) const {
  std::vector<BitRule> rules;
  for (Bits x = relation;; x = (x - 1) & relation) {
    rules.push_back({x, closure(x) & relation});
    if (x == 0) break;
  }
  return rules;
}

int DesignReference::normalForm(Bits relation) const {
  const std::vector<Bits> relationKeys = keys(relation);
  Bits prime = 0;
  for (Bits k : relationKeys) prime |= k;
  bool second = true, third = true, boyceCodd = true;
  for (Bits x = relation;; x = (x - 1) & relation) {
    const Bits derived = closure(x) & relation & ~x;
    const bool superkey = (closure(x) & relation) == relation;
    if (derived != 0 && !superkey) {
      boyceCodd = false;
      // With key AB and B->C, x = B gives the non-prime C from part of a key: 1NF. With A->B and
      // B->C the only key is A, so B is no part of it and 2NF stands.
      if ((derived & ~prime) != 0) {
        third = false;
        for (Bits k : relationKeys) {
          if ((x & ~k) == 0 && x != k) second = false;
        }
      }
    }
    if (x == 0) break;
  }
  // second falls only where third does, and third only where boyceCodd does, so the first flag
  // still true names the highest form.
  return boyceCodd ? 4 : third ? 3 : second ? 2 : 1;
}

std::optional<Bits> DesignReference::firstViolatingLeftSide(Bits relation) const {
  // Names in name order are bits from the lowest up. Below the lowest name in only one of the
  // lists they agree; past it, the list holding it comes first unless the other one ends there.
  const auto before = [](Bits a, Bits b) {
    const Bits differ = a ^ b;
    if (differ == 0) return false;
    const Bits lowest = differ & (~differ + 1);
    // For {0,1} against {0,2} the lowest difference is 1 and the other list goes on, so {0,1} is
    // first; against {0} the other list has ended, so {0} is first.
    if ((a & lowest) != 0) return (b & ~(lowest - 1)) != 0;
    return (a & ~(lowest - 1)) == 0;
  };
  std::optional<Bits> first;
  for (const BitRule& d : dependencies) {
    if ((d.lhs & ~relation) != 0 || (d.rhs & relation & ~d.lhs) == 0) continue;
    if ((closure(d.lhs) & relation) == relation) continue;
    if (!first || before(d.lhs, *first)) first = d.lhs;
  }
  return first;
}

bool DesignReference::lossless(const std::vector<Bits>& parts) const {
  // table[row][column]: 0 the distinguished symbol, otherwise 1 + the row it started in.
  const std::size_t width = universe.size();
  std::vector<std::vector<int>> table(parts.size(), std::vector<int>(width));
  for (std::size_t r = 0; r < parts.size(); ++r) {
    for (std::size_t c = 0; c < width; ++c) {
      table[r][c] = (parts[r] >> c & 1) ? 0 : static_cast<int>(r) + 1;
    }
  }
  // A merge can make two rows agree on a dependency already passed, hence the repeated passes;
  // each merge removes a symbol from a column, so they end.
  for (bool changed = true; changed;) {
    changed = false;
    for (const BitRule& d : dependencies) {
      for (std::size_t r = 0; r < parts.size(); ++r) {
        for (std::size_t s = r + 1; s < parts.size(); ++s) {
          bool agree = true;
          for (std::size_t c = 0; c < width; ++c) {
            if ((d.lhs >> c & 1) && table[r][c] != table[s][c]) agree = false;
          }
          if (!agree) continue;
          for (std::size_t c = 0; c < width; ++c) {
            if (!(d.rhs >> c & 1) || table[r][c] == table[s][c]) continue;
            // The smaller symbol stays, so the distinguished 0 is never lost, and the whole column
            // is renamed to keep rows that shared the dropped symbol equal.
            const int keep = std::min(table[r][c], table[s][c]);
            const int drop = std::max(table[r][c], table[s][c]);
            for (auto& row : table) {
              if (row[c] == drop) row[c] = keep;
            }
            changed = true;
          }
        }
      }
    }
  }
  for (const auto& row : table) {
    if (std::all_of(row.begin(), row.end(), [](int v) { return v == 0; })) return true;
  }
  // Reached with no names only when there are no rows either; with names, no row became all
  // distinguished.
  return width == 0;
}

bool DesignReference::implies(const std::vector<BitRule>& rules, BitRule rule) {
  return (rule.rhs & ~closureUnder(rules, rule.lhs)) == 0;
}

Cover sequentialMinimalCover(const DependencyList& f, std::size_t attributeCount) {
  std::vector<std::pair<RankSet, Rank>> rules;
  for (std::size_t d = 0; d < f.size(); ++d) {
    const auto lhs = f.lhs(d);
    for (Rank a : f.rhs(d)) {
      if (!std::binary_search(lhs.begin(), lhs.end(), a)) {
        rules.emplace_back(RankSet(lhs.begin(), lhs.end()), a);
      }
    }
  }
  const auto sortUnique = [&rules] {
    std::sort(rules.begin(), rules.end());
    rules.erase(std::unique(rules.begin(), rules.end()), rules.end());
  };
  sortUnique();
  DependencyClosure full(f, attributeCount);
  for (auto& [lhs, rhs] : rules) {
    // After a removal the next name has slid into place i, so i advances only when the name is
    // needed.
    for (std::size_t i = 0; i < lhs.size();) {
      RankSet without = lhs;
      without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
      full.compute(without);
      if (full.contains(rhs)) {
        lhs.swap(without);
      } else {
        ++i;
      }
    }
  }
  // Shortened left sides can coincide or fall out of order, so the rules are sorted and
  // deduplicated again.
  sortUnique();
  DependencyList reduced;
  for (const auto& [lhs, rhs] : rules) {
    const Rank right[] = {rhs};
    reduced.add(lhs, right);
  }
  DependencyClosure rest(reduced, attributeCount);
  std::vector<char> kept(rules.size(), 1);
  for (std::size_t d = 0; d < rules.size(); ++d) {
    // A rule must be off while it is tested or it would prove itself. A redundant one stays off,
    // so two rules that each follow from the other are not both dropped.
    rest.setEnabled(d, false);
    rest.compute(rules[d].first);
    if (rest.contains(rules[d].second)) {
      kept[d] = 0;
    } else {
      rest.setEnabled(d, true);
    }
  }
  Cover cover;
  for (std::size_t d = 0; d < rules.size(); ++d) {
    if (!kept[d]) continue;
    const Rank rhs[] = {rules[d].second};
    cover.minimal.add(rules[d].first, rhs);
  }
  // The rules are still sorted, so equal left sides are neighbours and their right sides merge in
  // ascending order.
  for (std::size_t d = 0; d < cover.minimal.size();) {
    std::size_t end = d;
    RankSet merged;
    while (end < cover.minimal.size() &&
           std::ranges::equal(cover.minimal.lhs(end), cover.minimal.lhs(d))) {
      merged.push_back(cover.minimal.rhs(end++).front());
    }
    cover.canonical.add(cover.minimal.lhs(d), merged);
    d = end;
  }
  return cover;
}

}  // namespace fdp::reference
