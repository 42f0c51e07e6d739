// The page: keeps the input (the editor's text, or a file's exact bytes), runs it in the worker
// as the user types, and shows the report, the verdict, the warnings and the explanation.
'use strict';

const kDebounceMs = 200;
const kWorkingAfterMs = 150;     // "Working…" and Cancel appear only for runs this long
const kLargeInput = 256 * 1024;  // larger inputs are not put into the editor whole
const kShownBytes = 64 * 1024;   // how much of a large result is shown
const kEditorHead = 16 * 1024;   // how much of a large input the editor shows: its layout is slow
const kLongestLink = 2 * 1000 * 1000;  // chromium refuses longer addresses

const $ = (id) => document.getElementById(id);
const encoder = new TextEncoder();
const decoder = new TextDecoder();

// The input: in 'text' mode the editor holds it; in 'exact' mode (bytes the editor would change)
// and 'large' mode (too big to edit) `bytes` holds it and the editor shows what it can.
const input = { mode: 'text', bytes: null, label: '' };
let worker = null;
let workerIsReady = false;
let queued = null;  // a run asked for before the worker was ready
let runId = 0;
let running = null;  // {id, timer} while a run is in flight
let debounce = 0;
let lastReport = null;
let lastExplanationText = null;
let warningLines = new Set();
const pendingMore = new Map();
let edited = false;    // the editor holds text the user typed or changed since the last load
let replaced = null;   // that text, while a load that replaced it can still be undone

function currentBytes() {
  return input.mode === 'text' ? encoder.encode($('text').value) : input.bytes;
}

function headOf(bytes, size = kShownBytes) {
  const head = bytes.subarray(0, size);
  const end = head.lastIndexOf(10);
  return decoder.decode(end > 0 ? head.subarray(0, end + 1) : head);
}

function formatSize(size) {
  if (size < 1024) return `${size} bytes`;
  if (size < 1024 * 1024) return `${(size / 1024).toFixed(1)} KB`;
  return `${(size / 1024 / 1024).toFixed(1)} MB`;
}

// --- the worker --------------------------------------------------------------------------------

function startWorker(attempt = 1) {
  const started = new Worker('worker.js');
  worker = started;
  workerIsReady = false;
  const failed = (message) => {
    if (started !== worker) return;
    // A worker whose scripts or module failed to arrive is started again; a queued run waits.
    if (!workerIsReady && attempt < 3) {
      started.terminate();
      setTimeout(() => { if (started === worker) startWorker(attempt + 1); }, 200 * attempt);
      return;
    }
    finishRun();
    setStatus('Internal error: ' + message);
  };
  started.addEventListener('message', (event) => {
    if (event.data.type === 'failed') failed(event.data.message);
    else onWorkerMessage(event);
  });
  started.addEventListener('error', (event) => {
    event.preventDefault();
    failed(event.message);
  });
}

function restartWorker() {
  worker.terminate();
  for (const resolve of pendingMore.values()) resolve([]);
  pendingMore.clear();
  startWorker();
}

function postRun(message) {
  if (workerIsReady) worker.postMessage(message);
  else queued = message;
}

function setStatus(text) {
  $('status').textContent = text;
  if (text) $('timing').textContent = '';
}

function finishRun() {
  if (running) clearTimeout(running.timer);
  running = null;
  $('cancel').hidden = true;
  $('results').setAttribute('aria-busy', 'false');
}

function run() {
  clearTimeout(debounce);
  // A run still going is for an input that has changed since: drop it.
  if (running) restartWorker();
  const id = ++runId;
  const bytes = currentBytes();
  performance.mark('fdp-run');
  running = {
    id,
    timer: setTimeout(() => {
      setStatus(`Working on ${formatSize(bytes.length)}…`);
      $('cancel').hidden = false;
    }, kWorkingAfterMs),
  };
  $('results').setAttribute('aria-busy', 'true');
  postRun({ type: 'run', id, input: bytes });
}

