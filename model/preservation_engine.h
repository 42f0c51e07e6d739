// Grows Z from a left side through the schemas: the engine behind the preservation test and the
// explanations built on it. Private to model/ and the programs built on it.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "model/closure_engine.h"
#include "model/decomposition.h"

namespace fdp {

/// One schema step: inside `schema`, the attributes `from` (all in Z and in the schema) derive
/// `gained` (in the schema, new to Z, in the closure of `from`).
struct SchemaStep {
  std::size_t schema = 0;
  std::vector<AttributeId> from;
  std::vector<AttributeId> gained;
};

/// The record must outlive the engine and stay unchanged.
class PreservationEngine {
 public:
  explicit PreservationEngine(const Decomposition& record);

  /// Whether dependency `index` follows from the dependencies that hold inside single schemas.
  bool preserves(std::size_t index);

  /// Grows Z from `start` by schema steps: until every attribute of `target` is in Z, or to the
  /// least set that no schema step changes when the target is out of reach (or empty). Records
  /// the steps taken, in order, when `steps` is given. The result stays valid until the next
  /// call; its order is the order the attributes joined Z.
  std::span<const AttributeId> reach(std::span<const AttributeId> start,
                                     std::span<const AttributeId> target,
                                     std::vector<SchemaStep>* steps = nullptr);

  /// Whether the attribute is in the Z of the last reach.
  bool inZ(AttributeId attribute) const;

 private:
  const Decomposition& record_;
  ClosureEngine closure_;
  std::vector<char> inZ_;
  std::vector<AttributeId> z_;
  std::vector<AttributeId> common_;
};

}  // namespace fdp
