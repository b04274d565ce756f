// The page for every user of a browser: phones and zoom, the browser's own
// keys, the page's controls by the keyboard, screen readers, copy and paste,
// the site opened from disk, characters composed after a selection, and a
// cursor that blinks without restyling the page. Chromium-only checks use
// its DevTools protocol, which WebDriver BiDi (Firefox) has no counterpart
// for; each says so where it is skipped.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const h = require('../../harness/web/page.cjs');

const chromium = h.browserName === 'chromium';
const noDevTools = chromium ? false : 'WebDriver BiDi has no input method, accessibility tree or style counters';
const hitAnyKey = h.message('hitAnyKey');
const breakText = h.message('breakText');
const redoFromStart = h.message('redoFromStart');
const firstQuestion = '1. Which planet of the solar system is known as the Red Planet?';

const shared = h.useBrowser({ before, after });

const { finish } = h;

// The grid's place and size: its row boxes in the document's coordinates,
// the font's size in CSS pixels and in device pixels.
function measureGrid(page) {
  return page.evaluate(() => {
    const rows = document.querySelectorAll('#screen > div:not(#cursor)');
    const r = rows[5].getBoundingClientRect();
    const font = parseFloat(getComputedStyle(document.getElementById('screen')).fontSize);
    return {
      left: r.left + window.scrollX, right: r.right + window.scrollX, cell: r.width / 80,
      font, devicePixels: font * window.devicePixelRatio,
      documentWidth: document.scrollingElement.scrollWidth, viewportWidth: window.innerWidth,
    };
  });
}

// A touch phone of 320, 360 and 375 pixels: every column can be reached,
// the text is no smaller than 12 pixels, and a word being composed shows at
// the cursor until the soft keyboard commits it; its Enter ends the line.
const phones = [
  ['iPhone SE', { width: 320, height: 568, deviceScaleFactor: 2 }],
  ['Galaxy S5', { width: 360, height: 640, deviceScaleFactor: 3 }],
  ['iPhone 6', { width: 375, height: 667, deviceScaleFactor: 2 }],
];
for (const [phone, viewport] of phones) {
  test(`a phone ${viewport.width} px wide (${phone}): every column reachable, readable text`, async () => {
    const page = await h.openQuiz(shared.browser, 'served', shared.server, { ...viewport, isMobile: true, hasTouch: true });
    const g = await measureGrid(page);
    assert.ok(g.font >= 12, `the font is ${g.font} px`);
    assert.ok(g.left >= 0, `column 1 is cut off at ${g.left}`);
    assert.ok(g.right <= g.documentWidth + 0.5, `column 80 ends at ${g.right}, past the page's ${g.documentWidth}`);
    // Scrolled to the right, column 80 is in the window.
    const right = await page.evaluate(() => {
      window.scrollTo(document.scrollingElement.scrollWidth, 0);
      return document.querySelectorAll('#screen > div:not(#cursor)')[5].getBoundingClientRect().right;
    });
    assert.ok(right <= g.viewportWidth + 0.5, `column 80 at ${right} is out of the ${g.viewportWidth} px window`);
    await finish(page);
  });
}

