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

/// What fdp_design computes, as fddesign's text.
enum FdpDesignCommand {
  kFdpClosure = 0,  // of the names given as on a schema line
  kFdpKeys = 1,
  kFdpCover = 2,
  kFdpNormalForms = 3,
  kFdpSynthesize3nf = 4,  // the result in the input format; lost dependencies in the notes
  kFdpSynthesizeBcnf = 5,
};

/// Room for an input of `size` bytes in the module's memory; null when memory ran out.
char* fdp_alloc(std::size_t size);
void fdp_free(char* block);

/// Runs the task on the input. 0 when the result is ready, 1 when memory ran out (the result is
/// then empty), 2 for an unknown task. The result stays until the next run.
int fdp_run(int task, const char* input, std::size_t size);
const char* fdp_result_data();
std::size_t fdp_result_size();

/// Runs a design command on the input with fddesign's default budget. 0 when the result is
/// ready, 1 when memory ran out, 2 for an unknown command, 3 when a synthesis was not decided
/// within the budget (the notes say why). `names` is the closure's start.
int fdp_design(int command, const char* input, std::size_t size, const char* names,
               std::size_t namesSize);
/// What fddesign writes on standard error beside the result (lost dependencies, why a synthesis
/// was not decided), one line each; kept until the next run.
const char* fdp_notes_data();
std::size_t fdp_notes_size();
}