function schedule() {
  clearTimeout(debounce);
  debounce = setTimeout(run, kDebounceMs);
}

function cancel() {
  if (!running) return;
  queued = null;
  finishRun();
  restartWorker();
  clearResults();
  setStatus('Cancelled. Edit the input or load another to run again.');
  $('text').focus();
}

function onWorkerMessage(event) {
  const message = event.data;
  if (message.type === 'ready') {
    workerIsReady = true;
    if (queued) worker.postMessage(queued);
    queued = null;
  } else if (message.type === 'result') {
    if (!running || message.id !== running.id) return;
    finishRun();
    if (message.outOfMemory) {
      clearResults();
      setStatus('The input is too large for the memory this browser gives the page.');
      return;
    }
    showResults(message);
    requestAnimationFrame(() => performance.measure('fdp-result', 'fdp-run'));
  } else if (message.type === 'more') {
    const resolve = pendingMore.get(message.id);
    pendingMore.delete(message.id);
    if (resolve) resolve(message.items);
  } else if (message.type === 'design') {
    if (message.id !== designId) return;
    showDesign(message);
  } else if (message.type === 'text') {
    if (message.id !== runId) return;
    lastExplanationText = message.bytes;
    const big = message.bytes.length > kLargeInput;
    $('explanation-text').textContent = big ? headOf(message.bytes) + '…\n' : decoder.decode(message.bytes);
  }
}

// --- design questions --------------------------------------------------------------------------

let designId = 0;
let designDebounce = 0;
let designBytes = null;
const kRequirements = ['preserving', 'lossless', '2nf', '3nf', 'bcnf'];
// The questions whose steps can be asked for; a closure shows its steps always.
const kWithSteps = ['cover', 'synthesize3nf', 'synthesizeBcnf', 'check'];

// fddesign's options as the controls set them; an empty field is an option not given.
function designOptions(command) {
  const options = [];
  const relation = $('design-relation').value;
  if (relation !== '') options.push(['relation', encoder.encode(relation)]);
  const budget = $('design-budget').value;
  if (budget !== '') options.push(['budget', encoder.encode(budget)]);
  if (command === 'check' || (command === 'grade' && $('grade-kind').value === 'decomposition')) {
    const chosen = kRequirements.filter((name) => $(`require-${name}`).checked);
    options.push(['require', encoder.encode(chosen.join(','))]);
  }
  if (command === 'grade') {
    options.push(['gradeKind', encoder.encode($('grade-kind').value)]);
    options.push(['answer', encoder.encode($('grade-answer').value)]);
  }
  if (command === 'exercise') {
    // The exercise reads no input: only its own fields count.
    return [['exerciseKind', encoder.encode($('exercise-kind').value)],
            ['seed', encoder.encode($('exercise-seed').value)],
            ['size', encoder.encode($('exercise-size').value)]];
  }
  if ($('design-strict').checked) options.push(['strict', new Uint8Array(0)]);
  if (kWithSteps.includes(command) && $('design-steps').checked) options.push(['steps', new Uint8Array(0)]);
  return options;
}

function askDesign() {
  clearTimeout(designDebounce);
  designDebounce = 0;
  const command = $('design-command').value;
  const section = $('design-section');
  const grading = command === 'grade';
  const kind = $('grade-kind').value;
  $('design-names-field').hidden =
    command !== 'closure' && !(grading && (kind === 'closure' || kind === 'projection'));
  $('design-names-label').textContent = grading && kind === 'projection' ? 'Schema R' : 'Names';
  $('design-require').hidden = command !== 'check' && !(grading && kind === 'decomposition');
  $('grade-kind-field').hidden = !grading;
  $('grade-answer-field').hidden = !grading;
  $('exercise-fields').hidden = command !== 'exercise';
  $('design-steps-field').hidden = !kWithSteps.includes(command);
  if (!command) {
    for (const id of ['design-result', 'design-notes', 'design-load', 'design-outcome']) $(id).hidden = true;
    section.setAttribute('aria-busy', 'false');
    return;
  }
  section.dataset.asked = String(++designId);
  section.setAttribute('aria-busy', 'true');
  worker.postMessage({ type: 'design', id: designId, command, input: currentBytes(),
                       names: encoder.encode($('design-names').value),
                       options: designOptions(command) });
}

