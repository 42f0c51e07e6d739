/*
 * Grades answers about closures, keys, covers, normal forms and projections, and backs its
 * findings with evidence: a derivation for what does follow, a pair of rows for what does not. The
 * graders compare the answer with the truth in both directions, giving wrong items and missing
 * ones, and then fill a summary. The helpers work on a DependencyClosure owned by the caller and
 * leave their last result in it, so members and firings have to be copied out before the next
 * compute. Rank sets in answers must be ascending, since they go into merges and binary searches.
 */
#include "model/design/grading.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <map>
#include <utility>

#include "model/design/design_checks.h"

namespace fdp {
namespace {

RankSet difference(std::span<const Rank> a, std::span<const Rank> b) {
  RankSet out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

Derivation::Step stepOf(const DependencyClosure& closure, const DependencyClosure::Firing& firing) {
  const auto members = closure.members();
  // A firing holds a half-open range of places in the closure's member list, which is in joining
  // order. The names are copied before sorting, and this must happen before the closure computes
  // again.
  RankSet adds(members.begin() + static_cast<std::ptrdiff_t>(firing.begin),
               members.begin() + static_cast<std::ptrdiff_t>(firing.end));
  std::sort(adds.begin(), adds.end());
  return {firing.rule, std::move(adds)};
}

// X->Y against `rules` over `closure`: nothing when the closure of X holds Y, else the closure and
// the rows that agree on it, which satisfy every list of `satisfied`.
std::optional<NotImplied> notImplied(DependencyClosure& closure, std::span<const Rank> lhs,
                                     std::span<const Rank> rhs,
                                     std::span<const DependencyList* const> satisfied,
                                     std::size_t attributeCount) {
  // Runs without a stop test because the rows below need the whole closure. An empty right side
  // counts as implied.
  closure.compute(lhs);
  if (std::all_of(rhs.begin(), rhs.end(), [&closure](Rank a) { return closure.contains(a); })) {
    return std::nullopt;
  }
  NotImplied why{
      RankSet(lhs.begin(), lhs.end()), RankSet(rhs.begin(), rhs.end()), sortedMembers(closure), {}};
  // A dependency whose left side lies in the closure has its right side there too, so rows
  // agreeing exactly on the closure satisfy the list, yet differ on a name of Y. This holds only
  // if `satisfied` names the dependencies that `closure` runs on.
  why.rows = twoRows(satisfied, why.closure, attributeCount);
  return why;
}

}  // namespace

// Leaves the full closure of `start` in `closure`, where gradeClosure reads it right after the
// call.
Derivation closureSteps(DependencyClosure& closure, std::span<const Rank> start) {
  closure.recordFirings(true);
  closure.compute(start);
  closure.recordFirings(false);
  Derivation derivation;
  for (const DependencyClosure::Firing& firing : closure.firings()) {
    derivation.steps.push_back(stepOf(closure, firing));
  }
  return derivation;
}

// Records the firings up to the target, then walks them backwards and keeps those the target
// depends on. With A->B, A->C, B->D, start A and target D, the last firing needs B, so A->B stays
// and A->C is dropped. A target that is itself in `start` gets no steps.
Derivation derivationOf(DependencyClosure& closure, const DependencyList& rules,
                        std::span<const Rank> start, Rank target, std::size_t attributeCount) {
  closure.recordFirings(true);
  closure.compute(start, [target](Rank a) { return a == target; });
  closure.recordFirings(false);
  assert(closure.contains(target) && "a derivation is asked only of a name the closure reaches");
  // Back from the target: a firing is needed when it added a name that a later needed one used.
  std::vector<char> needed(attributeCount, 0), given(attributeCount, 0);
  for (Rank a : start) given[a] = 1;
  needed[target] = 1;
  const auto members = closure.members();
  const auto firings = closure.firings();
  std::vector<std::size_t> kept;
  for (std::size_t i = firings.size(); i-- > 0;) {
    const DependencyClosure::Firing& firing = firings[i];
    const bool useful = std::any_of(members.begin() + static_cast<std::ptrdiff_t>(firing.begin),
                                    members.begin() + static_cast<std::ptrdiff_t>(firing.end),
                                    [&needed](Rank a) { return needed[a] != 0; });
    if (!useful) continue;
    kept.push_back(i);
    // Names of `start` need no firing; the others become needed before the walk reaches the
    // earlier firing that added them.
    for (Rank a : rules.lhs(firing.rule)) {
      if (!given[a]) needed[a] = 1;
    }
  }
  Derivation derivation;
  for (auto i = kept.rbegin(); i != kept.rend(); ++i) {
    derivation.steps.push_back(stepOf(closure, firings[*i]));
  }
  return derivation;
}

ClosureGrade gradeClosure(const DependencyList& f, std::size_t attributeCount,
                          std::span<const Rank> x, std::span<const Rank> answer) {
  DependencyClosure closure(f, attributeCount);
  ClosureGrade grade;
  grade.steps = closureSteps(closure, x);
  // Copied out now, because the derivations below compute again in the same closure and stop
  // early.
  grade.closure = sortedMembers(closure);
  std::set_intersection(answer.begin(), answer.end(), grade.closure.begin(), grade.closure.end(),
                        std::back_inserter(grade.right));
  grade.wrong = difference(answer, grade.closure);
  grade.missing = difference(grade.closure, answer);
  for (Rank a : grade.missing) {
    grade.whyMissing.push_back(derivationOf(closure, f, x, a, attributeCount));
  }
  if (!grade.wrong.empty()) {
    const DependencyList* satisfied[] = {&f};
    // One witness serves all the wrong names together, since none of them lies in the closure on
    // which the rows agree.
    grade.wrongWitness = NotImplied{RankSet(x.begin(), x.end()), grade.wrong, grade.closure,
                                    twoRows(satisfied, grade.closure, attributeCount)};
  }
  grade.summary = {grade.right.size(), grade.wrong.size(), grade.missing.size(), true};
  return grade;
}

KeysGrade gradeKeys(const DependencyList& f, std::size_t attributeCount,
                    std::span<const RankSet> answer, const KeyList& search) {
  DependencyClosure closure(f, attributeCount);
  const RankSet universe = everyRank(attributeCount);
  const DependencyList* satisfied[] = {&f};
  KeysGrade grade;
  for (std::size_t k = 0; k < answer.size(); ++k) {
    const RankSet& key = answer[k];
    KeyItem item;
    // Searches only the answers before k. Repetition is tested first, so a second copy of a wrong
    // key is reported as a repeat, and it counts as wrong even when the first copy was right.
    const auto earlier =
        std::find(answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(k), key);
    if (earlier != answer.begin() + static_cast<std::ptrdiff_t>(k)) {
      item.verdict = KeyItem::Verdict::kRepeated;
      item.repeats = static_cast<std::size_t>(earlier - answer.begin());
    } else if (!isSuperkey(closure, key, universe)) {
      item.verdict = KeyItem::Verdict::kNotSuperkey;
      closure.compute(key);
      const RankSet reached = sortedMembers(closure);
      item.notSuperkey = NotImplied{key, difference(universe, reached), reached,
                                    twoRows(satisfied, reached, attributeCount)};
    } else {
      // Finds one key inside the answer, not necessarily the shortest: with keys A and BC, the
      // answer ABC shrinks to BC because A is tried first. An unchanged set has no name to spare
      // and is a key.
      RankSet smaller = shrinkWhile(
          key, {}, [&](const RankSet& without) { return isSuperkey(closure, without, universe); });
      if (smaller != key) {
        item.verdict = KeyItem::Verdict::kNotMinimal;
        closure.compute(smaller);
        item.smallerClosure = sortedMembers(closure);
        item.smallerKey = std::move(smaller);
      }
    }
    grade.summary.right += item.verdict == KeyItem::Verdict::kKey ? 1 : 0;
    grade.summary.wrong += item.verdict == KeyItem::Verdict::kKey ? 0 : 1;
    grade.items.push_back(std::move(item));
  }
  for (const RankSet& key : search.keys) {
    if (std::find(answer.begin(), answer.end(), key) == answer.end()) grade.missing.push_back(key);
  }
  grade.complete = search.complete;
  grade.summary.missing = grade.missing.size();
  // Cut short, the search still proves a key missing when it found one the answer lacks.
  grade.summary.decided = search.complete || !grade.missing.empty();
  return grade;
}

DependencyGrade gradeDependencies(DependencyKind kind, const DependencyList& f,
                                  std::size_t attributeCount, const DependencyList& answer) {
  DependencyGrade grade;
  grade.kind = kind;
  grade.items.resize(answer.size());
  const bool minimal = kind != DependencyKind::kEquivalent;
  // The answer is split into parts with one name on the right. A part's number is its place in
  // grade.parts, and grade.itemOf, grown in step with it, leads back to the item that first gave
  // it.
  std::map<std::pair<RankSet, Rank>, std::size_t> partNumber;  // each part where it first came
  std::map<RankSet, std::size_t> leftItem;                     // each left side where it first came
  // Per item: the parts it repeats, as (name, the earlier part).
  std::vector<std::vector<std::pair<Rank, std::size_t>>> repeated(answer.size());
  for (std::size_t i = 0; i < answer.size(); ++i) {
    DependencyItem& item = grade.items[i];
    const auto lhs = answer.lhs(i), rhs = answer.rhs(i);
    RankSet left(lhs.begin(), lhs.end());
    if (kind == DependencyKind::kCanonical) {
      const auto [at, fresh] = leftItem.try_emplace(left, i);
      if (!fresh) item.sameLeftAs = at->second;
    }
    item.severalOnRight = kind == DependencyKind::kCover && rhs.size() > 1;
    bool fresh = false;
    for (Rank a : rhs) {
      // A trivial name is reported for covers only, and it becomes no part, so the tests below do
      // not see it.
      if (std::binary_search(lhs.begin(), lhs.end(), a)) {
        if (minimal) item.trivial.push_back(a);
        continue;
      }
      const auto [at, isNew] = partNumber.try_emplace({left, a}, grade.parts.size());
      if (isNew) {
        const Rank part[] = {a};
        grade.parts.add(lhs, part);
        grade.itemOf.push_back(i);
        fresh = true;
      } else {
        repeated[i].emplace_back(a, at->second);
      }
    }
    if (minimal && !repeated[i].empty()) {
      // An item that adds no part is a repeat of the item that gave its first repeated part: after
      // A->B and A->C, A->BC repeats the first. If it adds something new, as A->BC does after A->B
      // alone, just the repeated name B is redundant, derived in one step from the earlier part.
      if (!fresh) {
        item.repeats = grade.itemOf[repeated[i].front().second];
      } else {
        for (const auto& [a, part] : repeated[i]) {
          item.redundant.push_back({a, Derivation{{{part, RankSet{a}}}}});
        }
      }
    }
  }

  // Both ways: the rows of an item F does not imply satisfy F; those of a dependency of F the
  // answer does not imply satisfy the answer.
  DependencyClosure underF(f, attributeCount);
  // Rule p of this closure is part p, so it is built once the parts are complete, and they must
  // not change afterwards. Its derivations therefore number parts, not items.
  DependencyClosure underAnswer(grade.parts, attributeCount);
  const DependencyList* satisfyF[] = {&f};
  const DependencyList* satisfyAnswer[] = {&grade.parts};
  for (std::size_t i = 0; i < answer.size(); ++i) {
    grade.items[i].notImplied =
        notImplied(underF, answer.lhs(i), answer.rhs(i), satisfyF, attributeCount);
  }
  // Compares by implication, not by wording: if F is A->B, B->C, the answer A->BC, B->C misses
  // nothing.
  for (std::size_t d = 0; d < f.size(); ++d) {
    std::optional<NotImplied> why =
        notImplied(underAnswer, f.lhs(d), f.rhs(d), satisfyAnswer, attributeCount);
    if (why) grade.missing.push_back({d, std::move(*why)});
  }

  if (minimal) {
    RankSet without;
    for (std::size_t p = 0; p < grade.parts.size(); ++p) {
      DependencyItem& item = grade.items[grade.itemOf[p]];
      const auto lhs = grade.parts.lhs(p);
      const Rank target = grade.parts.rhs(p).front();
      for (Rank b : lhs) {
        without.clear();
        for (Rank a : lhs) {
          if (a != b) without.push_back(a);
        }
        // Part p stays enabled while its left side is tested. With A->B and AB->C, A alone reaches
        // B and then C through the tested part itself, which shows that B can go.
        underAnswer.compute(without, [target](Rank a) { return a == target; });
        if (!underAnswer.contains(target)) continue;
        item.extraneous.push_back(
            {b, target, derivationOf(underAnswer, grade.parts, without, target, attributeCount)});
      }
      // Off until the derivation is built, so that the part cannot prove itself. Each part is
      // tested against all the others: with A->B, B->A, A->C, B->C, both A->C and B->C are
      // reported, although only one of them can go.
      underAnswer.setEnabled(p, false);
      underAnswer.compute(lhs, [target](Rank a) { return a == target; });
      if (underAnswer.contains(target)) {
        item.redundant.push_back(
            {target, derivationOf(underAnswer, grade.parts, lhs, target, attributeCount)});
      }
      underAnswer.setEnabled(p, true);
    }
  }
  // Counted last, once all the tests have written their findings into the items.
  for (const DependencyItem& item : grade.items) {
    ++(item.right() ? grade.summary.right : grade.summary.wrong);
  }
  grade.summary.missing = grade.missing.size();
  return grade;
}

FormsGrade gradeNormalForms(const DependencyList& f, std::size_t attributeCount,
                            std::span<const SchemaAnalysis> truth,
                            std::span<const NormalForm> claims) {
  DependencyClosure closure(f, attributeCount);
  const DependencyList* satisfied[] = {&f};
  FormsGrade grade;
  for (std::size_t s = 0; s < claims.size(); ++s) {
    FormItem item;
    item.claim = claims[s];
    // Claims and schemas are paired by position, so a claim past the last schema has nothing to be
    // measured against.
    if (s >= truth.size()) {
      item.verdict = FormItem::Verdict::kExtra;
      ++grade.summary.wrong;
      grade.items.push_back(std::move(item));
      continue;
    }
    const SchemaAnalysis& schema = truth[s];
    item.known = schema.normalForm;
    // Violations come lowest form first: the first one at or below the claim proves it too high.
    const auto broken = std::find_if(schema.violations.begin(), schema.violations.end(),
                                     [&item](const Violation& v) { return v.form <= item.claim; });
    // The order matters: a claim below the known form or refuted by a violation is settled even
    // when the analysis is undecided. If the known form is 3NF and a violation breaks BCNF, a
    // claim of BCNF is too high, while 3NF passes both tests.
    if (item.claim < schema.normalForm) {
      item.verdict = FormItem::Verdict::kTooLow;
    } else if (broken != schema.violations.end()) {
      item.verdict = FormItem::Verdict::kTooHigh;
      item.violation = *broken;
      closure.compute(broken->lhs);
      const RankSet reached = sortedMembers(closure);
      item.notSuperkey = NotImplied{broken->lhs, difference(schema.schema, reached), reached,
                                    twoRows(satisfied, reached, attributeCount)};
    } else if (!schema.decided) {
      item.verdict = FormItem::Verdict::kNotDecided;
      grade.summary.decided = false;
    }
    // A claim left undecided counts as neither right nor wrong.
    if (item.verdict == FormItem::Verdict::kRight) ++grade.summary.right;
    if (item.verdict == FormItem::Verdict::kTooHigh || item.verdict == FormItem::Verdict::kTooLow) {
      ++grade.summary.wrong;
    }
    grade.items.push_back(std::move(item));
  }
  for (std::size_t s = claims.size(); s < truth.size(); ++s) grade.missing.push_back(s);
  grade.summary.missing = grade.missing.size();
  return grade;
}

ProjectionGrade gradeProjection(const DependencyList& f, std::size_t attributeCount,
                                std::span<const Rank> schema, const Projection& projection,
                                const DependencyList& answer) {
  ProjectionGrade result;
  result.decided = projection.decided;
  if (projection.decided) {
    for (std::size_t d = 0; d < projection.cover.size(); ++d) {
      // Brought back to the ranks of U, in which the answer is written, before the two are
      // compared.
      result.projected.add(globalRanks(projection.cover.lhs(d), schema),
                           globalRanks(projection.cover.rhs(d), schema));
    }
  }
  // Undecided, nothing is known missing: the answer is graded against no dependency at all.
  result.grade =
      gradeDependencies(DependencyKind::kEquivalent, result.projected, attributeCount, answer);
  DependencyClosure underF(f, attributeCount);
  const DependencyList* satisfyF[] = {&f};
  // Cleared because these counts rest on verdicts against the projected list; they are taken again
  // below against F.
  result.grade.summary = {};
  for (std::size_t i = 0; i < answer.size(); ++i) {
    RankSet names(answer.lhs(i).begin(), answer.lhs(i).end());
    names.insert(names.end(), answer.rhs(i).begin(), answer.rhs(i).end());
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    result.outside.push_back(difference(names, schema));
    DependencyItem& item = result.grade.items[i];
    // Replaces the verdict of the first grading. With an undecided projection that list is empty
    // and would refute each nontrivial item, whereas F can judge it either way, and the witness
    // rows then satisfy F itself.
    item.notImplied = notImplied(underF, answer.lhs(i), answer.rhs(i), satisfyF, attributeCount);
    // An item that F implies is still wrong here if it uses a name outside the schema.
    ++(item.right() && result.outside.back().empty() ? result.grade.summary.right
                                                     : result.grade.summary.wrong);
  }
  result.grade.summary.missing = result.grade.missing.size();
  result.grade.summary.decided = projection.decided;
  return result;
}

}  // namespace fdp
