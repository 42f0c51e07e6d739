#include "model/design/armstrong.h"

#include <algorithm>
#include <cassert>
#include <optional>

#include "model/design/schema_keys.h"

namespace fdp {
namespace {

// U's names in closures under the rules, where a closure that derives `target` is all of U: a
// closure operator too, whose closed sets other than U are the closed sets without the target.
// A closure that ran to its end without the target stays in the engine, so one more name goes
// on from there.
template <std::size_t Words>
class WithoutTarget final : public SchemaClosure<Words> {
 public:
  using Set = SchemaSet<Words>;
  WithoutTarget(DependencyClosure& engine, std::size_t size, Rank target, WorkBudget& budget)
      : engine_(engine), all_(Set::first(size)), target_(target), budget_(budget) {}

  std::optional<Set> close(const Set& x) override {
    ranks_.clear();
    x.forEach([this](std::size_t i) { ranks_.push_back(static_cast<Rank>(i)); });
    const std::uint64_t before = engine_.work();
    engine_.compute(ranks_, stop());
    return finish(before);
  }

  std::optional<Set> closeWith(const Set& closed, std::size_t name) override {
    if (!holds_ || held_ != closed) return close(closed | Set::single(name));
    const std::uint64_t before = engine_.work();
    const Rank added[] = {static_cast<Rank>(name)};
    engine_.extend(added, stop());
    return finish(before);
  }

 private:
  auto stop() {
    return [this](Rank a) { return a == target_; };
  }

  std::optional<Set> finish(std::uint64_t before) {
    Set set = all_;
    holds_ = !engine_.contains(target_);
    if (holds_) {
      set = Set{};
      for (Rank a : engine_.members()) set |= Set::single(a);
    }
    held_ = set;
    if (!budget_.spend(engine_.work() - before + 1)) return std::nullopt;
    return set;
  }

  DependencyClosure& engine_;
  const Set all_;
  const Rank target_;
  WorkBudget& budget_;
  RankSet ranks_;
  bool holds_ = false;  // the engine holds `held_`, closed and without the target
  Set held_;
};

template <std::size_t Words>
ArmstrongTable findTable(const DependencyList& rules, std::size_t size, WorkBudget& budget) {
  using Set = SchemaSet<Words>;
  ArmstrongTable table;
  DependencyClosure engine(rules, size);
  std::vector<Set> found;
  for (std::size_t a = 0; a < size; ++a) {
    const auto target = static_cast<Rank>(a);
    WithoutTarget<Words> closure(engine, size, target, budget);
    const SchemaKeySearch<Words> search = findSchemaKeys(size, closure, budget);
    // Each set found is charged its row's cells, so the table stays within the budget's measure.
    if (search.complete && budget.spend(search.maximalNonSuperkeys.size() * size)) {
      found.insert(found.end(), search.maximalNonSuperkeys.begin(),
                   search.maximalNonSuperkeys.end());
      std::sort(found.begin(), found.end());
      found.erase(std::unique(found.begin(), found.end()), found.end());
      continue;
    }
    table.stop = ArmstrongStop::kBudget;
    table.stoppedAt = target;
    return table;
  }
  table.generators.reserve(found.size());
  for (const Set& set : found) {
    RankSet& ranks = table.generators.emplace_back();
    set.forEach([&ranks](std::size_t i) { ranks.push_back(static_cast<Rank>(i)); });
  }
  std::sort(table.generators.begin(), table.generators.end());
  table.complete = true;
  return table;
}

}  // namespace

ArmstrongTable findArmstrongTable(const DependencyList& rules, std::size_t attributeCount,
                                  WorkBudget& budget) {
  if (attributeCount > kMaxKeyedNames) {
    ArmstrongTable table;
    table.stop = ArmstrongStop::kTooWide;
    return table;
  }
  return attributeCount <= SchemaSet<kNarrowWords>::kCapacity
             ? findTable<kNarrowWords>(rules, attributeCount, budget)
             : findTable<kWideWords>(rules, attributeCount, budget);
}

}  // namespace fdp
