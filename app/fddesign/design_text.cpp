#include "app/fddesign/design_text.h"

#include <cassert>

#include "app/common/csv_text.h"
#include "app/common/report_text.h"

namespace fdp {
namespace {

std::string listText(const RankedRecord& input, std::span<const Rank> ranks) {
  return ranks.empty() ? "none" : namesText(input, ranks);
}

std::string setText(const RankedRecord& input, std::span<const Rank> ranks) {
  std::string text = "{";
  text += namesText(input, ranks);
  text += '}';
  return text;
}

void appendRules(const RankedRecord& input, const DependencyList& rules, std::string& out) {
  for (std::size_t d = 0; d < rules.size(); ++d) {
    out += namesText(input, rules.lhs(d));
    out += "->";
    out += namesText(input, rules.rhs(d));
    out += '\n';
  }
}

std::string budgetText(std::uint64_t limit) { return "work budget of " + std::to_string(limit); }

}  // namespace

std::string projectionStopText(const Projection& projection) {
  assert(!projection.decided && "only an open projection has a reason");
  const std::string names = std::to_string(projection.names);
  const std::string subsets =
      "the projection onto " + names + " names needs 2^" + names + " subsets, more than ";
  switch (projection.stop) {
    case ProjectionStop::kNotAsked:
      return "not asked for";
    case ProjectionStop::kTooManyNames:
      return subsets + "the 2^" + std::to_string(kMaxProjectedNames) + " ever listed";
    case ProjectionStop::kSubsetsOverBudget:
      return subsets + "the " + budgetText(projection.budget) + " allows";
    case ProjectionStop::kClosuresOverBudget:
      return "the " + budgetText(projection.budget) + " ran out in the projection's closures";
  }
  return {};
}

std::string formStopText(const SchemaAnalysis& analysis) {
  assert(!analysis.decided && "only an open form has a reason");
  const std::string ranOut = "the " + budgetText(analysis.budget) + " ran out";
  const std::string wide = "the shortcut tests leave it open, and ";
  const std::string upTo = " only in schemas of up to " + std::to_string(kMaxKeyedNames) + " names";
  switch (analysis.stop) {
    case FormStop::kKeySearch: {
      const std::size_t count = analysis.keys.keys.size();
      return ranOut + " in the key search, after " + std::to_string(count) +
             (count == 1 ? " key" : " keys");
    }
    case FormStop::kViolationSearch:
      return ranOut + " in the search for violations, after the key search";
    case FormStop::kTooWideForKeys:
      return wide + "keys are searched" + upTo;
    case FormStop::kTooWideForViolations:
      return "the shortcut tests and the keys leave it open, and violations are searched" + upTo;
  }
  return {};
}

void appendClosureText(const RankedRecord& input, std::span<const std::string_view> start,
                       const ClosureAnswer& answer, std::string& out) {
  out += "closure of {";
  appendNamesText(start, out);
  out += "}: {";
  appendNamesText(answer.closure, out);
  out += "}\n";
  for (const ClosureAnswer::Step& step : answer.steps) {
    const DependencyList& f = input.dependencies;
    out += "  dependency " + std::to_string(step.dependency + 1) + ": ";
    out +=
        namesText(input, f.lhs(step.dependency)) + "->" + namesText(input, f.rhs(step.dependency));
    out += " adds " + setText(input, step.adds) + "\n";
  }
}

void appendKeysText(const RankedRecord& input, const KeysAnswer& answer, std::string& out) {
  const KeyList& keys = answer.keys;
  const std::string count = std::to_string(keys.keys.size());
  const std::string of = " of " + std::to_string(input.names.size()) + " attributes";
  if (keys.complete) {
    out += count + (keys.keys.size() == 1 ? " key" : " keys") + of + "\n";
  } else {
    out += "at least " + count + (keys.keys.size() == 1 ? " key" : " keys") + of +
           ": the search used up its work budget of " + std::to_string(answer.budget) +
           std::string(kRaiseBudget) + "\n";
  }
  for (std::size_t k = 0; k < keys.keys.size(); ++k) {
    out += "key " + std::to_string(k + 1) + ": " + setText(input, keys.keys[k]) + "\n";
  }
  if (keys.complete) {
    out += "prime: " + listText(input, keys.prime) + "\n";
    out += "in every key: " + listText(input, keys.inEvery) + "\n";
    out += "in no key: " + listText(input, keys.inNone) + "\n";
  } else {
    out += "prime, from the keys listed: " + listText(input, keys.prime) + "\n";
    out += "in every key, being on no right side: " + listText(input, keys.inEvery) + "\n";
    out += "in no key, being on a right side and on no left side: " + listText(input, keys.inNone) +
           "\n";
  }
}

void appendCoverText(const RankedRecord& input, const Cover& cover, std::string& out) {
  out += "minimal cover, " + std::to_string(cover.minimal.size()) + " dependencies:\n";
  appendRules(input, cover.minimal, out);
  out += "\ncanonical cover, " + std::to_string(cover.canonical.size()) + " dependencies:\n";
  appendRules(input, cover.canonical, out);
}

void appendNormalFormsText(const RankedRecord& input, std::span<const SchemaAnalysis> schemas,
                           std::string& out) {
  for (std::size_t s = 0; s < schemas.size(); ++s) {
    const SchemaAnalysis& a = schemas[s];
    if (s != 0) out += '\n';
    out += "schema " + std::to_string(s + 1) + ": " + namesText(input, a.schema) + "\n";
    if (!a.projection.decided) {
      out += "  dependencies inside: not decided: " + projectionStopText(a.projection) +
             std::string(a.projection.raising() ? kRaiseBudget : "") + "\n";
    } else if (a.projection.cover.empty()) {
      out += "  dependencies inside: none\n";
    } else {
      const DependencyList& cover = a.projection.cover;
      for (std::size_t d = 0; d < cover.size(); ++d) {
        out += "  holds inside: " + namesText(input, globalRanks(cover.lhs(d), a.schema)) + "->" +
               namesText(input, globalRanks(cover.rhs(d), a.schema)) + "\n";
      }
    }
    out += a.keys.complete ? "  keys:"
                           : "  keys, at least " + std::to_string(a.keys.keys.size()) + ":";
    for (const RankSet& key : a.keys.keys) {
      out += ' ';
      out += setText(input, key);
    }
    out += "\n";
    if (a.decided) {
      out += std::string("  normal form: ") + normalFormName(a.normalForm) + "\n";
    } else {
      out += std::string("  normal form: not decided, at least ") + normalFormName(a.normalForm) +
             ": " + formStopText(a) + std::string(a.raising() ? kRaiseBudget : "") + "\n";
    }
    for (const Violation& v : a.violations) {
      out += std::string("  not ") + normalFormName(v.form) + ": " + violationText(input, v) + "\n";
    }
  }
}

void appendInputText(const Decomposition& record, std::string& out) {
  for (std::size_t s = 0; s < record.schemaCount(); ++s) {
    const auto ids = record.schemaIds(s);
    // A line holding nothing would end the schemas; "," reads back as the empty name alone.
    if (ids.size() == 1 && record.names().name(ids[0]).empty()) {
      out += ",\n";
      continue;
    }
    appendSchemaText(record, s, out);
    out += '\n';
  }
  out += '\n';
  for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
    appendDependencyText(record, d, out);
    out += '\n';
  }
}

