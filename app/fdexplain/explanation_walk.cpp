// The one walk over an explanation: what fdexplain shows, and in what order.
#include "app/fdexplain/explanation_walk.h"

#include <variant>

#include "app/fdexplain/explanation_limits.h"

namespace fdp {
namespace {

// Joins several lambdas into one visitor. The using declaration puts their call operators into one
// overload set, so std::visit picks by the alternative's type and an alternative without a
// matching lambda does not compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Deduces the bases from the lambdas in the braces, whose types cannot be written out.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

class Walk {
 public:
  Walk(Explainer& explainer, ExplanationSink& sink, const std::function<void()>& itemDone)
      : e_(explainer), sink_(sink), itemDone_(itemDone) {}

  void run();

 private:
  void done() {
    if (itemDone_) itemDone_();
  }
  void steps(const std::vector<DerivationStep>& list);
  void dependency(std::size_t index);
  void join();
  void table(const JoinTest& test, bool final);

  Explainer& e_;
  ExplanationSink& sink_;
  const std::function<void()>& itemDone_;
};

// Fixes the order of the pieces for both renderings. The callback runs between top-level pieces,
// so the caller can empty the buffer as the walk proceeds.
void Walk::run() {
  sink_.summary(e_.schemaCount(), e_.attributes().size(), e_.dependencyCount());
  done();
  sink_.schemasBegin();
  for (std::size_t s = 0; s < e_.schemaCount(); ++s) {
    sink_.schema(s, e_.schema(s));
    done();
  }
  sink_.schemasEnd(e_.schemaCount());
  sink_.dependenciesBegin();
  for (std::size_t d = 0; d < e_.dependencyCount(); ++d) {
    dependency(d);
    done();
  }
  sink_.dependenciesEnd(e_.dependencyCount());
  // Lemmas follow the dependencies whose certificates cite them. Without lemmas even the begin and
  // end calls are skipped, so the JSON has no "lemmas" member at all.
  if (const std::vector<Lemma>& lemmas = e_.lemmas(); !lemmas.empty()) {
    sink_.lemmasBegin();
    for (std::size_t k = 0; k < lemmas.size(); ++k) {
      sink_.lemma(k, lemmas[k]);
      steps(lemmas[k].steps);
      sink_.lemmaEnd();
      done();
    }
    sink_.lemmasEnd(lemmas.size());
  }
  sink_.unheld(e_.unheld());
  done();
  join();
  done();
  sink_.verdict(e_.preserved());
  done();
}

// Begin and end are sent for an empty list too, since the JSON sink has already written a key that
// needs a value.
void Walk::steps(const std::vector<DerivationStep>& list) {
  sink_.stepsBegin();
  for (std::size_t i = 0; i < list.size(); ++i) sink_.step(i, list[i]);
  sink_.stepsEnd();
}

void Walk::dependency(std::size_t index) {
  const DependencyExplanation& d = e_.dependency(index);
  sink_.dependency(index, d);
  switch (d.certificate) {
    case Certificate::kTrivial:
      sink_.trivial();
      break;
    case Certificate::kInsideSchema:
      sink_.insideSchema(d.schema);
      break;
    case Certificate::kDerived:
      sink_.derived();
      steps(d.steps);
      break;
    case Certificate::kLost: {
      // When the set is stored relative to another dependency's, the sink gets just the additions
      // together with that dependency's index.
      sink_.lost(d.derivableOf ? d.derivableMore : d.derivable, d.derivableOf, d.unreachable);
      const std::size_t all = e_.attributes().size();
      const bool shown = all <= kShownTableSize;
      // derivableSize is subtracted rather than the length of the list passed above, which may be
      // just the additions. With 12 attributes and 5 derivable, 7 differ and the rows are shown.
      sink_.counterexample(all, all - d.derivableSize, shown);
      if (shown) {
        // The rows need the complete set, so a relative one is asked of the explainer in full.
        // This happens only for rows that will be shown.
        const RankSet derivable = d.derivableOf ? e_.derivable(index) : d.derivable;
        sink_.counterexampleRow(1, all, derivable);
        sink_.counterexampleRow(2, all, derivable);
      }
      sink_.counterexampleEnd(shown);
      break;
    }
  }
  sink_.dependencyEnd();
}

void Walk::table(const JoinTest& test, bool final) {
  // Both dimensions must fit: 20 by 20 is shown, 21 rows over 3 columns are only described.
  const bool shown = test.rows <= kShownTableSize && test.columns <= kShownTableSize;
  sink_.table(test.rows, test.columns, final, shown);
  if (shown) {
    for (std::size_t r = 0; r < test.rows; ++r) sink_.tableRow(r, e_.joinRow(r));
  }
  sink_.tableEnd(shown);
}

void Walk::join() {
  const JoinExplanation& join = e_.join();
  const JoinTest& test = join.test;
  const JoinTest::Certificate& certificate = test.certificate;
  sink_.join(test);
  // The cost is reported only if the chase ran, whether it finished or hit its bound; the other
  // methods have none.
  if (const auto* chased = std::get_if<JoinTest::Chased>(&certificate))
    sink_.chaseCost(chased->cells, test.memoryBound, true);
  if (const auto* over = std::get_if<JoinTest::OverBound>(&certificate))
    sink_.chaseCost(over->cells, test.memoryBound, false);
  // Skipped when undecided, so the JSON makes no claim about losslessness.
  if (test.decided()) sink_.outcome(test.fullRow());
  // Each method's certificate from its own data; the table only where the method has one.
  std::visit(Overloaded{
                 [&](const JoinTest::NoSchemas&) { sink_.noSchemas(); },
                 [&](const JoinTest::Unheld&) { sink_.unheldAttribute(join.unheld); },
                 [&](const JoinTest::Closures&) {
                   sink_.closures();
                   table(test, false);
                 },
                 [&](const JoinTest::Growth& growth) {
                   // No steps means that the starting schema already holds every attribute.
                   sink_.growth(growth.from, join.steps.empty());
                   steps(join.steps);
                 },
                 [&](const JoinTest::StuckGrowth& stuck) {
                   sink_.stuckGrowth(stuck.from);
                   table(test, false);
                 },
                 [&](const JoinTest::Chased& chased) {
                   // A full row proves losslessness by itself, so the final table is sent only for
                   // a lossy join.
                   if (!chased.fullRow) table(test, true);
                 },
                 [](const JoinTest::OverBound&) {},
             },
             certificate);
  sink_.joinEnd();
}

}  // namespace

// The Walk is a temporary: the whole explanation has been passed to the sink when this returns,
// and no reference is kept.
void walkExplanation(Explainer& explainer, ExplanationSink& sink,
                     const std::function<void()>& itemDone) {
  Walk(explainer, sink, itemDone).run();
}

}  // namespace fdp
