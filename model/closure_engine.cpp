#include "model/closure_engine.h"

#include <algorithm>
#include <limits>

namespace fdp {

ClosureEngine::ClosureEngine(const Decomposition& record)
    : record_(record),
      usesBegin_(record.names().size() + 1, 0),
      missing_(record.dependencyCount(), 0),
      missingEpoch_(record.dependencyCount(), 0),
      mark_(record.names().size(), 0) {
  const std::size_t count = record.dependencyCount();
  for (std::size_t d = 0; d < count; ++d) {
    for (AttributeId a : record.lhsIds(d)) ++usesBegin_[a + 1];
    if (record.lhsIds(d).empty()) freeRules_.push_back(static_cast<std::uint32_t>(d));
  }
  for (std::size_t a = 1; a < usesBegin_.size(); ++a) usesBegin_[a] += usesBegin_[a - 1];
  uses_.resize(usesBegin_.back());
  std::vector<std::size_t> fill(usesBegin_.begin(), usesBegin_.end() - 1);
  for (std::size_t d = 0; d < count; ++d) {
    for (AttributeId a : record.lhsIds(d)) uses_[fill[a]++] = static_cast<std::uint32_t>(d);
  }
}

void ClosureEngine::nextEpoch() {
  if (epoch_ == std::numeric_limits<std::uint32_t>::max()) {
    std::fill(mark_.begin(), mark_.end(), 0);
    std::fill(missingEpoch_.begin(), missingEpoch_.end(), 0);
    epoch_ = 0;
  }
  ++epoch_;
}

void ClosureEngine::start(std::span<const AttributeId> attributes) {
  nextEpoch();
  members_.clear();
  drained_ = 0;
  for (std::uint32_t d : freeRules_) {
    for (AttributeId a : record_.rhsIds(d)) enter(a);
  }
  for (AttributeId a : attributes) enter(a);
  drain();
}

void ClosureEngine::add(AttributeId attribute) {
  enter(attribute);
  drain();
}

void ClosureEngine::enter(AttributeId attribute) {
  if (mark_[attribute] == epoch_) return;
  mark_[attribute] = epoch_;
  members_.push_back(attribute);
}

void ClosureEngine::drain() {
  while (drained_ < members_.size()) {
    const AttributeId a = members_[drained_++];
    for (std::size_t u = usesBegin_[a]; u < usesBegin_[a + 1]; ++u) {
      const std::uint32_t d = uses_[u];
      if (missingEpoch_[d] != epoch_) {
        missingEpoch_[d] = epoch_;
        missing_[d] = static_cast<std::uint32_t>(record_.lhsIds(d).size());
      }
      if (--missing_[d] == 0) {
        for (AttributeId b : record_.rhsIds(d)) enter(b);
      }
    }
  }
}

}  // namespace fdp