// A typed field asks again after a pause, not at every key.
function askDesignSoon() {
  clearTimeout(designDebounce);
  $('design-section').setAttribute('aria-busy', 'true');
  designDebounce = setTimeout(askDesign, kDebounceMs);
}

const kDesignOutcome = {
  1: 'Memory ran out.',
  3: 'Not decided within the budget.',
  5: 'fddesign refuses this question as asked.',
};

function showDesign({ id, status, bytes, notes }) {
  const command = $('design-command').value;
  designBytes = status === 0 ? bytes : null;
  // A check that finds a failing requirement still writes its lines.
  const answered = status === 0 || status === 4;
  const big = bytes.length > kLargeInput;
  $('design-result').hidden = !answered;
  if (command === 'check') {
    $('design-result').replaceChildren(FdpRender.checkLines(big ? headOf(bytes) + '…\n' : decoder.decode(bytes)));
  } else {
    $('design-result').textContent = big ? headOf(bytes) + '…\n' : decoder.decode(bytes);
  }
  // The notes as fddesign writes them on standard error, line for line.
  const noteText = decoder.decode(notes);
  $('design-notes').hidden = noteText === '';
  $('design-notes').textContent = noteText;
  let outcome = kDesignOutcome[status] ?? '';
  if (command === 'check' && answered) {
    outcome = status === 0 ? 'Every requirement holds.' : 'Not every requirement holds.';
  }
  if (command === 'grade' && answered) {
    outcome = status === 0 ? 'The answer is right.' : 'The answer is not right, or not decided.';
  }
  $('design-outcome').hidden = outcome === '';
  if ($('design-outcome').textContent !== outcome) $('design-outcome').textContent = outcome;
  $('design-load').hidden = !(status === 0 && command.startsWith('synthesize'));
  const section = $('design-section');
  section.dataset.answered = String(id);
  if (!designDebounce) section.setAttribute('aria-busy', 'false');
}

function more(kind, from) {
  return new Promise((resolve) => {
    const id = `${runId}:${kind}:${from}`;
    pendingMore.set(id, resolve);
    worker.postMessage({ type: 'more', id, kind, from });
  });
}

// --- results ---------------------------------------------------------------------------------

function clearResults() {
  for (const id of ['verdict', 'report-section', 'explanation-section', 'design-section']) {
    $(id).hidden = true;
  }
  lastReport = null;
  lastExplanationText = null;
  showWarnings([]);
}

function showResults({ report, explanation: e, milliseconds }) {
  lastReport = report;
  lastExplanationText = null;
  $('explanation-text').textContent = '';
  const total = e.summary.dependencies;
  $('verdict').hidden = false;
  $('verdict').className = e.preserved ? 'verdict preserved' : 'verdict lost';
  const words = e.preserved
    ? `Dependency-preserving: all ${total} ${total === 1 ? 'dependency follows' : 'dependencies follow'} ` +
      'from the dependencies that hold inside single schemas.'
    : `Not dependency-preserving: ${e.lost} of ${total} ${total === 1 ? 'dependency' : 'dependencies'} ` +
      `${e.lost === 1 ? 'is' : 'are'} lost.`;
  // A screen reader announces the verdict when it changes, not after every pause in typing.
  if ($('verdict-words').textContent !== words) $('verdict-words').textContent = words;
  $('verdict-line').textContent = e.verdict;

  $('report-section').hidden = false;
  const big = report.length > kLargeInput;
  $('report').textContent = big ? headOf(report) + '…\n' : decoder.decode(report);
  $('report-note').textContent = big
    ? `Showing the beginning; the download holds the whole report (${formatSize(report.length)}).`
    : '';

  $('explanation-section').hidden = false;
  $('explanation').replaceChildren(FdpRender.explanation(e, more));
  $('design-section').hidden = false;
  askDesign();
  if ($('explanation-text-box').open) requestExplanationText();

  showWarnings(e.warnings);
  // Only the verdict is announced; the time is there for the eye.
  setStatus('');
  $('timing').textContent = `Done in ${Math.max(1, Math.round(milliseconds))} ms.`;
  // Tells a script (the browser tests, the latency benchmark) which run the page shows.
  $('results').dataset.run = String(runId);
}