test('a soft keyboard: the word being composed shows at the cursor; its commit and its Enter', { skip: noDevTools }, async () => {
  const page = await h.openQuiz(shared.browser, 'served', shared.server, { ...phones[2][1], isMobile: true, hasTouch: true });
  const cdp = await page.createCDPSession();
  await cdp.send('Input.imeSetComposition', { text: 'ca', selectionStart: 2, selectionEnd: 2 });
  const shown = await page.waitForFunction(() => {
    const c = document.getElementById('composing');
    const cursor = document.getElementById('cursor');
    if (c.hidden || c.textContent !== 'ca') return null;
    const box = c.getBoundingClientRect();
    const row = document.querySelectorAll('#screen > div:not(#cursor)')[Number(cursor.dataset.row) - 1]
      .getBoundingClientRect();
    return { column: (box.left - row.left) / (row.width / 80) + 1, top: box.top - row.top, height: box.height / row.height };
  }, { timeout: 5000 }).then((handle) => handle.jsonValue());
  assert.ok(Math.abs(shown.column - 3) < 0.05, `the composed word at column ${shown.column}`);
  assert.ok(Math.abs(shown.top) < 0.5 && Math.abs(shown.height - 1) < 0.05, 'the composed word on the cursor\'s row');
  // Nothing is typed before the commit.
  assert.equal((await h.look(page)).rows[5], '?');
  await cdp.send('Input.insertText', { text: 'C' });
  await h.waitFor(page, (v) => v.rows[5] === '? C' && v.cursor.column === 4, 'the committed word');
  assert.equal(await page.$eval('#composing', (c) => c.hidden), true);
  // The text field follows the cursor, where the next word is composed.
  await page.waitForFunction(() => {
    const field = document.getElementById('keys').getBoundingClientRect();
    const cursor = document.getElementById('cursor').getBoundingClientRect();
    return Math.abs(field.left - cursor.left) < 0.5;
  }, { timeout: 5000, polling: 20 });
  await cdp.send('Input.insertText', { text: '\n' });
  await h.waitForPrompt(page, 11);
  await finish(page);
});

// Browser zoom makes CSS pixels larger and the window narrower in them: at
// 200 % the text is twice as large in device pixels.
for (const width of [1280, 1024]) {
  test(`zoom to 200 % in a ${width} px window doubles the text`, async () => {
    const page = await h.openQuiz(shared.browser, 'served', shared.server, { width, height: 800, deviceScaleFactor: 1 });
    const normal = await measureGrid(page);
    // The page's own resize handler runs before this one.
    await page.evaluate(() => window.addEventListener('resize', () => {
      window.mvqResized = true;
    }));
    await page.setViewport({ width: width / 2, height: 400, deviceScaleFactor: 2 });
    await page.waitForFunction(() => window.mvqResized && window.devicePixelRatio === 2, { timeout: 5000 });
    const zoomed = await measureGrid(page);
    const growth = zoomed.devicePixels / normal.devicePixels;
    assert.ok(growth > 1.9, `the text grew ${growth.toFixed(2)} times`);
    // The cells stay one column wide each: the row is 80 of them.
    assert.ok(Math.abs((zoomed.right - zoomed.left) / zoomed.cell - 80) < 0.01);
    await finish(page);
  });
}

// What each key did: whether the page took it from the browser.
function noteKeys(page) {
  return page.evaluate(() => {
    window.mvqTaken = {};
    window.addEventListener('keydown', (e) => {
      if (!/^(Control|Alt|Shift)/.test(e.code)) window.mvqTaken[e.code] = e.defaultPrevented;
    });
  });
}

const browserKeys = ['{F5}', '{F6}', '{F11}', '{F12}', '{Ctrl+R}', '{Ctrl+L}', '{Ctrl+F}', '{Ctrl+=}', '{Ctrl+-}',
  '{Ctrl+0}', '{Alt+D}', '{Alt+Left}', '{Alt+Right}'];

test('outside full screen the browser keeps its own keys; the quiz keeps Tab and its other keys', async () => {
  const page = await h.openQuiz(shared.browser, 'served', shared.server);
  await noteKeys(page);
  for (const key of browserKeys) await h.typeKeys(page, key);
  const taken = await page.evaluate(() => window.mvqTaken);
  for (const [code, wasTaken] of Object.entries(taken)) assert.equal(wasTaken, false, `${code} was taken`);
  assert.equal(Object.keys(taken).length, browserKeys.length);
  // None of them reached the quiz: no insert mode (Ctrl+R), no bell (Alt+D).
  await h.typeKeys(page, '{Tab}x{Ctrl+Left}');
  const view = await h.waitFor(page, (v) => v.rows[5] === '?         x' && v.cursor.column === 11, 'Tab, x and Ctrl+Left');
  assert.equal(view.bells, 0);
  assert.equal(view.cursor.shape, 'underline');
  assert.equal(await page.evaluate(() => window.mvqTaken.Tab), true, 'Tab went to the browser');
  await finish(page);
});

