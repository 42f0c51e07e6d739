#include "model/preservation_engine.h"

namespace fdp {

PreservationEngine::PreservationEngine(const Decomposition& record)
    : record_(record), closure_(record), inZ_(record.names().size(), 0) {}

bool PreservationEngine::inZ(AttributeId attribute) const { return inZ_[attribute] != 0; }

std::span<const AttributeId> PreservationEngine::reach(std::span<const AttributeId> start,
                                                       std::span<const AttributeId> target,
                                                       std::vector<SchemaStep>* steps) {
  for (AttributeId a : z_) inZ_[a] = 0;
  z_.clear();
  for (AttributeId a : start) {
    if (!inZ_[a]) {
      inZ_[a] = 1;
      z_.push_back(a);
    }
  }
  std::size_t missing = 0;
  for (AttributeId a : target) missing += inZ_[a] ? 0 : 1;
  if (!target.empty() && missing == 0) return z_;
  for (bool grew = true; grew;) {
    grew = false;
    for (std::size_t s = 0; s < record_.schemaCount(); ++s) {
      common_.clear();
      for (AttributeId a : record_.schemaIds(s)) {
        if (inZ_[a]) common_.push_back(a);
      }
      closure_.start(common_);
      const std::size_t before = z_.size();
      for (AttributeId a : record_.schemaIds(s)) {
        if (!inZ_[a] && closure_.contains(a)) {
          inZ_[a] = 1;
          z_.push_back(a);
          grew = true;
        }
      }
      if (z_.size() == before) continue;
      if (steps != nullptr) steps->push_back({s, common_, {z_.begin() + before, z_.end()}});
      for (std::size_t i = before; i < z_.size(); ++i) {
        for (AttributeId t : target) missing -= t == z_[i] ? 1 : 0;
      }
      if (!target.empty() && missing == 0) return z_;
    }
  }
  return z_;
}

bool PreservationEngine::preserves(std::size_t index) {
  const auto rhs = record_.rhsIds(index);
  reach(record_.lhsIds(index), rhs);
  for (AttributeId a : rhs) {
    if (!inZ_[a]) return false;
  }
  return true;
}

}  // namespace fdp