void appendLostText(const Decomposition& record, std::span<const std::size_t> lost,
                    std::string& out) {
  for (std::size_t d : lost) {
    out += "not preserved: dependency " + std::to_string(d + 1) + ": ";
    appendDependencyText(record, d, out);
    out += '\n';
  }
}

void appendArmstrongText(const RankedRecord& input, const ArmstrongTable& table, std::string& out) {
  assert(table.complete && "only a complete table is written");
  appendCsvRecord(input.names, out);
  std::vector<std::string_view> cells(input.names.size());
  for (std::size_t row = 0; row <= table.generators.size(); ++row) {
    const std::string number = std::to_string(row);
    for (std::size_t a = 0; a < cells.size(); ++a) {
      const std::size_t cell = armstrongCell(table, row, static_cast<Rank>(a));
      cells[a] = cell == 0 ? std::string_view("0") : std::string_view(number);
    }
    appendCsvRecord(cells, out);
  }
}

void appendCheckText(std::span<const RequirementAnswer> answers, std::string& out) {
  // One line per reason, each with its requirement, so that every failure can be found by name.
  for (const RequirementAnswer& a : answers) {
    for (const std::string& reason : a.reasons) {
      out += requirementName(a.requirement);
      out += !a.holds ? ": not decided: " : *a.holds ? ": holds: " : ": fails: ";
      out += reason;
      out += '\n';
    }
  }
}

}  // namespace fdp