function download(bytes, name) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

function requestExplanationText() {
  worker.postMessage({ type: 'text', id: runId, input: currentBytes() });
}

// --- warnings and the gutter -------------------------------------------------------------------

function showWarnings(warnings) {
  warningLines = new Set(warnings.map((w) => w.line));
  const list = $('warning-list');
  list.replaceChildren();
  for (const w of warnings) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'line-link';
    button.textContent = `line ${w.line}`;
    button.addEventListener('click', () => selectLine(w.line));
    const item = document.createElement('li');
    item.append(button, ': ', w.message);
    list.append(item);
  }
  $('warnings').hidden = warnings.length === 0;
  updateGutter();
}

function updateGutter() {
  const text = $('text').value;
  let lines = 1;
  for (let at = text.indexOf('\n'); at !== -1; at = text.indexOf('\n', at + 1)) ++lines;
  const parts = [];
  for (let n = 1; n <= lines; ++n) {
    parts.push(warningLines.has(n) ? `<span class="warn">\u26A0 ${n}</span>` : String(n));
  }
  $('gutter').innerHTML = parts.join('\n') + '\n';
  $('gutter').scrollTop = $('text').scrollTop;
}

function selectLine(number) {
  const text = $('text');
  let start = 0;
  for (let n = 1; n < number && start !== -1; ++n) {
    start = text.value.indexOf('\n', start);
    if (start !== -1) ++start;
  }
  if (start === -1) start = text.value.length;
  let end = text.value.indexOf('\n', start);
  if (end === -1) end = text.value.length;
  text.focus();
  text.setSelectionRange(start, end);
  // Bring the line into view: its offset in lines times the line height.
  const lineHeight = parseFloat(getComputedStyle(text).lineHeight) || 20;
  text.scrollTop = Math.max(0, (number - 3) * lineHeight);
}

// --- loading input -----------------------------------------------------------------------------

function setNote(text, editWhole) {
  $('source-note').hidden = !text;
  $('source-text').textContent = text;
  $('edit-whole').hidden = !editWhole;
}

/// Loads bytes from a file, an example, a drop, a paste or a link, and runs them at once.
function loadBytes(bytes, label) {
  const text = $('text');
  // Typed text is never lost to a load: it stays one Undo away until the next edit or load.
  replaced = edited && input.mode === 'text' ? text.value : null;
  edited = false;
  $('replaced-note').hidden = replaced === null;
  $('replaced-text').textContent = replaced === null ? '' : `${label} replaced the text you typed.`;
  input.bytes = bytes;
  input.label = label;
  text.readOnly = false;
  $('example').value = '';
  if (bytes.length > kLargeInput) {
    input.mode = 'large';
    text.value = headOf(bytes, kEditorHead);
    text.readOnly = true;
    setNote(`${label}: ${formatSize(bytes.length)}, too large to edit here. The editor shows its ` +
            'beginning; the results are for the whole input.', true);
  } else {
    text.value = decoder.decode(bytes);
    // The editor turns carriage returns into line feeds and cannot hold bytes that are not
    // UTF-8; such an input is kept as it came until it is edited.
    const same = encoder.encode(text.value);
    const exact = same.length === bytes.length && same.every((byte, i) => byte === bytes[i]);
    input.mode = exact ? 'text' : 'exact';
    setNote(exact ? '' : `${label} is used byte for byte: it holds carriage returns or bytes that ` +
            'are not UTF-8, which the editor would change. Editing replaces it with the edited text.', false);
  }
  text.scrollTop = 0;
  updateGutter();
  run();
}