test('Alt+K shows the key line, Alt+S switches full screen, which takes the browser\'s keys too', async () => {
  const page = await h.openQuiz(shared.browser, 'served', shared.server);
  await h.typeKeys(page, '{Alt+K}');
  await h.waitFor(page, (v) => v.rows[24].startsWith('1       2'), 'the key line');
  await h.typeKeys(page, '{Alt+S}');
  await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
  await noteKeys(page);
  await h.typeKeys(page, '{Ctrl+R}{F12}');
  await h.waitFor(page, (v) => v.cursor.shape === 'block', 'Ctrl+R as Ins in full screen');
  assert.deepEqual(await page.evaluate(() => window.mvqTaken), { KeyR: true, F12: true });
  await h.typeKeys(page, '{Alt+S}');
  await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
  await h.typeKeys(page, '{Alt+K}');
  await h.waitFor(page, (v) => v.rows[24] === '' && v.cursor.shape === 'block', 'the key line off');
  await finish(page);
});

// The live region's announcements so far.
function announcements(page) {
  return page.$$eval('#spoken > p', (ps) => ps.map((p) => p.textContent));
}

async function waitForAnnouncements(page, count) {
  await page.waitForFunction((n) => document.querySelectorAll('#spoken > p').length >= n, { timeout: 10000 }, count);
  return announcements(page);
}

test('a screen reader: the grid as a named region of its text rows, and what the quiz says announced once', async () => {
  const page = await h.openQuiz(shared.browser, 'served', shared.server);
  const grid = await page.evaluate(() => {
    const s = document.getElementById('screen');
    const rows = Array.from(s.querySelectorAll(':scope > div:not(#cursor)'));
    return {
      role: s.getAttribute('role'), name: s.getAttribute('aria-label'),
      hidden: rows.map((r) => r.getAttribute('aria-hidden') === 'true'),
      live: document.getElementById('spoken').getAttribute('aria-live'),
    };
  });
  assert.equal(grid.role, 'region');
  assert.equal(grid.name, 'The quiz\'s screen');
  assert.equal(grid.live, 'polite');
  // Rows 1, 3, 5 and 6 hold text; the blank rows are hidden.
  assert.deepEqual(grid.hidden.map((hidden, i) => (hidden ? null : i + 1)).filter(Boolean), [1, 3, 5, 6]);
  if (chromium) {
    const tree = await page.accessibility.snapshot();
    const find = (node) => (node.name === 'The quiz\'s screen' ? node : (node.children || []).map(find).find(Boolean));
    const region = find(tree);
    assert.ok(region, 'no node named "The quiz\'s screen"');
    const texts = [];
    const collect = (node) => {
      if (node.role === 'StaticText') texts.push(node.name);
      (node.children || []).forEach(collect);
    };
    collect(region);
    assert.deepEqual(texts.join('|').replace(/ +\|/g, '|').replace(/ +$/, '').split('|'),
      ['Mirvaket Quiz', firstQuestion, '[A] Venus [B] Jupiter [C] Mars', '?']);
  }

  let said = await waitForAnnouncements(page, 1);
  assert.deepEqual(said, [`Mirvaket Quiz\n${firstQuestion}\n[A] Venus [B] Jupiter [C] Mars\n?`]);
  // Typing, editing and a wrapped line are not announced, nor is a wrapped
  // line emptied from its second row.
  await h.typeKeys(page, `${'x'.repeat(79)}{Esc}${'x'.repeat(79)}{Home}{Del}{Esc}a,b`);
  await h.waitFor(page, (v) => v.rows[5] === '? a,b', 'a,b typed');
  await h.typeKeys(page, '{Enter}');
  said = await waitForAnnouncements(page, 2);
  assert.deepEqual(said.slice(1), [`${redoFromStart}\n?`]);
  await h.typeKeys(page, 'C{Enter}');
  said = await waitForAnnouncements(page, 3);
  assert.deepEqual(said.slice(2), ['2. What is the chemical symbol of gold?\n[A] Ag [B] Au [C] Gd\n?']);
  await h.typeKeys(page, 'abc{Ctrl+C}');
  said = await waitForAnnouncements(page, 4);
  assert.deepEqual(said.slice(3), [`${breakText}\n${hitAnyKey}`]);
  await finish(page);
});

