// The lossless-join test: one row per schema over every attribute named in a schema or a
// dependency, decided by the cheapest argument that settles it, with a certificate for each.
// model/join: the lossless-join test, by the chase or by a growth that gets stuck.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "model/decomposition.h"
#include "model/join/chase_steps.h"
#include "model/join/stuck_growth.h"
#include "model/preservation/preservation_engine.h"

namespace fdp {

/// What settled the answer; JoinTest's alternative at its index holds the certificate's data.
enum class JoinMethod {
  kNoSchemas,  // lossy: the table has no row
  kUnheld,     // lossy: an attribute is held by no schema, so no row gets its distinguished symbol
  kClosures,   // lossy: no schema's closure holds every attribute; the certificate rows agree
               // with the distinguished row exactly on their schema's closure
  kGrowth,     // lossless: from a schema, steps through the schemas reach every attribute
  kStuckGrowth,  // lossy: the growth from a schema stops short of every attribute; the schemas it
                 // holds share the certificate's row of what it reached, and any two rows agree
                 // on a set closed under the dependencies
  kChase,        // decided by the chase; when lossy its final table is the certificate
  kOverBound,    // not decided: the chase needed more memory than its bound
};

/// The answer, with what each method keeps for its certificate in a type of its own: a reader
/// gets a method's data only through that method's alternative.
struct JoinTest {
  struct NoSchemas {};
  struct Unheld {
    AttributeId attribute = 0;  // the first in name order
  };
  struct Closures {};
  struct Growth {
    std::size_t from = 0;  // the schema whose row ends fully distinguished
    std::vector<SchemaStep> steps;
  };
  struct StuckGrowth {
    std::size_t from = 0;
  };
  struct Chased {
    std::size_t cells = 0;               // table cells the chase had to store
    std::optional<std::size_t> fullRow;  // set when lossless: the fully distinguished row
  };
  struct OverBound {
    std::size_t cells = 0;  // stored when the chase stopped
  };
  // In JoinMethod's order, so that the index is the method.
  using Certificate =
      std::variant<NoSchemas, Unheld, Closures, Growth, StuckGrowth, Chased, OverBound>;

  std::size_t rows = 0;
  std::size_t columns = 0;
  std::size_t memoryBound = 0;  // bytes the chase may use
  Certificate certificate;

  JoinMethod method() const { return static_cast<JoinMethod>(certificate.index()); }
  bool decided() const { return method() != JoinMethod::kOverBound; }
  bool lossless() const { return fullRow().has_value(); }
  /// Lossless: the fully distinguished row.
  std::optional<std::size_t> fullRow() const {
    if (const auto* growth = std::get_if<Growth>(&certificate)) return growth->from;
    if (const auto* chase = std::get_if<Chased>(&certificate)) return chase->fullRow;
    return std::nullopt;
  }
};

static_assert(
    std::variant_size_v<JoinTest::Certificate> ==
            static_cast<std::size_t>(JoinMethod::kOverBound) + 1 &&
        std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(JoinMethod::kChase),
                                                  JoinTest::Certificate>,
                       JoinTest::Chased>,
    "the alternatives follow JoinMethod");

/// The bound on the chase's memory when the caller names none.
inline constexpr std::size_t kDefaultChaseMemory = std::size_t{1} << 30;

class Chase;

/// kSkip runs the chase alone, without the closures and the growth: for tests and comparisons;
/// kSkipHashed too, finding its cells in the hash table even where an array of them would fit.
enum class JoinShortcuts { kUse, kSkip, kSkipHashed };

/// Decides the test on construction. The record and the engine must outlive the object.
class LosslessJoin {
 public:
  /// With `steps`, the chase's rule applications are recorded there when it runs. Only the chase
  /// alone (kSkip, kSkipHashed) starts from the first table; after a growth's seeds they are
  /// counted, not listed.
  LosslessJoin(const Decomposition& record, PreservationEngine& engine,
               std::size_t memoryBound = kDefaultChaseMemory,
               JoinShortcuts shortcuts = JoinShortcuts::kUse, ChaseSteps* steps = nullptr);
  ~LosslessJoin();
  LosslessJoin(const LosslessJoin&) = delete;
  LosslessJoin& operator=(const LosslessJoin&) = delete;

  const JoinTest& result() const { return result_; }

  /// When decided lossy with a certificate table (kClosures, kStuckGrowth, kChase): row `row`,
  /// one symbol per attribute id. 0 is the distinguished symbol; k > 0 the symbol whose first
  /// row is row k - 1. Rows satisfy every dependency, each holds 0 on its own schema, and none
  /// is 0 everywhere. Empty otherwise.
  std::vector<std::uint32_t> certificateRow(std::size_t row);

 private:
  void decide();
  void chase(const std::vector<std::pair<std::size_t, std::vector<AttributeId>>>& grown,
             bool hashedCells);
  bool certifyStuckGrowth(std::span<const AttributeId> reached);
  std::vector<std::uint32_t> closureRow(std::size_t row);
  std::vector<std::size_t> keyCandidates();

  const Decomposition& record_;
  PreservationEngine& engine_;
  JoinTest result_;
  // What each way of deciding keeps for the certificate rows; only the one that decided is set.
  std::optional<ClosureEngine> closure_;   // kClosures, and scratch of the stuck growth
  std::optional<StuckCertificate> stuck_;  // kStuckGrowth
  std::unique_ptr<Chase> chase_;           // kChase, kOverBound
  ChaseSteps* steps_ = nullptr;
};

/// The test alone, with an engine of its own.
JoinTest decideLosslessJoin(const Decomposition& record,
                            std::size_t memoryBound = kDefaultChaseMemory);

}  // namespace fdp
