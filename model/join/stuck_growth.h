// The certificate of a growth through the schemas that stops short of every attribute: rows that
// satisfy every dependency without one of them holding everything.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/closure/closure_engine.h"
#include "model/decomposition.h"

namespace fdp {

/// Distinct rows of a lossy table, each the distinguished symbol on its set and a symbol of its
/// own elsewhere. Row 0 is the growth's; every schema's row holds the whole schema.
struct StuckCertificate {
  std::vector<std::vector<AttributeId>> sets;  // per row: its names
  std::vector<std::uint32_t> owners;           // per row: its first schema
  std::vector<std::uint32_t> rowSet;           // per schema: its row
};

/// The certificate for a growth from a whole schema that reached `reached`; none when a
/// dependency has an empty left side, when the mending ran out of its work (a small multiple of
/// the input) or when a row came to hold every attribute. `closure` is scratch over the record.
std::optional<StuckCertificate> certifyStuckGrowth(const Decomposition& record,
                                                   ClosureEngine& closure,
                                                   std::span<const AttributeId> reached);

}  // namespace fdp
