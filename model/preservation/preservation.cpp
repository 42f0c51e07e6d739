#include "model/preservation/preservation.h"

#include <string>
#include <vector>

#include "model/closure/closure_engine.h"
#include "model/preservation/preservation_engine.h"

namespace fdp {

AttributeSet closure(const Decomposition& record, const AttributeSet& x) {
  std::vector<AttributeId> known;
  for (const std::string& name : x) {
    if (auto id = record.names().find(name)) known.push_back(*id);
  }
  ClosureEngine engine(record);
  engine.compute(known);
  // Names unknown to the record stay as they are; one sort puts everything in order.
  std::vector<std::string> names(x.begin(), x.end());
  for (AttributeId id : engine.members()) names.emplace_back(record.names().name(id));
  return AttributeSet::fromNames(std::move(names));
}

bool preservesDependencies(const Decomposition& record) {
  // Without dependencies there is nothing to index.
  return record.dependencyCount() == 0 || PreservationEngine(record).preservesAll();
}

}  // namespace fdp
