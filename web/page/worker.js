// Runs the core off the page's thread. The page sends an input's bytes; the worker answers with
// the report's bytes and the explanation, cut to what the page shows first (the rest on request),
// so that a large input's results never cross to the page whole.
'use strict';
// render.js only for the shape of what the page draws (FdpRender.firstPage): no DOM here.
importScripts('fdp.js', 'core.js', 'render.js');

const kPage = 200;  // dependencies, schemas or names sent at a time
let core = null;
let last = null;  // the last explanation, for the pages that follow the first

// The module's own messages would land in the console; a failure to load is told to the page,
// which starts another worker.
const notes = [];
const ready = createFdpModule({ print: () => {}, printErr: (text) => notes.push(text) }).then(
  (module) => {
    core = FdpCore.coreOf(module);
    postMessage({ type: 'ready' });
  },
  (error) => {
    postMessage({ type: 'failed', message: [String(error), ...notes].join('\n') });
    return new Promise(() => {});  // nothing more runs here
  });

function run(message) {
  const started = performance.now();
  const report = core.run(FdpCore.Task.report, message.input);
  const json = report.ok ? core.run(FdpCore.Task.explanationJson, message.input) : report;
  if (!report.ok || !json.ok) {
    last = null;
    postMessage({ type: 'result', id: message.id, outOfMemory: true });
    return;
  }
  last = JSON.parse(new TextDecoder().decode(json.bytes));
  const reply = {
    type: 'result',
    id: message.id,
    report: report.bytes,
    explanation: FdpRender.firstPage(last, kPage),
    milliseconds: performance.now() - started,
  };
  postMessage(reply, [report.bytes.buffer]);
}

onmessage = async (event) => {
  await ready;
  const message = event.data;
  if (message.type === 'run') {
    run(message);
  } else if (message.type === 'more') {
    const list = last ? last[message.kind] : [];
    postMessage({ type: 'more', id: message.id, kind: message.kind, from: message.from,
                  items: list.slice(message.from, message.from + kPage) });
  } else if (message.type === 'design') {
    const options = message.options.map(([name, value]) => [FdpCore.DesignOption[name], value]);
    const answer = core.design(FdpCore.Design[message.command], message.input, message.names,
                               options);
    postMessage({ type: 'design', id: message.id, ...answer },
                [answer.bytes.buffer, answer.notes.buffer]);
  } else if (message.type === 'text') {
    const text = core.run(FdpCore.Task.explanationText, message.input);
    postMessage({ type: 'text', id: message.id, ok: text.ok, bytes: text.bytes },
                [text.bytes.buffer]);
  }
};
