// Turns the worker's explanation into the page's own elements: certificates as lists, the
// counterexample and the chase as real tables. Names go in as text, never as markup.
(function (root) {
  'use strict';

  function el(tag, attributes, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes || {})) {
      if (key === 'className') node.className = value;
      else node.setAttribute(key, value);
    }
    for (const child of children) {
      if (child === null || child === undefined) continue;
      node.append(child);
    }
    return node;
  }

  /// Names as the programs print them: joined by commas, blanks kept.
  function names(list) {
    return el('code', { className: 'names' }, list.join(','));
  }

  function dependencyText(d) {
    return el('code', { className: 'names' }, d.lhs.join(',') + '->' + d.rhs.join(','));
  }

  let tablesDrawn = 0;  // for the titles' ids

  function table(title, description, columns, rows, className, cellClass) {
    const head = el('tr', {}, el('th', { scope: 'col' }, 'row'));
    for (const column of columns) head.append(el('th', { scope: 'col' }, el('code', {}, column)));
    const body = el('tbody');
    rows.forEach((row, r) => {
      const line = el('tr', {}, el('th', { scope: 'row' }, row.label));
      row.cells.forEach((cell, c) => {
        line.append(el('td', { className: cellClass(cell, r, c) }, String(cell)));
      });
      body.append(line);
    });
    // The title names the table and the help below it says how to read it. A caption would do,
    // but it wraps to the width of a narrow table.
    const id = `table-title-${++tablesDrawn}`;
    return el('div', { className: 'table-box' },
              el('p', { className: 'table-title', id }, title),
              el('div', { className: 'table-scroll' },
                 el('table', { className, 'aria-labelledby': id }, el('thead', {}, head), body)),
              el('p', { className: 'help' }, description));
  }

  /// "1 schema", "2 schemas": a count with its noun, as fdexplain writes it.
  function count(value, one, many) {
    return `${value} ${value === 1 ? one : many}`;
  }

  /// A memory bound in fdexplain's words: whole megabytes as MB, anything else in bytes.
  function bytes(value) {
    const megabyte = 1024 * 1024;
    return value % megabyte === 0 ? `${value / megabyte} MB` : count(value, 'byte', 'bytes');
  }

  /// A step of a derivation or of the join's growth: a schema's, another dependency's or a
  /// lemma's.
  function step(s) {
    const by = s.schema !== undefined ? `schema ${s.schema}`
      : s.lemma !== undefined ? `as lemma ${s.lemma}` : `as dependency ${s.dependency}`;
    return el('li', {}, `${by}: from {`, names(s.from), '} it derives {', names(s.derives), '}');
  }

  function steps(list) {
    const out = el('ol', { className: 'steps' });
    for (const s of list) out.append(step(s));
    return out;
  }

  function counterexample(d, attributes, all) {
    const c = d.counterexample;
    if (!c.rows) {
      return el('p', {}, `Counterexample: row 1 is 0 on all ${all} attributes; row 2 is 0 on the ` +
                `derivable ones and 1 on the other ${c.differing} (too many attributes for a table).`);
    }
    return table('Counterexample, two rows that agree exactly on the derivable names',
                 'They satisfy every dependency that holds inside a schema and break this one.',
                 attributes, c.rows.map((cells, i) => ({ label: String(i + 1), cells })),
                 'counterexample', (cell, r) => (r === 1 && cell === 1 ? 'differs' : ''));
  }

  /// A lost dependency's derivable names, or those it adds to another lost dependency's.
  function derivable(d) {
    if (d.derivable_of === undefined) {
      return el('p', {}, 'Derivable from the left side: ', names(d.derivable));
    }
    const cited = `Derivable from the left side: those of dependency ${d.derivable_of}`;
    if (d.derivable_more.length === 0) return el('p', {}, cited);
    return el('p', {}, `${cited} and `, names(d.derivable_more));
  }

  /// A lemma the certificates cite, with its own derivation.
  function lemmaItem(l) {
    const item = el('li', { className: 'lemma', value: String(l.number) });
    item.append(el('p', {}, `Lemma ${l.number}: `, dependencyText(l)), steps(l.steps));
    return item;
  }

  /// One list item per dependency, numbered as in the input.
  function dependencyItem(d, attributes, all) {
    const item = el('li', { className: d.preserved ? 'dependency preserved' : 'dependency lost',
                            value: String(d.number) });
    item.append(el('p', {}, el('span', { className: 'badge' }, d.preserved ? 'preserved' : 'lost'),
                   ' ', dependencyText(d)));
    switch (d.certificate) {
      case 'trivial':
        item.append(el('p', {}, 'Trivial, the right side is inside the left side.'));
        break;
      case 'inside schema':
        item.append(el('p', {}, `Inside schema ${d.schema}, which holds both sides.`));
        break;
      case 'derived':
        item.append(el('p', {}, 'Derived through the schemas:'), steps(d.steps));
        break;
      case 'lost':
        item.append(derivable(d),
                    el('p', {}, 'Out of reach: ', names(d.unreachable)),
                    counterexample(d, attributes, all));
        break;
    }
    return item;
  }

  /// The join's table when it is small enough to show, else its size, titled as fdexplain does.
  function joinTable(j, title, attributes) {
    if (!j.table) {
      return el('p', {}, `${title}: ${count(j.rows, 'row', 'rows')}, ` +
                `${count(j.columns, 'column', 'columns')}, too large to show.`);
    }
    return table(`${title} (a distinguished, bK the symbol of row K)`,
                 'a is the distinguished symbol, bK the symbol first held by row K.',
                 attributes, j.table.map((cells, i) => ({ label: `${i + 1}`, cells })),
                 'chase', (cell) => (cell === 'a' ? 'distinguished' : ''));
  }

  /// The lossless join in fdexplain's words: the answer, the table's extent, and the argument of
  /// whichever method settled it.
  function join(j, attributes) {
    const box = el('div', { className: 'join' });
    if (!j.decided) {
      box.append(el('p', {}, el('strong', {}, 'Not decided'), ', the chase needs more than its ' +
                    `memory bound of ${bytes(j.memory_bound_bytes)}; run again with a larger ` +
                    '--chase-memory (an option of fdexplain; the page keeps its bound).'));
    } else if (j.lossless) {
      box.append(el('p', {}, el('strong', {}, 'Lossless'),
                    `, row ${j.row} (schema ${j.row}) is fully distinguished.`));
    } else {
      box.append(el('p', {}, el('strong', {}, 'Lossy'), ', no row is fully distinguished.'));
    }
    box.append(el('p', {}, `Chase over the ${count(j.columns, 'attribute', 'attributes')} ` +
                  `(${j.universe}), one row per schema.`));
    const chaseCost = () => el('p', {}, `The chase stored ${count(j.cells, 'cell', 'cells')} within ` +
                               `its memory bound of ${bytes(j.memory_bound_bytes)} (--chase-memory).`);
    switch (j.method) {
      case 'no_schemas':
        box.append(el('p', {}, 'Final table: no rows, as there is no schema.'));
        break;
      case 'unheld_attribute':
        box.append(el('p', {}, 'No schema holds ', names([j.unheld]),
                      ', so no row gets the distinguished symbol there.'));
        break;
      case 'closures':
        box.append(el('p', {}, 'No schema\'s closure holds every attribute; each row of this ' +
                      'certificate agrees with the distinguished row exactly on its schema\'s closure.'),
                   joinTable(j, 'Certificate', attributes));
        break;
      case 'stuck_growth':
        box.append(el('p', {}, `The growth from schema ${j.from} through the schemas stops short of ` +
                      'every attribute: in this certificate the schemas it holds share the row of ' +
                      'what it reached, and any two rows agree on a set whose closure adds nothing.'),
                   joinTable(j, 'Certificate', attributes));
        break;
      case 'growth':
        if (j.steps.length === 0) {
          box.append(el('p', {}, `Schema ${j.row} holds every attribute.`));
        } else {
          box.append(el('p', {}, `From schema ${j.row}, each step merges its row with a schema's row:`),
                     steps(j.steps));
        }
        break;
      case 'chase':
        box.append(chaseCost());
        if (!j.lossless) box.append(joinTable(j, 'Final table', attributes));
        break;
      case 'memory_bound':
        box.append(el('p', {}, `The chase stopped after storing ${count(j.cells, 'cell', 'cells')}.`));
        break;
    }
    return box;
  }

  /// What the page draws first of fdexplain's JSON: lists cut to `page` items (the rest comes on
  /// request), the counts kept whole. The worker makes it; the renderer reads it.
  function firstPage(explanation, page) {
    let lost = 0;
    for (const dependency of explanation.dependencies) if (!dependency.preserved) ++lost;
    return {
      summary: explanation.summary,
      warnings: explanation.warnings,
      attributes: explanation.attributes.slice(0, page),
      undecodable: explanation.undecodable_names.slice(0, page),
      schemas: explanation.schemas.slice(0, page),
      dependencies: explanation.dependencies.slice(0, page),
      lost,
      // Only certificates that share long derivations have lemmas.
      lemmas: (explanation.lemmas ?? []).slice(0, page),
      lemmaCount: (explanation.lemmas ?? []).length,
      unheld: explanation.unheld_attributes.slice(0, page),
      unheldCount: explanation.unheld_attributes.length,
      join: explanation.lossless_join,
      preserved: explanation.preserved,
      verdict: explanation.verdict,
    };
  }

  /// The whole explanation; `more(kind, from)` asks for the next page of a long list.
  function explanation(e, more) {
    const out = document.createDocumentFragment();
    const s = e.summary;
    out.append(el('p', {}, `${count(s.schemas, 'schema', 'schemas')}, ` +
                  `${count(s.attributes, 'attribute', 'attributes')}, ` +
                  `${count(s.dependencies, 'dependency', 'dependencies')}.`));
    if (e.undecodable.length) {
      out.append(el('p', { className: 'note' }, 'Some names are not valid UTF-8: each byte that does not ' +
                    'decode shows as \uFFFD here, while the report and its download keep the exact bytes.'));
    }

    out.append(el('h4', {}, 'Schemas'));
    const schemas = el('ol', { className: 'schemas' });
    e.schemas.forEach((schema) => schemas.append(el('li', {}, names(schema))));
    out.append(schemas);
    appendMore(out, schemas, 'schemas', e.schemas.length, s.schemas, more,
               (schema) => el('li', {}, names(schema)));

    out.append(el('h4', {}, 'Dependencies'));
    const dependencies = el('ol', { className: 'dependencies' });
    e.dependencies.forEach((d) => dependencies.append(dependencyItem(d, e.attributes, s.attributes)));
    out.append(dependencies);
    appendMore(out, dependencies, 'dependencies', e.dependencies.length, s.dependencies, more,
               (d) => dependencyItem(d, e.attributes, s.attributes));

    if (e.lemmaCount > 0) {
      out.append(el('h4', {}, 'Lemmas'));
      const lemmas = el('ol', { className: 'lemmas' });
      e.lemmas.forEach((l) => lemmas.append(lemmaItem(l)));
      out.append(lemmas);
      appendMore(out, lemmas, 'lemmas', e.lemmas.length, e.lemmaCount, more, lemmaItem);
    }

    out.append(el('h4', {}, 'Named by a dependency but held by no schema'));
    out.append(el('p', {}, e.unheldCount === 0 ? 'none' : names(e.unheld),
                  e.unheldCount > e.unheld.length ? ` and ${e.unheldCount - e.unheld.length} more` : ''));

    out.append(el('h4', {}, 'Lossless join'), join(e.join, e.attributes));
    return out;
  }

  function appendMore(out, list, kind, shown, total, more, item) {
    if (shown >= total) return;
    const button = el('button', { type: 'button', className: 'more', 'data-kind': kind });
    let next = shown;
    const label = () => { button.textContent = `Show more (${next} of ${total} shown)`; };
    label();
    let busy = false;
    // Not disabled while busy: a disabled button would lose the keyboard's focus.
    button.addEventListener('click', async () => {
      if (busy) return;
      busy = true;
      const items = await more(kind, next);
      for (const one of items) list.append(item(one));
      next += items.length;
      if (next >= total || items.length === 0) button.remove();
      else label();
      busy = false;
    });
    out.append(button);
  }

  /// check's lines exactly as fddesign writes them, each failing or undecided line marked for the
  /// eye (its words say it too).
  function checkLines(text) {
    const out = document.createDocumentFragment();
    for (const line of text.split(/(?<=\n)/)) {
      const verdict = /^[^:\n]*: (holds|fails|not decided)\b/.exec(line);
      if (verdict && verdict[1] !== 'holds') out.append(el('span', { className: 'check-fails' }, line));
      else out.append(line);
    }
    return out;
  }

  root.FdpRender = { explanation, firstPage, checkLines };
})(self);
