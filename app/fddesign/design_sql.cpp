/*
 * Writes schemas as CREATE TABLE text, the keys and foreign keys worked out from the dependencies.
 * appendSchemasSql first puts every schema to refusal, then gets the keys from normalFormsAnswer,
 * notes which table holds a key of which other, and writes the tables from that. The statements
 * are gathered in a local string and reach `out` at the end, so a refusal leaves it unchanged.
 */
#include "app/fddesign/design_sql.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "app/fddesign/design_commands.h"
#include "app/fddesign/design_text.h"

namespace fdp {
namespace {

std::string tableName(std::size_t schema) {
  std::string name = "r";
  name += std::to_string(schema + 1);
  return name;
}

void appendColumns(const RankedRecord& input, std::span<const Rank> ranks, std::string& out) {
  out += '(';
  for (std::size_t i = 0; i < ranks.size(); ++i) {
    if (i != 0) out += ", ";
    appendQuotedName(input.names[ranks[i]], out);
  }
  out += ')';
}

// Why a schema cannot be a table, or nothing.
std::optional<std::string> refusal(const RankedRecord& input, std::size_t s,
                                   std::span<const Rank> schema) {
  std::vector<std::pair<std::string, Rank>> folded;
  for (Rank r : schema) {
    const std::string_view name = input.names[r];
    if (name.find('\0') != std::string_view::npos) {
      return "the name \"" + std::string(name) +
             "\" holds a NUL byte, which no SQL identifier can hold";
    }
    std::string lower(name);
    for (char& c : lower) {
      // Only A to Z are folded, independent of the locale; other bytes, such as those of accented
      // letters in UTF-8, stay distinct.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    folded.emplace_back(std::move(lower), r);
  }
  // Sorting puts equal folded names side by side, so comparing neighbours is enough. ID, Name, id
  // with ranks 0, 1, 2 sort as (id, 0), (id, 2), (name, 1), and the first pair is reported with
  // its original spellings.
  std::sort(folded.begin(), folded.end());
  for (std::size_t i = 1; i < folded.size(); ++i) {
    if (folded[i - 1].first == folded[i].first) {
      return "schema " + std::to_string(s + 1) + " holds \"" +
             std::string(input.names[folded[i - 1].second]) + "\" and \"" +
             std::string(input.names[folded[i].second]) + "\", which SQL takes as one column name";
    }
  }
  return std::nullopt;
}

}  // namespace

void appendQuotedName(std::string_view name, std::string& out) {
  out += '"';
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string appendSchemasSql(const RankedRecord& input, std::span<const RankSet> schemas,
                             std::uint64_t budget, std::string& out, std::string& notes) {
  for (std::size_t s = 0; s < schemas.size(); ++s) {
    if (std::optional<std::string> why = refusal(input, s, schemas[s])) return "--sql: " + *why;
  }
  // The given schemas replace the input's own, under the same names and dependencies, so that
  // analyses[s] belongs to schemas[s].
  RankedRecord tables{input.names, {schemas.begin(), schemas.end()}, input.dependencies, {}, {}};
  const std::vector<SchemaAnalysis> analyses = normalFormsAnswer(tables, budget);
  // references[j]: the tables that table j references, each with the key it holds.
  std::vector<std::vector<std::pair<std::size_t, const RankSet*>>> references(schemas.size());
  for (std::size_t j = 0; j < schemas.size(); ++j) {
    for (std::size_t i = 0; i < schemas.size(); ++i) {
      if (i == j) continue;
      for (const RankSet& key : analyses[i].keys.keys) {
        // The empty key is a subset of every schema and would make each table reference this one
        // with no columns, so it is passed over here and again where the keys are written.
        if (!key.empty() && isSubset(key, schemas[j])) {
          // The pointer leads into `analyses`, which must stay unchanged until the tables are
          // written.
          references[j].emplace_back(i, &key);
          break;
        }
      }
    }
  }
  const auto referencesTable = [&references](std::size_t from, std::size_t to) {
    return std::any_of(references[from].begin(), references[from].end(),
                       [to](const auto& reference) { return reference.first == to; });
  };
  std::string text;
  for (std::size_t s = 0; s < schemas.size(); ++s) {
    const KeyList& keys = analyses[s].keys;
    if (!keys.complete) {
      notes += "table " + tableName(s) + ": not every key was found within the work budget of " +
               std::to_string(budget) + "; UNIQUE only for the " +
               std::to_string(keys.keys.size()) + " found" + std::string(kRaiseBudget) + "\n";
    }
    if (s != 0) text += '\n';
    text += "CREATE TABLE " + tableName(s) + " (";
    bool first = true;
    // Writes the separator and returns `text`, so it has to be called before any part of the item
    // is appended.
    const auto item = [&]() -> std::string& {
      text += first ? "\n  " : ",\n  ";
      first = false;
      return text;
    };
    for (Rank r : schemas[s]) appendQuotedName(input.names[r], item());
    bool primary = true;
    for (const RankSet& key : keys.keys) {
      if (key.empty()) continue;
      item() += primary ? "PRIMARY KEY " : "UNIQUE ";
      primary = false;
      appendColumns(input, key, text);
    }
    // If r1 and r2 hold keys of each other, r1 (s = 0, to = 1) skips its reference and r2 (s = 1,
    // to = 0) writes one.
    for (const auto& [to, key] : references[s]) {
      // Of two tables that would reference each other, the later one references the earlier.
      if (to > s && referencesTable(to, s)) continue;
      item() += "FOREIGN KEY ";
      appendColumns(input, *key, text);
      text += " REFERENCES " + tableName(to) + ' ';
      appendColumns(input, *key, text);
    }
    text += "\n);\n";
  }
  out += text;
  return {};
}

}  // namespace fdp
