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

  function table(captionText, description, columns, rows, className, cellClass) {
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
    const box = el('div', { className: 'table-box' }, el('p', { className: 'help' }, description));
    box.append(el('div', { className: 'table-scroll' },
                  el('table', { className }, el('caption', {}, captionText), el('thead', {}, head), body)));
    return box;
  }

  function counterexample(d, attributes) {
    const c = d.counterexample;
    if (!c.rows) {
      return el('p', {}, `Counterexample: row 1 is 0 everywhere; row 2 is 0 on the ${d.derivable.length} ` +
                `derivable names and 1 on the other ${c.differing} (too many attributes for a table).`);
    }
    return table('Counterexample', 'Two rows that agree exactly on the derivable names: they ' +
                 'satisfy every dependency that holds inside a schema and break this one.',
                 attributes, c.rows.map((cells, i) => ({ label: String(i + 1), cells })),
                 'counterexample', (cell, r) => (r === 1 && cell === 1 ? 'differs' : ''));
  }

  /// One list item per dependency, numbered as in the input.
  function dependencyItem(d, attributes) {
    const item = el('li', { className: d.preserved ? 'dependency preserved' : 'dependency lost',
                            value: String(d.number) });
    item.append(el('p', {}, el('span', { className: 'badge' }, d.preserved ? 'preserved' : 'lost'),
                   ' ', dependencyText(d)));
    switch (d.certificate) {
      case 'trivial':
        item.append(el('p', {}, 'Trivial: the right side is inside the left side.'));
        break;
      case 'inside schema':
        item.append(el('p', {}, `Inside schema ${d.schema}, which holds both sides.`));
        break;
      case 'derived': {
        item.append(el('p', {}, 'Derived through the schemas:'));
        const steps = el('ol', { className: 'steps' });
        for (const step of d.steps) {
          steps.append(el('li', {}, `schema ${step.schema}: from {`, names(step.from),
                          '} it derives {', names(step.derives), '}'));
        }
        item.append(steps);
        break;
      }
      case 'lost':
        item.append(el('p', {}, 'Derivable from the left side: ', names(d.derivable)),
                    el('p', {}, 'Out of reach: ', names(d.unreachable)),
                    counterexample(d, attributes));
        break;
    }
    return item;
  }

  function join(j, attributes) {
    const box = el('div', { className: 'join' });
    const universe = `The chase over the ${j.columns} attributes named in schemas or dependencies, ` +
                     `one row per schema (${j.rows}).`;
    if (!j.decided) {
      box.append(el('p', {}, el('strong', {}, 'Not decided: '),
                    'the chase stopped at its work limit rather than fill a huge table.'));
    } else if (j.lossless) {
      box.append(el('p', {}, el('strong', {}, 'Lossless: '),
                    `row ${j.row} (schema ${j.row}) is fully distinguished.`));
    } else {
      box.append(el('p', {}, el('strong', {}, 'Lossy: '), 'no row became fully distinguished.'));
      if (j.table) {
        // Only the chase gives its final table; the shortcuts give a smaller certificate.
        const caption = j.method === 'chase' ? 'The chase\'s final table' : 'A certificate';
        const how = {
          closures: 'Each row agrees with the distinguished row exactly on its schema\'s closure. ',
          stuck_growth: `The growth from schema ${j.from} stops short of every attribute: the ` +
                        'schemas it holds share the row of what it reached, and any two rows agree ' +
                        'on a set whose closure adds nothing. ',
        }[j.method] ?? '';
        box.append(table(caption, how + 'a is the distinguished symbol, bK the symbol first held by row K.',
                         attributes, j.table.map((cells, i) => ({ label: `${i + 1}`, cells })),
                         'chase', (cell) => (cell === 'a' ? 'distinguished' : '')));
      } else {
        const what = j.method === 'chase' ? 'The final table' : 'The certificate';
        box.append(el('p', {}, `${what} (${j.rows} rows, ${j.columns} columns) is too large to show.`));
      }
    }
    box.append(el('p', { className: 'help' }, universe));
    return box;
  }

  /// The whole explanation; `more(kind, from)` asks for the next page of a long list.
  function explanation(e, more) {
    const out = document.createDocumentFragment();
    const s = e.summary;
    out.append(el('p', {}, `${s.schemas} schemas, ${s.attributes} attributes, ${s.dependencies} dependencies.`));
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
    e.dependencies.forEach((d) => dependencies.append(dependencyItem(d, e.attributes)));
    out.append(dependencies);
    appendMore(out, dependencies, 'dependencies', e.dependencies.length, s.dependencies, more,
               (d) => dependencyItem(d, e.attributes));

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

  root.FdpRender = { explanation };
})(self);