// A menu's paste, as the browser sends it to the focused text field. (A
// plain event: Firefox's ClipboardEvent hides the data of a script's own
// DataTransfer.)
function menuPaste(page, text) {
  return page.evaluate((t) => {
    const data = new DataTransfer();
    data.setData('text/plain', t);
    const paste = new Event('paste', { bubbles: true, cancelable: true });
    Object.defineProperty(paste, 'clipboardData', { value: data });
    document.getElementById('keys').dispatchEvent(paste);
  }, text);
}

test('a pasted text is typed: each line end is Enter, the score is announced once', async () => {
  const page = await h.openQuiz(shared.browser, 'served', shared.server);
  await menuPaste(page, 'c\r\nb\n');
  let view = await h.waitForPrompt(page, 16);
  assert.equal(view.rows[5], '? c');
  assert.equal(view.rows[10], '? b');
  // A character that code page 437 lacks gives nothing; a control character
  // is not typed (Ctrl+C would break off).
  await menuPaste(page, 'x\u20AC\u0003y\tz');
  view = await h.waitFor(page, (v) => v.rows[15] === '? xy      z', 'x, y, Tab, z');
  await h.typeKeys(page, '{Esc}');
  await h.waitForPrompt(page, 16);
  await menuPaste(page, 'C\nA\nA\nB\nC\nB\nC\nA\nbye\n');
  view = await h.waitFor(page, (v) => v.ended !== null, 'the end of the run');
  assert.ok(view.rows.includes('Score:  10 /10'));
  const said = await announcements(page);
  assert.equal(said.filter((s) => s.includes('Score:')).length, 1, said.join('\n--\n'));
  assert.match(said.find((s) => s.includes('Score:')), /Score: {2}10 \/10\nThank you for playing/);
  await finish(page);
});

// The line editor takes a paste as it takes keys typed fast: in batches of
// 16 characters, a batch that does not fit refused whole with one bell.
test('a paste goes through the line editor\'s batches: one that does not fit is refused whole', async () => {
  const page = await h.openQuiz(shared.browser, 'served', shared.server);
  await menuPaste(page, 'a'.repeat(250));
  await h.waitFor(page, (v) => v.cursor.row === 9 && v.cursor.column === 13, '250 characters');
  await menuPaste(page, 'b'.repeat(16));
  let view = await h.waitFor(page, (v) => v.bells === 1, 'the bell of the batch');
  assert.equal(view.rows[8], 'a'.repeat(12));
  await menuPaste(page, 'c'.repeat(5));
  view = await h.waitFor(page, (v) => v.rows[8] === `${'a'.repeat(12)}ccccc`, 'the last five characters');
  assert.equal(view.bells, 1);
  await finish(page);
});

// A long paste rings a burst of bells, one batch after another refused once
// the line is full: the page is given one bell and starts one tone. The
// line keeps 15 batches (240 characters) and takes a key after.
test('a paste of 10,000 characters keeps 240 of them and starts one tone', async () => {
  const page = await h.openQuiz(shared.browser, 'served', shared.server);
  await menuPaste(page, 'a'.repeat(10000));
  let view = await h.waitFor(page, (v) => v.cursor.visible && v.cursor.row === 9 && v.cursor.column === 3,
    '240 characters');
  assert.deepEqual(view.rows.slice(5, 9), [`? ${'a'.repeat(78)}`, 'a'.repeat(80), 'a'.repeat(80), 'aa']);
  assert.deepEqual([view.bells, view.tones], [1, 1]);
  await h.typeKeys(page, 'x');
  view = await h.waitFor(page, (v) => v.rows[8] === 'aax', 'the key after the paste');
  assert.deepEqual([view.bells, view.tones], [1, 1]);
  await finish(page);
});

