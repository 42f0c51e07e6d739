// Decomposition::closure and Decomposition::preservesDependencies.
#include <algorithm>
#include <vector>

#include "model/closure_engine.h"
#include "model/decomposition.h"
#include "model/preservation_engine.h"

namespace fdp {

AttributeSet Decomposition::closure(const AttributeSet& x) const {
  std::vector<AttributeId> known;
  for (const std::string& name : x) {
    if (auto id = names_.find(name)) known.push_back(*id);
  }
  ClosureEngine engine(*this);
  engine.compute(known);
  // Names unknown to the record stay as they are; one sort puts everything in order.
  std::vector<std::string> names(x.begin(), x.end());
  for (AttributeId id : engine.members()) names.emplace_back(names_.name(id));
  return AttributeSet::fromNames(std::move(names));
}

bool Decomposition::preservesDependencies() const {
  // Without dependencies there is nothing to index.
  return dependencyCount() == 0 || PreservationEngine(*this).preservesAll();
}

}  // namespace fdp
