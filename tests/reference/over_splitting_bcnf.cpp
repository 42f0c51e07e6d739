/*
 * Splits the schemas of the 3NF synthesis into smaller pieces, using one closure of the whole
 * dependency list for every test. Each schema is shrunk to a part in which no pair has a name
 * derived by the rest of the part. That part is put out, one derived name leaves the schema, and
 * the remainder goes round again. A last pass drops pieces held inside others.
 */
#include "tests/reference/over_splitting_bcnf.h"

#include <algorithm>
#include <optional>

#include "model/closure/dependency_closure.h"
#include "model/design/synthesis.h"

namespace fdp::reference {

std::vector<RankSet> overSplittingBoyceCodd(const DependencyList& f, std::size_t attributeCount) {
  const Synthesis third = synthesizeThirdNormalForm(f, attributeCount);
  DependencyClosure closure(f, attributeCount);
  std::vector<RankSet> pieces;
  RankSet rest;
  for (RankSet schema : third.schemas) {
    for (;;) {
      RankSet part = schema;
      // With names 0, 1, 2 and the rule 0 -> 1, the pair (1, 2) leaves {0}, which derives 1, so 2
      // is dropped. The part ends as {0, 1}, and the schema goes on as {0, 2}.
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
            closure.compute(rest);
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
      }
      // No pair was found even once, so the schema is finished. Moving from it is fine because the
      // loop ends here.
      if (!lastDerived) {
        pieces.push_back(std::move(schema));
        break;
      }
      pieces.push_back(part);
      // Only the pair's other name is ever erased from the part, so the last derived name is still
      // in it and is not lost. The schema loses one name per round, which ends the loop.
      schema.erase(std::find(schema.begin(), schema.end(), *lastDerived));
    }
  }
  // Of two equal schemas the first stays.
  std::vector<RankSet> kept;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    bool inside = false;
    for (std::size_t j = 0; j < pieces.size() && !inside; ++j) {
      // A smaller piece cannot hold this one. At equal size only equality counts, and j < i keeps
      // the first copy instead of dropping both.
      if (i == j || pieces[j].size() < pieces[i].size()) continue;
      inside = pieces[j].size() == pieces[i].size() ? j < i && pieces[j] == pieces[i]
                                                    : isSubset(pieces[i], pieces[j]);
    }
    if (!inside) kept.push_back(pieces[i]);
  }
  return kept;
}

}  // namespace fdp::reference