// A bell that comes while the tone of the one before sounds starts no tone
// of its own. The page's clock is held, so that the first tone is still
// sounding, and then moved past it.
test('a bell while a tone sounds starts no tone; one after it does', async () => {
  const page = await h.openQuiz(shared.browser, 'served', shared.server);
  await page.evaluate(() => {
    window.mvqHeldClock = performance.now();
    performance.now = () => window.mvqHeldClock;
  });
  const steps = [
    // keys, milliseconds the clock moves before them, bells and tones after
    ['{Up}', 0, 1, 1],
    ['{Down}', 0, 2, 1],
    ['{PgUp}', 100, 3, 1],
    ['{Up}', 1000, 4, 2],
  ];
  for (const [keys, moved, bells, tones] of steps) {
    await page.evaluate((ms) => { window.mvqHeldClock += ms; }, moved);
    await h.typeKeys(page, keys);
    const view = await h.waitFor(page, (v) => v.bells === bells, `the bell of ${keys}`);
    assert.equal(view.tones, tones, `the tones after ${keys}`);
  }
  await finish(page);
});

// A soft keyboard deletes through the empty text field with no key of its
// own (Android's keyboards): each deletion is the key it means, a word's one
// character's. While a word is composed the field holds it, and a deletion
// edits the word: the line is left alone (x typed after shows it).
test('a soft keyboard\'s deletions through the text field are Backspace and Del', async () => {
  const page = await h.openQuiz(shared.browser, 'served', shared.server);
  const cases = [
    // keys before, the field's text, the input type, the line after
    ['cMar', '', 'deleteContentBackward', '? cMa'],
    ['cMar{Left}{Left}', '', 'deleteContentForward', '? cMr'],
    ['cMar', '', 'deleteWordBackward', '? cMa'],
    ['cMar{Home}', '', 'deleteWordForward', '? Mar'],
    ['cMar', 'ca', 'deleteContentBackward', '? cMarx'],
  ];
  for (const [keys, composed, inputType, line] of cases) {
    await h.typeKeys(page, `{Esc}${keys}`);
    await h.waitFor(page, (v) => v.rows[5].startsWith('? cMar'), `${keys} typed`);
    const taken = await page.evaluate((text, type) => {
      const field = document.getElementById('keys');
      field.value = text;
      const deletion = new InputEvent('beforeinput', { inputType: type, bubbles: true, cancelable: true });
      const prevented = !field.dispatchEvent(deletion);
      field.value = '';
      return prevented;
    }, composed, inputType);
    assert.equal(taken, composed === '', `${inputType} with "${composed}" in the field taken`);
    if (composed !== '') await h.typeKeys(page, '{End}x');
    await h.waitFor(page, (v) => v.rows[5] === line, `${inputType} after ${keys}`);
  }
  await finish(page);
});

// Copy keys with text selected: the page's copy carries the selected text,
// each row's trailing blanks left out, and the run goes on. Without a
// selection Ctrl+C breaks off as always.
test('Ctrl+C, Ctrl+Insert and Ctrl+Shift+C copy the selection and the run goes on; Ctrl+V is a character', async () => {
  const page = await h.openQuiz(shared.browser, 'served', shared.server);
  await page.evaluate(() => {
    window.mvqCopied = [];
    window.addEventListener('copy', (e) => window.mvqCopied.push(e.clipboardData.getData('text/plain')));
  });
  const copies = [['{Ctrl+C}', 3, 1, 20, firstQuestion.slice(0, 20)], ['{Ctrl+Ins}', 5, 1, 9, '[A] Venus'],
    ['{Ctrl+Shift+C}', 1, 10, 20, 'Quiz']];
  for (const [i, [keys, row, first, last, text]] of copies.entries()) {
    await h.selectCells(page, row, first, last);
    await h.typeKeys(page, keys);
    await page.waitForFunction((n) => window.mvqCopied.length === n, { timeout: 5000 }, i + 1);
    assert.equal((await page.evaluate(() => window.mvqCopied)).at(-1), text, keys);
  }
  // The copy ends the selection: Ctrl+V enters its character, then Ctrl+C breaks off.
  await h.typeKeys(page, '{Ctrl+V}');
  await h.waitFor(page, (v) => v.rows[5] === '? \u25AC', 'Ctrl+V as the character 22');
  await h.typeKeys(page, '{Ctrl+C}');
  await h.waitFor(page, (v) => v.rows[5] === `? \u25AC${breakText}`, 'Ctrl+C breaking off');
  await finish(page);
});

