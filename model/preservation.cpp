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
  engine.start(known);
  AttributeSet result = x;
  for (AttributeId id : engine.members()) result.insert(names_.name(id));
  return result;
}

bool Decomposition::preservesDependencies() const {
  return PreservationEngine(*this).preservesAll();
}

}  // namespace fdp
