#include "model/design/synthesis.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "model/closure/dependency_closure.h"
#include "model/core/internal/compressed_index.h"
#include "model/design/cover.h"
#include "model/design/keys.h"
#include "model/preservation/preservation_engine.h"

namespace fdp {
namespace {

// Drops every schema inside another (of two equal ones the first stays), keeping the order. Only
// the schemas holding a schema's rarest attribute can hold all of it.
std::vector<RankSet> withoutContained(const std::vector<RankSet>& schemas,
                                      std::size_t attributeCount) {
  const auto holding = CompressedIndex<std::uint32_t>::build(attributeCount, [&](auto emit) {
    for (std::size_t s = 0; s < schemas.size(); ++s) {
      for (Rank a : schemas[s]) emit(a, static_cast<std::uint32_t>(s));
    }
  });
  const auto insideOf = [&schemas](std::size_t i, std::size_t j) {
    if (i == j || schemas[j].size() < schemas[i].size()) return false;
    if (schemas[j].size() == schemas[i].size()) return j < i && schemas[j] == schemas[i];
    return isSubset(schemas[i], schemas[j]);
  };
  std::vector<RankSet> kept;
  for (std::size_t i = 0; i < schemas.size(); ++i) {
    bool inside = false;
    if (schemas[i].empty()) {
      for (std::size_t j = 0; j < schemas.size() && !inside; ++j) inside = insideOf(i, j);
    } else {
      Rank rarest = schemas[i].front();
      for (Rank a : schemas[i]) {
        if (holding[a].size() < holding[rarest].size()) rarest = a;
      }
      for (std::uint32_t j : holding[rarest]) {
        if (insideOf(i, j)) {
          inside = true;
          break;
        }
      }
    }
    if (!inside) kept.push_back(schemas[i]);
  }
  return kept;
}

RankSet everyRank(std::size_t count) {
  RankSet all(count);
  for (std::size_t i = 0; i < count; ++i) all[i] = static_cast<Rank>(i);
  return all;
}

}  // namespace

Synthesis synthesizeThirdNormalForm(const DependencyList& f, std::size_t attributeCount) {
  const Cover cover = minimalCover(f, attributeCount);
  std::vector<RankSet> schemas;
  for (std::size_t d = 0; d < cover.canonical.size(); ++d) {
    RankSet schema;
    std::set_union(cover.canonical.lhs(d).begin(), cover.canonical.lhs(d).end(),
                   cover.canonical.rhs(d).begin(), cover.canonical.rhs(d).end(),
                   std::back_inserter(schema));
    schemas.push_back(std::move(schema));
  }
  schemas = withoutContained(schemas, attributeCount);

  // A schema holds a key when its closure is U; it must hold every name on no right side first.
  const RankSet universe = everyRank(attributeCount);
  std::vector<char> derivable(attributeCount, 0);
  for (std::size_t d = 0; d < f.size(); ++d) {
    for (Rank a : f.rhs(d)) {
      if (!std::binary_search(f.lhs(d).begin(), f.lhs(d).end(), a)) derivable[a] = 1;
    }
  }
  RankSet core;
  for (Rank a : universe) {
    if (!derivable[a]) core.push_back(a);
  }
  // Superkeys hold the large closed set most closures end in: a landmark takes it whole.
  LandmarkClosure closure(f, attributeCount);
  setComponentLandmark(closure, f, attributeCount);
  bool hasKey = false;
  for (const RankSet& schema : schemas) {
    if (isSubset(core, schema) && isSuperkey(closure, schema, universe)) {
      hasKey = true;
      break;
    }
  }
  if (!hasKey) {
    RankSet key = findOneKey(f, closure, universe);
    if (!key.empty()) schemas.push_back(std::move(key));
  }
  return {true, {}, std::move(schemas)};
}

Synthesis synthesizeBoyceCodd(const DependencyList& f, std::size_t attributeCount,
                              std::uint64_t budget) {
  Synthesis third = synthesizeThirdNormalForm(f, attributeCount);
  DependencyClosure closure(f, attributeCount);
  const std::uint64_t startWork = closure.work();
  std::vector<RankSet> pieces;
  RankSet rest;
  for (RankSet schema : third.schemas) {
    for (;;) {
      if (closure.work() - startWork > budget) {
        return {false, "the splitting used up the work budget of " + std::to_string(budget), {}};
      }
      RankSet part = schema;
      std::optional<Rank> lastDerived;
      // Shrink the part while it holds a pair: drop the pair's other name.
      for (;;) {
        std::optional<Rank> derived;
        Rank other = 0;
        for (std::size_t i = 0; i < part.size() && !derived; ++i) {
          for (std::size_t j = i + 1; j < part.size() && !derived; ++j) {
            const Rank y = part[i], z = part[j];
            rest.clear();
            for (Rank a : part) {
              if (a != y && a != z) rest.push_back(a);
            }
            int both = 0;
            closure.compute(rest, [&](Rank a) { return (a == y || a == z) && ++both == 2; });
            if (closure.contains(y)) {
              derived = y, other = z;
            } else if (closure.contains(z)) {
              derived = z, other = y;
            }
          }
        }
        if (!derived) break;
        lastDerived = derived;
        part.erase(std::find(part.begin(), part.end(), other));
        if (closure.work() - startWork > budget) break;
      }
      if (!lastDerived) {
        pieces.push_back(std::move(schema));
        break;
      }
      pieces.push_back(part);
      schema.erase(std::find(schema.begin(), schema.end(), *lastDerived));
    }
  }
  return {true, {}, withoutContained(pieces, attributeCount)};
}

Decomposition synthesizedRecord(const Decomposition& input,
                                const std::vector<std::string_view>& names,
                                const std::vector<RankSet>& schemas) {
  Decomposition record;
  std::vector<std::string_view> line, rhs;
  for (const RankSet& schema : schemas) {
    line.clear();
    for (Rank a : schema) line.push_back(names[a]);
    record.addSchema(line);
  }
  const NameTable& table = input.names();
  for (std::size_t d = 0; d < input.dependencyCount(); ++d) {
    line.clear();
    rhs.clear();
    for (AttributeId a : input.lhsIds(d)) line.push_back(table.name(a));
    for (AttributeId a : input.rhsIds(d)) rhs.push_back(table.name(a));
    record.addDependency(line, rhs);
  }
  return record;
}

std::vector<std::size_t> lostDependencies(const Decomposition& record) {
  PreservationEngine engine(record);
  std::vector<std::size_t> lost;
  for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
    if (!engine.preserves(d)) lost.push_back(d);
  }
  return lost;
}

}  // namespace fdp
