// The order and the selection of fdexplain's pieces, for its text and its JSON alike: one walk
// over an explanation hands each piece to a sink as soon as the explainer decides it, and the
// sink only words or encodes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "model/explain/explanation.h"

namespace fdp {

/// One rendering of an explanation. The walk calls the pieces in this order: the summary; the
/// schemas; each dependency with its certificate; the lemmas the certificates cite, when there
/// are any; the unheld names; the lossless join with its certificate; the verdict. Sets are in
/// name order (Rank).
class ExplanationSink {
 public:
  ExplanationSink() = default;
  ExplanationSink(const ExplanationSink&) = delete;
  ExplanationSink& operator=(const ExplanationSink&) = delete;
  virtual ~ExplanationSink() = default;

  virtual void summary(std::size_t schemas, std::size_t attributes, std::size_t dependencies) = 0;
  virtual void schemasBegin() = 0;
  virtual void schema(std::size_t index, std::span<const Rank> names) = 0;
  virtual void schemasEnd(std::size_t count) = 0;
  virtual void dependenciesBegin() = 0;
  virtual void dependenciesEnd(std::size_t count) = 0;

  /// A dependency's sides, verdict and kind of certificate; then the certificate's pieces, then
  /// dependencyEnd.
  virtual void dependency(std::size_t index, const DependencyExplanation& d) = 0;
  virtual void trivial() = 0;
  virtual void insideSchema(std::size_t schema) = 0;
  virtual void derived() = 0;  // then its steps
  /// `derivable` lists the derivable names, or with `derivableOf` set those added to the
  /// derivable names of that dependency.
  virtual void lost(std::span<const Rank> derivable, std::optional<std::size_t> derivableOf,
                    std::span<const Rank> unreachable) = 0;
  /// Two rows over all attributes that differ on `differing` of them; the rows follow when
  /// `shown`.
  virtual void counterexample(std::size_t attributes, std::size_t differing, bool shown) = 0;
  virtual void counterexampleRow(std::size_t row, std::size_t attributes,
                                 std::span<const Rank> derivable) = 0;
  virtual void counterexampleEnd(bool shown) = 0;
  virtual void dependencyEnd() = 0;

  /// Called only when there are lemmas: each lemma's sides, then its steps, then lemmaEnd.
  virtual void lemmasBegin() = 0;
  virtual void lemma(std::size_t index, const Lemma& lemma) = 0;
  virtual void lemmaEnd() = 0;
  virtual void lemmasEnd(std::size_t count) = 0;

  /// A derivation, of a dependency, of a lemma or of the join's growth.
  virtual void stepsBegin() = 0;
  virtual void step(std::size_t index, const DerivationStep& step) = 0;
  virtual void stepsEnd() = 0;

  virtual void unheld(std::span<const Rank> names) = 0;

  /// The join's test; then the chase's cost when it ran, the outcome when decided, the
  /// method's certificate, the table when it has one, and joinEnd.
  virtual void join(const JoinTest& test) = 0;
  virtual void chaseCost(std::size_t cells, std::size_t memoryBound, bool decided) = 0;
  /// Decided: lossless when a row ends fully distinguished.
  virtual void outcome(std::optional<std::size_t> fullRow) = 0;
  virtual void noSchemas() = 0;
  virtual void unheldAttribute(Rank attribute) = 0;
  virtual void closures() = 0;
  virtual void stuckGrowth(std::size_t from) = 0;
  virtual void growth(std::size_t from, bool holdsAll) = 0;  // then its steps
  /// The certificate table of `rows` rows over `columns` attributes; its rows follow when
  /// `shown`. `final` for the chase's final table.
  virtual void table(std::size_t rows, std::size_t columns, bool final, bool shown) = 0;
  virtual void tableRow(std::size_t index, std::span<const std::uint32_t> row) = 0;
  virtual void tableEnd(bool shown) = 0;
  virtual void joinEnd() = 0;

  virtual void verdict(bool preserved) = 0;
};

/// Walks the explanation into the sink, asking the explainer for each piece just before it is
/// written, and calls itemDone after each schema, dependency and other top-level piece so that
/// the caller can write out what the sink appended.
void walkExplanation(Explainer& explainer, ExplanationSink& sink,
                     const std::function<void()>& itemDone);

}  // namespace fdp
