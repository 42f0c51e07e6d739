// The page's entry points into the core: each takes an input's bytes and leaves one result's
// bytes where the page can copy them out. Plain C names, so that the page needs no glue library.
#pragma once

#include <cstddef>

extern "C" {

/// What fdp_run computes from an input.
enum FdpTask {
  kFdpReport = 0,           // fdpreserv's report, byte for byte
  kFdpExplanationText = 1,  // fdexplain's text
  kFdpExplanationJson = 2,  // fdexplain --json, with the reader's notes under "warnings"
};

/// What fdp_design computes, as fddesign's text (or JSON with kFdpOptionJson).
enum FdpDesignCommand {
  kFdpClosure = 0,  // of the names given as on a schema line
  kFdpKeys = 1,
  kFdpCover = 2,
  kFdpNormalForms = 3,
  kFdpSynthesize3nf = 4,  // the result in the input format; lost dependencies in the notes
  kFdpSynthesizeBcnf = 5,
  kFdpCheck = 6,      // needs kFdpOptionRequire
  kFdpGrade = 7,      // needs kFdpOptionGradeKind and kFdpOptionAnswer; a closure's set or a
                      // projection's schema as names; a decomposition's kFdpOptionRequire
  kFdpArmstrong = 8,  // the table as CSV
  kFdpExercise = 9,   // needs kFdpOptionExerciseKind and kFdpOptionSeed; reads no input
  kFdpDiscover = 10,  // the input is a CSV table, `names` its name in the messages
};

/// fddesign's options, set one by one before an fdp_design run; they hold for that run only.
enum FdpDesignOption {
  kFdpOptionRelation = 0,       // --relation: the value is the names as on a schema line
  kFdpOptionBudget = 1,         // --budget: the value as typed, checked as fddesign checks it
  kFdpOptionRequire = 2,        // --require: the list as typed
  kFdpOptionJson = 3,           // --json; the value is ignored
  kFdpOptionStrict = 4,         // --strict; the value is ignored
  kFdpOptionGradeKind = 5,      // grade: the kind as typed (closure, keys, cover, ...)
  kFdpOptionAnswer = 6,         // grade: the answer's bytes, called "answer" in the messages
  kFdpOptionExerciseKind = 7,   // exercise: the kind as typed (closure, keys, ..., decomposition)
  kFdpOptionSeed = 8,           // exercise: --seed as typed
  kFdpOptionSize = 9,           // exercise: --size as typed
  kFdpOptionFormat = 10,        // exercise: --format as typed (text, markdown, latex)
  kFdpOptionNullDistinct = 11,  // discover: --null-distinct; the value is ignored
  kFdpOptionSteps = 12,         // --steps (cover, synthesize, check; closure always shows them);
                                // the value is ignored
};

/// Room for an input of `size` bytes in the module's memory; null when memory ran out.
char* fdp_alloc(std::size_t size);
void fdp_free(char* block);

/// Runs the task on the input. 0 when the result is ready, 1 when memory ran out (the result is
/// then empty), 2 for an unknown task. The result stays until the next run.
int fdp_run(int task, const char* input, std::size_t size);
const char* fdp_result_data();
std::size_t fdp_result_size();

/// Sets an option of the next fdp_design run. 0 when set, 1 when memory ran out, 2 for an
/// unknown option.
int fdp_design_option(int option, const char* value, std::size_t size);

/// Runs a design command on the input with the options set since the last run (fddesign's
/// default budget when none is set). 0 when the result is ready, 1 when memory ran out, 2 for
/// an unknown command, 3 when a synthesis or a table was not decided within the budget (the
/// notes say why), 4 when the result is ready and check found a requirement that fails or is not
/// decided, or grade a part of the answer wrong or not decided (as fddesign's status 1), 5 for
/// what fddesign calls misuse: a bad option value, a name outside the relation, or --strict and a
/// reader's warning (the notes say which, after the warnings for --strict). `names` is the
/// closure's start.
int fdp_design(int command, const char* input, std::size_t size, const char* names,
               std::size_t namesSize);
/// What fddesign writes on standard error beside the result, after the reader's warnings (lost
/// dependencies, names of a closure not in U, why a run stopped), one line each; kept until the
/// next run.
const char* fdp_notes_data();
std::size_t fdp_notes_size();
}
