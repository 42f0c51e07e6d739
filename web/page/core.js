// The one way the page, its worker, the tests and the benchmarks call the WebAssembly core:
// input bytes in, result bytes out, nothing decoded or re-encoded on the way.
(function (root) {
  'use strict';

  const Task = Object.freeze({ report: 0, explanationText: 1, explanationJson: 2 });
  const Design = Object.freeze({
    closure: 0, keys: 1, cover: 2, normalForms: 3, synthesize3nf: 4, synthesizeBcnf: 5, check: 6,
    grade: 7,
    armstrong: 8,
    exercise: 9,
    discover: 10,  // the input is a CSV table, the names its name in the messages
  });
  // fddesign's options, each given before the command it holds for.
  // grade takes its kind and the answer's bytes as options, exercise its kind, seed, size, format.
  const DesignOption = Object.freeze({
    relation: 0, budget: 1, require: 2, json: 3, strict: 4, gradeKind: 5, answer: 6,
    exerciseKind: 7, seed: 8, size: 9, format: 10, nullDistinct: 11, steps: 12,
  });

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
    // fddesign's text for a command: {status, bytes, notes}; status 0 done, 1 out of memory,
    // 3 a synthesis or a table not decided within the budget, 4 a check that finds a requirement
    // failing or open, or a graded answer with a part wrong or open, 5 misuse (a bad option
    // value, a name outside the relation, --strict stopping);
    // the notes say why. options: [[DesignOption, bytes], ...].
    function design(command, input, names = new Uint8Array(0), options = []) {
      const outOfMemory = { status: 1, bytes: new Uint8Array(0), notes: new Uint8Array(0) };
      const at = module._fdp_alloc(input.length + names.length) >>> 0;
      if (at === 0) return outOfMemory;
      module.HEAPU8.set(input, at);
      module.HEAPU8.set(names, at + input.length);
      // Options are given last, so that no failure before them leaves them for the next run.
      const giveUp = () => {
        // An unknown command runs nothing but ends the options' one run.
        module._fdp_design(-1, at, 0, at, 0);
        module._fdp_free(at);
        return outOfMemory;
      };
      for (const [option, value] of options) {
        const valueAt = module._fdp_alloc(value.length) >>> 0;
        if (valueAt === 0) return giveUp();
        module.HEAPU8.set(value, valueAt);
        const status = module._fdp_design_option(option, valueAt, value.length);
        module._fdp_free(valueAt);
        if (status === 2) {
          giveUp();
          throw new Error('unknown design option ' + option);
        }
        if (status !== 0) return giveUp();
      }
      const status = module._fdp_design(command, at, input.length, at + input.length, names.length);
      module._fdp_free(at);
      if (status === 2) throw new Error('unknown design command ' + command);
      const copy = (data, size) => module.HEAPU8.slice(data >>> 0, (data >>> 0) + (size >>> 0));
      return {
        status,
        bytes: copy(module._fdp_result_data(), module._fdp_result_size()),
        notes: copy(module._fdp_notes_data(), module._fdp_notes_size()),
      };
    }
    return { run, design, Task, Design, DesignOption };
  }

  const api = { coreOf, Task, Design, DesignOption };
  if (typeof module === 'object' && module.exports) {
    module.exports = api;
  } else {
    root.FdpCore = api;
  }
})(typeof self !== 'undefined' ? self : this);
