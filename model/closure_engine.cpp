// The dependency index behind ClosureEngine.
#include "model/closure_engine.h"

namespace fdp {

// With dependencies 0: {A, B} -> C and 1: {B} -> D, uses_ lists 0 and 1 under B, and lhsSize_
// becomes {2, 1}.
ClosureEngine::ClosureEngine(const Decomposition& record)
    : record_(record),
      uses_(CompressedIndex<std::uint32_t>::build(record.names().size(),
                                                  [&record](auto emit) {
                                                    // Ascending d keeps each attribute's list in
                                                    // dependency order, and both passes of build emit
                                                    // the same entries.
                                                    for (std::size_t d = 0;
                                                         d < record.dependencyCount(); ++d) {
                                                      for (AttributeId a : record.lhsIds(d))
                                                        emit(a, static_cast<std::uint32_t>(d));
                                                    }
                                                  })),
      lhsSize_(record.dependencyCount(), 0),
      missing_(record.dependencyCount()),
      members_(record.names().size()) {
  for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
    lhsSize_[d] = static_cast<std::uint32_t>(record.lhsIds(d).size());
    // An empty left side appears in no list of uses_, so counting down could not fire it;
    // computeUntil applies these first.
    if (record.lhsIds(d).empty()) freeRules_.push_back(static_cast<std::uint32_t>(d));
  }
}

}  // namespace fdp