function onEdit() {
  edited = true;
  if (replaced !== null) forgetReplaced();
  if (input.mode !== 'text') {
    input.mode = 'text';
    input.bytes = null;
    setNote('', false);
  }
  updateGutter();
  schedule();
}

function forgetReplaced() {
  replaced = null;
  $('replaced-note').hidden = true;
}

/// Puts back the text a load replaced, as the user left it.
function undoLoad() {
  if (replaced === null) return;
  const text = $('text');
  text.readOnly = false;
  text.value = replaced;
  forgetReplaced();
  input.mode = 'text';
  input.bytes = null;
  input.label = '';
  $('example').value = '';
  setNote('', false);
  edited = true;
  text.scrollTop = 0;
  updateGutter();
  run();
  text.focus();
}

async function loadExample(name) {
  const response = await fetch(`examples/${encodeURIComponent(name)}`);
  loadBytes(new Uint8Array(await response.arrayBuffer()), name);
  $('example').value = name;
}

async function loadFile(file) {
  loadBytes(new Uint8Array(await file.arrayBuffer()), file.name);
}

// The grade panel's fields that a share link carries: the answer, its kind, and the arguments
// the kind takes. Null when no answer is being graded.
const kGradeFields = ['grade-kind', 'design-names', 'grade-answer', 'design-relation', 'design-budget'];

function gradeFields() {
  if ($('design-command').value !== 'grade') return null;
  const fields = Object.fromEntries(kGradeFields.map((id) => [id, $(id).value]));
  fields.strict = $('design-strict').checked;
  fields.require = kRequirements.filter((name) => $(`require-${name}`).checked);
  return fields;
}

function restoreGradeFields(fields) {
  $('design-command').value = 'grade';
  for (const id of kGradeFields) $(id).value = typeof fields[id] === 'string' ? fields[id] : '';
  $('design-strict').checked = fields.strict === true;
  const require = Array.isArray(fields.require) ? fields.require : [];
  for (const name of kRequirements) $(`require-${name}`).checked = require.includes(name);
}

async function loadFromFragment() {
  try {
    const bytes = await FdpShare.bytesOf(location.hash);
    if (bytes === null) return false;
    const grade = await FdpShare.gradeOf(location.hash);
    // Set before the run, whose results ask the design question.
    if (grade !== null) restoreGradeFields(grade);
    loadBytes(bytes, grade === null ? 'The shared input' : 'The shared exercise');
    return true;
  } catch {
    // An empty input rather than a guess at what the link held.
    loadBytes(new Uint8Array(0), 'The link');
    setNote('The link\'s input is damaged and could not be restored.', false);
    return true;
  }
}

async function share() {
  const fragment = await FdpShare.fragmentOf(currentBytes(), gradeFields());
  const url = location.href.split('#')[0] + fragment;
  $('share-box').hidden = false;
  if (url.length > kLongestLink) {
    $('share-link').value = '';
    $('share-status').textContent = `This input needs a link of ${formatSize(url.length)}, more than ` +
      'browsers keep in an address: share the file instead.';
    return;
  }
  history.replaceState(null, '', url);
  $('share-link').value = url;
  $('share-link').select();
  let copied = false;
  try {
    await navigator.clipboard.writeText(url);
    copied = true;
  } catch {
    // Without clipboard permission the link stays selected in the box for the user to copy.
  }
  const holds = gradeFields() === null ? 'the input itself' : 'the exercise and the answer';
  $('share-status').textContent = (copied ? 'Copied to the clipboard. ' : 'Copy the link above. ') +
    `It holds ${holds} (${formatSize(url.length)}), compressed; nothing is uploaded.`;
}

