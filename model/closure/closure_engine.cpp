// The watch lists behind ClosureEngine.
#include "model/closure/closure_engine.h"

namespace fdp {

ClosureEngine::ClosureEngine(const Decomposition& record)
    : record_(record),
      head_(record.names().size(), kNone),
      next_(record.dependencyCount(), kNone),
      place_(record.dependencyCount(), 0),
      set_(record.names().size()) {
  // Backwards, so that each list starts in list order.
  for (std::size_t d = record.dependencyCount(); d-- > 0;) {
    if (record.lhsIds(d).empty()) continue;
    watch(static_cast<std::uint32_t>(d), 0);
  }
  for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
    if (record.lhsIds(d).empty()) freeRules_.push_back(static_cast<std::uint32_t>(d));
  }
}

std::uint32_t ClosureEngine::nextMissing(std::uint32_t d) {
  const auto lhs = record_.lhsIds(d);
  const auto size = static_cast<std::uint32_t>(lhs.size());
  // Round from the watch, so that the names passed over stay behind until the set is emptied.
  for (std::uint32_t step = 1, place = place_[d]; step < size; ++step) {
    if (++place == size) place = 0;
    if (!set_.contains(lhs[place])) return place;
  }
  return kNone;
}

}  // namespace fdp
