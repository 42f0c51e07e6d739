#include "model/closure_engine.h"

#include <algorithm>
#include <limits>

namespace fdp {

ClosureEngine::ClosureEngine(const Decomposition& record)
    : record_(record),
      usesBegin_(record.names().size() + 1, 0),
      lhsSize_(record.dependencyCount(), 0),
      counters_(record.dependencyCount()),
      mark_(record.names().size(), 0) {
  const std::size_t count = record.dependencyCount();
  for (std::size_t d = 0; d < count; ++d) {
    for (AttributeId a : record.lhsIds(d)) ++usesBegin_[a + 1];
    lhsSize_[d] = static_cast<std::uint32_t>(record.lhsIds(d).size());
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
    std::fill(counters_.begin(), counters_.end(), Counter{});
    epoch_ = 0;
  }
  ++epoch_;
}

}  // namespace fdp
