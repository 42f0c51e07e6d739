// Decomposition::closure and Decomposition::preservesDependencies.
#include <algorithm>
#include <vector>

#include "model/closure_engine.h"
#include "model/decomposition.h"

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
  ClosureEngine engine(*this);
  std::vector<char> inZ(names_.size(), 0);
  std::vector<AttributeId> z;
  std::vector<AttributeId> common;
  for (std::size_t d = 0; d < dependencyCount(); ++d) {
    for (AttributeId a : z) inZ[a] = 0;
    z.assign(lhsIds(d).begin(), lhsIds(d).end());
    for (AttributeId a : z) inZ[a] = 1;
    bool grew = true;
    while (grew) {
      grew = false;
      for (std::size_t s = 0; s < schemaCount(); ++s) {
        common.clear();
        for (AttributeId a : schemaIds(s)) {
          if (inZ[a]) common.push_back(a);
        }
        engine.start(common);
        for (AttributeId a : schemaIds(s)) {
          if (!inZ[a] && engine.contains(a)) {
            inZ[a] = 1;
            z.push_back(a);
            grew = true;
          }
        }
      }
    }
    for (AttributeId a : rhsIds(d)) {
      if (!inZ[a]) return false;
    }
  }
  return true;
}

}  // namespace fdp
