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

/// Room for an input of `size` bytes in the module's memory; null when memory ran out.
char* fdp_alloc(std::size_t size);
void fdp_free(char* block);

/// Runs the task on the input. 0 when the result is ready, 1 when memory ran out (the result is
/// then empty), 2 for an unknown task. The result stays until the next run.
int fdp_run(int task, const char* input, std::size_t size);
const char* fdp_result_data();
std::size_t fdp_result_size();
}
