/*
 * Turns counts and closures into ascending rank sets, the order that the design code's binary
 * searches and set operations rely on.
 */
#include "model/design/design_checks.h"

namespace fdp {

RankSet everyRank(std::size_t count) {
  RankSet all(count);
  for (std::size_t i = 0; i < count; ++i) all[i] = static_cast<Rank>(i);
  return all;
}

RankSet sortedMembers(const DependencyClosure& closure) {
  RankSet members(closure.members().begin(), closure.members().end());
  std::sort(members.begin(), members.end());
  return members;
}

}  // namespace fdp
