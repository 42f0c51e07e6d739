// The one way the page, its worker, the tests and the benchmarks call the WebAssembly core:
// input bytes in, result bytes out, nothing decoded or re-encoded on the way.
(function (root) {
  'use strict';

  const Task = Object.freeze({ report: 0, explanationText: 1, explanationJson: 2 });

  // Wraps an instantiated module. run() returns {ok, bytes}; ok is false when memory ran out.
  function coreOf(module) {
    function run(task, input) {
      const at = module._fdp_alloc(input.length) >>> 0;
      if (at === 0) return { ok: false, bytes: new Uint8Array(0) };
      // HEAPU8 is replaced whenever memory grows, so it is read after every call that allocates.
      module.HEAPU8.set(input, at);
      const status = module._fdp_run(task, at, input.length);
      module._fdp_free(at);
      if (status === 2) throw new Error('unknown task ' + task);
      const data = module._fdp_result_data() >>> 0;
      const size = module._fdp_result_size() >>> 0;
      return { ok: status === 0, bytes: module.HEAPU8.slice(data, data + size) };
    }
    return { run, Task };
  }

  const api = { coreOf, Task };
  if (typeof module === 'object' && module.exports) {
    module.exports = api;
  } else {
    root.FdpCore = api;
  }
})(typeof self !== 'undefined' ? self : this);
