// The table panel: a CSV table dropped, opened or pasted; its dependencies found as
// `fddesign discover` finds them, then the keys and a 3NF synthesis over what it wrote, each
// the program's own bytes. It has a worker of its own, so that a long discovery neither waits
// for nor stops the editor's runs, and Cancel ends only it.
'use strict';

const FdpTable = (() => {
  // Memory grows with rows times columns: a million rows of 64 columns took 2.2 GiB of the
  // 4 GiB the module may have (web/bench/discover_memory.mjs), so more rows are refused.
  const kMaxRows = 1000000;
  const kLargeTable = 16 * 1024 * 1024;  // a worker that read one is replaced before the next
  // $, encoder, decoder, headOf, download, loadBytes and kLargeInput are the editor's (app.js).

  let worker = null;
  let lastSize = 0;
  let inFlight = false;  // the worker is still on a table
  let jobId = 0;
  let pasted = null;  // the bytes of a paste too large for the text box
  let found = null;   // the dependencies found, for the editor and the download
  let tableName = '';
  let debounce = 0;
  let lastTable = null;  // the last file, asked again when the reading of empty fields changes

  /// The rows a table can have at most: its lines after the header (a quoted line break makes
  /// a line that is not a row, never the other way round).
  function rowsAtMost(bytes) {
    let lines = 0;
    for (let at = bytes.indexOf(10); at !== -1; at = bytes.indexOf(10, at + 1)) ++lines;
    if (bytes.length > 0 && bytes[bytes.length - 1] !== 10) ++lines;
    return Math.max(0, lines - 1);
  }

  // A long answer is shown by its head, as the editor shows a long report.
  const shown = (bytes) => (bytes.length <= kLargeInput ? decoder.decode(bytes) : headOf(bytes) + '…\n');

  function setStatus(text) {
    if ($('table-status').textContent !== text) $('table-status').textContent = text;
  }

  // One answer into its box: the bytes when there are any, fddesign's notes beside them.
  function showAnswer(name, answer) {
    const refused = answer.status === 1 || answer.status === 5;
    $(`table-${name}`).hidden = refused;
    $(`table-${name}`).textContent = refused ? '' : shown(answer.bytes);
    const notes = decoder.decode(answer.notes) +
      (answer.status === 1 ? 'Memory ran out.\n' : answer.status === 3 ? 'Not decided within the budget.\n' : '');
    $(`table-${name}-notes`).hidden = notes === '';
    $(`table-${name}-notes`).textContent = notes;
  }

  function stopWorker() {
    if (worker) worker.terminate();
    worker = null;
  }

  function ask(message) {
    return new Promise((resolve, reject) => {
      const id = message.id;
      const onMessage = (event) => {
        const data = event.data;
        if (data.type === 'failed') reject(new Error(data.message));
        if (data.type !== 'design' || data.id !== id) return;
        worker.removeEventListener('message', onMessage);
        resolve(data);
      };
      worker.addEventListener('message', onMessage);
      worker.addEventListener('error', (event) => {
        event.preventDefault();
        reject(new Error(event.message));
      }, { once: true });
      worker.postMessage(message);
    });
  }

  function finish(text) {
    inFlight = false;
    $('table-cancel').hidden = true;
    $('table-section').setAttribute('aria-busy', 'false');
    setStatus(text);
    $('table-section').dataset.done = String(jobId);
  }

  async function run(bytes, name) {
    clearTimeout(debounce);
    const id = ++jobId;
    // A worker still on the last table would make this one wait: it is stopped.
    if (inFlight) stopWorker();
    found = null;
    tableName = name;
    $('table-results').hidden = true;
    $('table-load').hidden = true;
    if (bytes.length === 0) {
      finish('');
      return;
    }
    const rows = rowsAtMost(bytes);
    if (rows > kMaxRows) {
      finish(`${name} has ${rows.toLocaleString('en')} lines after its header, more than the ` +
             `${kMaxRows.toLocaleString('en')} rows the page takes: it would need more memory ` +
             'than a browser gives a page. fddesign discover reads it whole.');
      return;
    }
    // A worker whose module grew for a large table keeps that memory: a fresh one takes this.
    if (lastSize > kLargeTable) stopWorker();
    if (!worker) worker = new Worker('worker.js');
    lastSize = bytes.length;
    inFlight = true;
    $('table-section').setAttribute('aria-busy', 'true');
    $('table-cancel').hidden = false;
    setStatus(`Finding the dependencies of ${name}…`);
    const options = $('table-null-distinct').checked ? [['nullDistinct', new Uint8Array(0)]] : [];
    try {
      const discovered = await ask({ type: 'design', id: `table:${id}:discover`, command: 'discover',
                                     input: bytes, names: encoder.encode(name), options });
      if (id !== jobId) return;
      $('table-results').hidden = false;
      showAnswer('dependencies', discovered);
      if (discovered.status !== 0) {
        $('table-keys').hidden = $('table-synthesis').hidden = true;
        $('table-keys-notes').hidden = $('table-synthesis-notes').hidden = true;
        finish(discovered.status === 5 ? `fddesign discover refuses ${name}.` : '');
        return;
      }
      found = discovered.bytes;
      $('table-load').hidden = false;
      setStatus('Finding the keys and a 3NF design…');
      const none = new Uint8Array(0);
      const [keys, synthesis] = await Promise.all([
        ask({ type: 'design', id: `table:${id}:keys`, command: 'keys', input: found, names: none, options: [] }),
        ask({ type: 'design', id: `table:${id}:synthesis`, command: 'synthesize3nf', input: found,
              names: none, options: [] }),
      ]);
      if (id !== jobId) return;
      showAnswer('keys', keys);
      showAnswer('synthesis', synthesis);
      finish(`${name}: done.`);
    } catch (error) {
      if (id !== jobId) return;
      stopWorker();
      finish('Internal error: ' + error.message);
    }
  }

  function cancel() {
    ++jobId;
    stopWorker();
    $('table-results').hidden = true;
    finish('Cancelled.');
  }

  async function fromFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    lastTable = { bytes, name: file.name };
    pasted = null;
    $('table-text').value = '';
    run(bytes, file.name);
  }

  function wire() {
    const box = $('table-text');
    box.addEventListener('input', () => {
      pasted = null;
      lastTable = null;
      clearTimeout(debounce);
      $('table-section').setAttribute('aria-busy', 'true');
      debounce = setTimeout(() => run(encoder.encode(box.value), 'the pasted table'), 200);
    });
    box.addEventListener('paste', (event) => {
      const text = event.clipboardData.getData('text');
      if (text.length <= kLargeInput) return;
      // A huge paste would stall the page inside the box: it is kept as bytes, out of the box.
      event.preventDefault();
      pasted = encoder.encode(text);
      lastTable = null;
      box.value = '';
      run(pasted, 'the pasted table');
    });
    box.addEventListener('dragover', (event) => {
      if (!event.dataTransfer.types.includes('Files')) return;
      event.preventDefault();
      box.classList.add('dropping');
    });
    box.addEventListener('dragleave', () => box.classList.remove('dropping'));
    box.addEventListener('drop', (event) => {
      box.classList.remove('dropping');
      if (!event.dataTransfer.files.length) return;
      event.preventDefault();
      fromFile(event.dataTransfer.files[0]);
    });
    $('table-file').addEventListener('change', (event) => {
      if (event.target.files.length) fromFile(event.target.files[0]);
      event.target.value = '';
    });
    $('table-null-distinct').addEventListener('change', () => {
      if (pasted) run(pasted, 'the pasted table');
      else if (box.value !== '') run(encoder.encode(box.value), 'the pasted table');
      else if (lastTable) run(lastTable.bytes, lastTable.name);
    });
    $('table-cancel').addEventListener('click', cancel);
    $('table-download').addEventListener('click', () => {
      if (found) download(found, tableName.replace(/\.csv$/i, '') + '_dependencies.txt');
    });
    $('table-load').addEventListener('click', () => {
      // The dependencies become the editor's input; Undo brings back what was typed.
      if (found) loadBytes(found, `The dependencies of ${tableName}`);
      $('text').focus();
    });
  }

  return { wire, kMaxRows };
})();

FdpTable.wire();