// Shift+Insert and Ctrl+Shift+V paste what the browser's clipboard holds:
// here what Ctrl+Shift+C copied from the grid.
for (const pasteKey of ['{Shift+Ins}', '{Ctrl+Shift+V}']) {
  test(`${pasteKey.slice(1, -1)} pastes the clipboard as typed keys`, async () => {
    const page = await h.openQuiz(shared.browser, 'served', shared.server);
    await h.selectCells(page, 5, 1, 9);
    await h.typeKeys(page, '{Ctrl+Shift+C}');
    await h.typeKeys(page, pasteKey);
    await h.waitFor(page, (v) => v.rows[5] === '? [A] Venus' && v.cursor.column === 12, 'the pasted text');
    await finish(page);
  });
}

test('é composed after a mouse selection reaches the quiz', async () => {
  const page = await h.openQuiz(shared.browser, 'served', shared.server);
  await h.selectCells(page, 3, 1, 20);
  await page.keyboard.sendCharacter('\u00E9');
  await h.waitFor(page, (v) => v.rows[5] === '? \u00E9' && v.cursor.column === 4, 'é');
  await finish(page);
});

// index.html needs a server for its .wasm: from disk it says so and points
// to the single file (or, where the browser lets it load, it runs).
test('index.html opened from disk says why it cannot start and points to the single file', async () => {
  const page = await h.newPage(shared.browser);
  await page.goto(`file://${path.resolve(h.site, 'index.html')}`);
  const outcome = await page.waitForFunction(() => {
    const failed = document.getElementById('failed');
    if (!failed.hidden) return { failed: failed.textContent.replace(/\s+/g, ' '), link: failed.querySelector('a').href };
    const cursor = document.getElementById('cursor');
    return !cursor.hidden && cursor.dataset.row === '6' ? { runs: true } : null;
  }, { timeout: 10000 }).then((handle) => handle.jsonValue());
  if (chromium) assert.ok(outcome.failed, 'Chromium does not let a page from disk fetch its .wasm');
  if (outcome.failed) {
    assert.match(outcome.failed, /opened from disk/);
    assert.match(outcome.failed, /build\/web\/mirvaket-quiz\.html/);
    assert.equal(outcome.link, `file://${path.resolve(h.site, '..', 'mirvaket-quiz.html')}`);
  }
  await page.close();
});

test('the cursor blinks by its opacity, shows with each echo, without restyling the page', async () => {
  const page = await h.openQuiz(shared.browser, 'served', shared.server);
  assert.equal(await page.evaluate(() => document.getElementById('cursor').getAnimations().length), 0,
    'no animation keeps the page\'s frames on the display\'s beat');
  await h.waitForBlink(page, 'the prompt');
  // A key typed while the cursor is off: the draw that echoes it shows the
  // cursor, in the same state of the page.
  await page.waitForFunction(() => getComputedStyle(document.getElementById('cursor')).opacity === '0', { polling: 20 });
  await page.evaluate(() => {
    const cursor = document.getElementById('cursor');
    window.mvqCursorAtEcho = new Promise((resolve) => new MutationObserver((_, observer) => {
      if (cursor.dataset.column !== '4') return;
      observer.disconnect();
      resolve(getComputedStyle(cursor).opacity);
    }).observe(document.getElementById('screen'), { subtree: true, childList: true, attributes: true, characterData: true }));
  });
  await h.typeKeys(page, 'x');
  assert.equal(await page.evaluate(() => window.mvqCursorAtEcho), '1', 'the cursor at the echo of a key typed while it was off');
  if (chromium) {
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    const recalcs = async () => (await cdp.send('Performance.getMetrics')).metrics
      .find((m) => m.name === 'RecalcStyleCount').value;
    const start = await recalcs();
    await new Promise((resolve) => setTimeout(resolve, 2000));
    const count = (await recalcs()) - start;
    // A blink drawn by restyling costs one a frame (about 120 in 2 s).
    assert.ok(count < 20, `${count} style recalculations in 2 s idle`);
  }
  await finish(page);
});