// --- start -------------------------------------------------------------------------------------

async function fillExamples() {
  const names = await (await fetch('examples/index.json')).json();
  for (const name of names) {
    const option = document.createElement('option');
    option.value = name;
    option.textContent = name.replace(/\.txt$/, '').replace(/_/g, ' ');
    $('example').append(option);
  }
}

function wire() {
  const text = $('text');
  text.addEventListener('input', onEdit);
  // A load sets the text outside the editor's own undo history: Ctrl+Z there undoes the load.
  text.addEventListener('keydown', (event) => {
    if (replaced === null || event.key.toLowerCase() !== 'z' || event.shiftKey || event.altKey) return;
    if (!(event.ctrlKey || event.metaKey)) return;
    event.preventDefault();
    undoLoad();
  });
  $('undo-load').addEventListener('click', undoLoad);
  text.addEventListener('scroll', () => { $('gutter').scrollTop = text.scrollTop; });
  text.addEventListener('paste', (event) => {
    const pasted = event.clipboardData.getData('text');
    if (pasted.length <= kLargeInput) return;
    // A huge paste would stall the page inside the editor: it becomes the whole input instead.
    event.preventDefault();
    loadBytes(encoder.encode(pasted), 'Pasted text');
  });
  $('example').addEventListener('change', (event) => {
    if (event.target.value) loadExample(event.target.value);
  });
  $('file').addEventListener('change', (event) => {
    if (event.target.files.length) loadFile(event.target.files[0]);
    event.target.value = '';
  });
  const editor = $('editor');
  editor.addEventListener('dragover', (event) => {
    if (!event.dataTransfer.types.includes('Files')) return;
    event.preventDefault();
    editor.classList.add('dropping');
  });
  editor.addEventListener('dragleave', () => editor.classList.remove('dropping'));
  editor.addEventListener('drop', (event) => {
    editor.classList.remove('dropping');
    if (!event.dataTransfer.files.length) return;
    event.preventDefault();
    loadFile(event.dataTransfer.files[0]);
  });
  // A file dropped beside the editor must not make the browser leave the page.
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => event.preventDefault());
  $('edit-whole').addEventListener('click', () => {
    text.readOnly = false;
    text.value = decoder.decode(input.bytes);
    onEdit();
    text.focus();
  });
  $('cancel').addEventListener('click', cancel);
  $('design-command').addEventListener('change', askDesign);
  $('grade-kind').addEventListener('change', askDesign);
  $('exercise-kind').addEventListener('change', askDesign);
  for (const id of ['design-names', 'design-relation', 'design-budget', 'grade-answer',
                    'exercise-seed', 'exercise-size']) {
    $(id).addEventListener('input', askDesignSoon);
  }
  for (const id of ['design-strict', 'design-steps', ...kRequirements.map((name) => `require-${name}`)]) {
    $(id).addEventListener('change', askDesign);
  }
  $('design-load').addEventListener('click', () => {
    const label = $('design-command').value === 'synthesize3nf' ? 'The 3NF synthesis' : 'The BCNF decomposition';
    if (designBytes) loadBytes(designBytes, label);
    $('text').focus();
  });
  $('share').addEventListener('click', share);
  $('download').addEventListener('click', () => lastReport && download(lastReport, 'report.txt'));
  $('download-explanation').addEventListener('click', () => {
    if (lastExplanationText) download(lastExplanationText, 'explanation.txt');
  });
  $('explanation-text-box').addEventListener('toggle', (event) => {
    if (event.target.open && !lastExplanationText) requestExplanationText();
  });
  window.addEventListener('hashchange', loadFromFragment);
}

async function start() {
  startWorker();
  wire();
  await fillExamples();
  if (!(await loadFromFragment())) await loadExample('explain.txt');
}

start();
