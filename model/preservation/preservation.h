// Attribute closure by names and the dependency-preservation test over a whole record.
// model/preservation: the preservation test (here) and the engine behind it.
#pragma once

#include "model/core/attribute_set.h"
#include "model/decomposition.h"

namespace fdp {

/// X extended by everything derivable from it through all of the record's dependencies; names
/// that the record does not know stay in the result as they are.
AttributeSet closure(const Decomposition& record, const AttributeSet& x);

/// True when every dependency follows from the dependencies that hold inside the single schemas;
/// true for an empty dependency list.
bool preservesDependencies(const Decomposition& record);

}  // namespace fdp
