// The quiz's page in a real browser: the first screen from a static server
// and from disk, every editing key, the wrap and the scroll, the key line, a
// full line, the redo, the break and the exit prompt, a whole run to its end
// and a new run, characters through the text field, and the glyphs in their
// cells.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('../../harness/web/page.cjs');

const hitAnyKey = h.message('hitAnyKey');
const breakText = h.message('breakText');
const redoFromStart = h.message('redoFromStart');

const firstQuestion = '1. Which planet of the solar system is known as the Red Planet?';
const firstChoices = '[A] Venus [B] Jupiter [C] Mars';
const answers = ['C', 'B', 'C', 'A', 'A', 'B', 'C', 'B', 'C', 'A'];

// The key line of an 80-column screen: the numbers 1 to 10 at columns 1, 9,
// 17 and so on, every text field blank.
const keyLine = Array.from({ length: 10 }, (_, i) => String(i + 1).padEnd(8)).join('').trimEnd();

const shared = h.useBrowser({ before, after });

async function quiz(variant = 'served') {
  return h.openQuiz(shared.browser, variant, shared.server);
}

const { finish } = h;

// The cursor's box against its cell: an underline on the cell's last eighth
// (scan line 7 of 8) in overwrite mode, the lower half in insert mode;
// blinking in both.
async function cursorGeometry(page) {
  return page.evaluate(() => {
    const cursor = document.getElementById('cursor');
    const row = document.querySelectorAll('#screen > div:not(#cursor)')[Number(cursor.dataset.row) - 1];
    const r = row.getBoundingClientRect();
    const c = cursor.getBoundingClientRect();
    const cellWidth = r.width / 80;
    return {
      left: (c.left - r.left) / cellWidth + 1,
      width: c.width / cellWidth,
      top: (c.top - r.top) / r.height,
      height: c.height / r.height,
    };
  });
}

function near(actual, expected, what) {
  assert.ok(Math.abs(actual - expected) < 0.02, `${what}: ${actual}, expected ${expected}`);
}

for (const variant of ['served', 'file']) {
  test(`first screen and the cursor's shapes (${variant === 'file' ? 'the single file from disk' : 'index.html from a static server'})`, async () => {
    const page = await quiz(variant);
    const view = await h.look(page);
    assert.equal(view.rows.length, 25);
    assert.deepEqual(view.rows.slice(0, 6), ['Mirvaket Quiz', '', firstQuestion, '', firstChoices, '?']);
    for (let row = 7; row <= 25; row++) assert.equal(view.rows[row - 1], '', `row ${row}`);
    assert.deepEqual(view.cursor, { row: 6, column: 3, visible: true, shape: 'underline' });
    assert.equal(view.ended, null);
    const g = await cursorGeometry(page);
    near(g.left, 3, 'cursor column');
    near(g.width, 1, 'cursor width');
    near(g.top, 7 / 8, 'underline top');
    near(g.height, 1 / 8, 'underline height');
    await h.waitForBlink(page, 'the underline');
    // Light grey on black, and the grid is the document's text.
    const look = await page.evaluate(() => {
      const s = document.getElementById('screen');
      const style = getComputedStyle(s);
      return { colour: style.color, background: style.backgroundColor, text: s.innerText.split('\n').map((l) => l.trimEnd()) };
    });
    assert.equal(look.colour, 'rgb(170, 170, 170)');
    assert.equal(look.background, 'rgb(0, 0, 0)');
    assert.equal(look.text[0], 'Mirvaket Quiz');
    assert.equal(look.text[2], firstQuestion);
    // Insert mode: the lower half of the cell.
    await h.typeKeys(page, '{Ins}');
    await h.waitFor(page, (v) => v.cursor.shape === 'block', 'the insert cursor');
    const b = await cursorGeometry(page);
    near(b.left, 3, 'block column');
    near(b.top, 1 / 2, 'block top');
    near(b.height, 1 / 2, 'block height');
    await h.waitForBlink(page, 'the block');
    await finish(page);
  });
}

// Each step: the keys, then the reply's row (trailing blanks left out), the
// cursor's column and shape, and whether the bottom row shows the key line.
// Each step's picture differs from the one before, so that waiting for it
// means its keys were handled. "_" is no word character.
const steps = [
  ['abc de_f9 g', '? abc de_f9 g', 14, 'underline', false],
  ['{Ctrl+Left}', '? abc de_f9 g', 13, 'underline', false],
  ['{Ctrl+Left}', '? abc de_f9 g', 10, 'underline', false],
  ['{Ctrl+Left}', '? abc de_f9 g', 7, 'underline', false],
  ['{Ctrl+Right}', '? abc de_f9 g', 10, 'underline', false],
  ['{Home}', '? abc de_f9 g', 3, 'underline', false],
  ['{Ctrl+Right}', '? abc de_f9 g', 7, 'underline', false],
  ['{End}', '? abc de_f9 g', 14, 'underline', false],
  ['{Left}', '? abc de_f9 g', 13, 'underline', false],
  ['{Right}', '? abc de_f9 g', 14, 'underline', false],
  // Right at the end enters a blank; Backspace takes it away.
  ['{Right}', '? abc de_f9 g', 15, 'underline', false],
  ['{Backspace}', '? abc de_f9 g', 14, 'underline', false],
  ['{Home}', '? abc de_f9 g', 3, 'underline', false],
  ['{Ins}', '? abc de_f9 g', 3, 'block', false],
  ['X', '? Xabc de_f9 g', 4, 'block', false],
  // Del, Tab and Ctrl+T leave insert mode on.
  ['{Del}', '? Xbc de_f9 g', 4, 'block', false],
  ['{Tab}', '? X       bc de_f9 g', 11, 'block', false],
  ['{Ctrl+T}', '? X       bc de_f9 g', 11, 'block', true],
  // Left turns it off: Y overwrites the blank before "bc".
  ['{Left}', '? X       bc de_f9 g', 10, 'underline', true],
  ['Y', '? X      Ybc de_f9 g', 11, 'underline', true],
  // Keys that a terminal cannot always send, a page gets as they are.
  ['{Ctrl+End}', '? X      Y', 11, 'underline', true],
  ['{Ctrl+A}{Ctrl+Backspace}', '? X      Y\u263A\u2302', 13, 'underline', true],
  ['{Ins}', '? X      Y\u263A\u2302', 13, 'block', true],
  ['{Ctrl+Enter}', '? X      Y\u263A\u2302', 13, 'underline', true],
  ['{Ctrl+Left}{Ctrl+E}', '? X', 10, 'underline', true],
  ['{Backspace}', '? X', 9, 'underline', true],
  ['{Ins}', '? X', 9, 'block', true],
  // Esc empties the line, turns insert mode off and goes back after "? ".
  ['{Esc}', '?', 3, 'underline', true],
  // F1 does nothing and makes no sound.
  ['{F1}C', '? C', 4, 'underline', true],
];

test('every editing key, then Enter and the next question', async () => {
  const page = await quiz();
  for (const [keys, row, column, shape, shown] of steps) {
    await h.typeKeys(page, keys);
    await h.waitFor(page, (v) => v.rows[5] === row && v.cursor.row === 6 && v.cursor.column === column &&
      v.cursor.visible && v.cursor.shape === shape && v.rows[24] === (shown ? keyLine : ''),
    `${keys}: "${row}" at column ${column}, ${shape}`);
  }
  assert.equal((await h.look(page)).bells, 0);
  // Up has no use: a bell, and the line stays.
  await h.typeKeys(page, '{Up}');
  const afterUp = await h.waitFor(page, (v) => v.bells === 1, 'the bell of Up');
  assert.equal(afterUp.rows[5], '? C');
  // Enter takes the reply; the key line stays until it is switched off,
  // here with the page's own control.
  await h.typeKeys(page, '{Enter}');
  await h.waitForPrompt(page, 11);
  const next = await h.look(page);
  assert.equal(next.rows[5], '? C');
  assert.equal(next.rows[7], '2. What is the chemical symbol of gold?');
  assert.equal(next.rows[9], '[A] Ag [B] Au [C] Gd');
  assert.equal(next.rows[24], keyLine);
  await page.click('#key-line');
  await h.waitFor(page, (v) => v.rows[24] === '' && v.cursor.row === 11 && v.cursor.visible, 'the key line off');
  await finish(page);
});

test('the line wraps at column 80 and the text area scrolls under a key line that stays', async () => {
  const page = await quiz();
  await h.typeKeys(page, 'x'.repeat(78));
  let view = await h.waitFor(page, (v) => v.cursor.row === 7 && v.cursor.column === 1, 'the cursor on row 7');
  assert.equal(view.rows[5], `? ${'x'.repeat(78)}`);
  assert.equal(view.rows[6], '');
  await h.typeKeys(page, 'y');
  await h.waitFor(page, (v) => v.rows[6] === 'y' && v.cursor.column === 2, 'y on row 7');
  await h.typeKeys(page, '{Esc}');
  await h.waitForPrompt(page, 6);
  assert.equal((await h.look(page)).rows[6], '');

  await page.click('#key-line');
  await h.waitFor(page, (v) => v.rows[24] === keyLine, 'the key line');
  for (let q = 0; q < 3; q++) {
    await h.typeKeys(page, `${answers[q]}{Enter}`);
    await h.waitForPrompt(page, 11 + 5 * q);
  }
  // The fifth question's rows need two rows more than the text area has.
  await h.typeKeys(page, `${answers[3]}{Enter}`);
  view = await h.waitForPrompt(page, 24);
  assert.equal(view.rows[0], firstQuestion);
  assert.equal(view.rows[1], '');
  assert.match(view.rows[20], /^5\. At what temperature/);
  assert.equal(view.rows[24], keyLine);
  await finish(page);
});

test('a line holds 255 characters: the 256th and Right at its end sound the bell', async () => {
  const page = await quiz();
  await h.typeKeys(page, '{Ins}');
  await page.keyboard.type('a'.repeat(255));
  let view = await h.waitFor(page, (v) => v.cursor.row === 9 && v.cursor.column === 18, 'the whole line');
  assert.deepEqual(view.rows.slice(5, 9), [`? ${'a'.repeat(78)}`, 'a'.repeat(80), 'a'.repeat(80), 'a'.repeat(17)]);
  assert.equal(view.bells, 0);
  await h.typeKeys(page, 'b');
  view = await h.waitFor(page, (v) => v.bells === 1, 'the bell of the 256th character');
  await h.typeKeys(page, '{Right}');
  view = await h.waitFor(page, (v) => v.bells === 2, 'the bell of Right');
  assert.equal(view.rows[8], 'a'.repeat(17));
  assert.deepEqual([view.cursor.row, view.cursor.column], [9, 18]);
  await finish(page);
});

// The new run by the button, with the mouse or with Enter (the button has the
// focus once the run has ended).
for (const [breakKey, newRun] of [['{Ctrl+C}', 'click'], ['{Ctrl+Break}', 'Enter']]) {
  test(`${breakKey.slice(1, -1)}: "*Break*", the exit prompt (a key in its pause discarded), the end and a new run (${newRun})`, async () => {
    const page = await quiz();
    await h.typeKeys(page, 'abc');
    await h.waitFor(page, (v) => v.cursor.column === 6, 'abc');
    await h.typeKeys(page, breakKey);
    let view = await h.waitFor(page, (v) => v.rows[6] === hitAnyKey, 'the exit prompt');
    assert.equal(view.rows[5], `? abc${breakText}`);
    // A key during the half-second pause is discarded: the prompt still waits.
    await h.typeKeys(page, 'x');
    await new Promise((resolve) => setTimeout(resolve, 800));
    view = await h.look(page);
    assert.equal(view.ended, null, 'a key typed during the pause ended the wait');
    await h.typeKeys(page, 'q');
    view = await h.waitFor(page, (v) => v.ended !== null, 'the end of the run');
    assert.match(view.ended, /The run has ended \(exit status 0\)/);
    assert.equal(view.rows[5], `? abc${breakText}`);
    assert.equal(view.rows[6], hitAnyKey);
    assert.equal(view.cursor.visible, false);
    // A new run starts on a blank screen.
    if (newRun === 'click') {
      await page.click('#new-run');
    } else {
      await page.keyboard.press('Enter');
    }
    view = await h.waitForPrompt(page, 6);
    assert.deepEqual(view.rows.slice(0, 8), ['Mirvaket Quiz', '', firstQuestion, '', firstChoices, '?', '', '']);
    assert.equal(view.ended, null);
    await finish(page);
  });
}

test('a whole run: a redo, the score, the last line and the end shown outside the grid', async () => {
  const page = await quiz();
  for (let q = 0; q < 3; q++) {
    await h.typeKeys(page, `${answers[q]}{Enter}`);
    await h.waitForPrompt(page, 11 + 5 * q);
  }
  // Two items are answered with the redo message and asked for again.
  await h.typeKeys(page, 'a,b{Enter}');
  let view = await h.waitForPrompt(page, 24);
  assert.deepEqual(view.rows.slice(20, 24), ['? a,b', '', redoFromStart, '?']);
  // The picture of the README.
  if (process.env.MVQ_PICTURE) await page.screenshot({ path: process.env.MVQ_PICTURE });
  // From the fifth question on, each question's prompt stands on row 24,
  // its first row on row 21.
  for (let q = 3; q < 9; q++) {
    await h.typeKeys(page, `${answers[q]}{Enter}`);
    await h.waitFor(page, (v) => v.cursor.visible && v.cursor.row === 24 && v.cursor.column === 3 &&
      v.rows[20].startsWith(`${q + 2}. `), `question ${q + 2}`);
  }
  await h.typeKeys(page, `${answers[9]}{Enter}`);
  view = await h.waitFor(page, (v) => v.rows.includes('Score:  10 /10') && v.cursor.visible, 'the score');
  await h.typeKeys(page, 'bye{Enter}');
  view = await h.waitFor(page, (v) => v.ended !== null, 'the end of the run');
  assert.match(view.ended, /The run has ended \(exit status 0\)/);
  const scoreRow = view.rows.indexOf('Score:  10 /10');
  assert.equal(view.rows[scoreRow + 1], 'Thank you for playing our little game! :)');
  assert.equal(view.rows[scoreRow + 4], '? bye');
  assert.equal(view.cursor.visible, false);
  assert.equal(view.rows[24], '');
  await finish(page);
});

// Characters composed with a dead key or an input method reach the page as
// text in its text field, not as key events; each enters its code page 437
// code. Every glyph of the page keeps to its cell, and the block and
// box-drawing glyphs fill theirs.
test('characters through the text field, and every glyph in its cell', async () => {
  const page = await quiz();
  await page.keyboard.sendCharacter('\u00E9');
  await h.waitFor(page, (v) => v.rows[5] === '? \u00E9' && v.cursor.column === 4, 'é');
  // The glyphs of codes 128 to 255 (224, 240 and 253 cannot be entered from
  // the keyboard), then a € that the page lacks, a ♥ whose code 3 is no
  // character, and the glyphs of 1 and 127, which are.
  const glyphs = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
    '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀ßΓπΣσµτΦΘΩδ∞φε∩±≥≤⌠⌡÷≈°∙·√ⁿ■\u00A0';
  // Firefox's driver sends one character at a time.
  const sent = `${glyphs}\u20AC\u2665\u263A\u2302`;
  if (h.browserName === 'firefox') {
    for (const c of sent) await page.keyboard.sendCharacter(c);
  } else {
    await page.keyboard.sendCharacter(sent);
  }
  const line = `? \u00E9${glyphs}\u263A\u2302`;
  const view = await h.waitFor(page, (v) => v.cursor.row === 7 && v.cursor.column === line.length - 80 + 1,
    'the glyphs');
  assert.equal(view.rows[5], line.slice(0, 80));
  assert.equal(view.rows[6], line.slice(80).replace(/ +$/, ''));
  const cells = await page.evaluate(() => {
    const rows = document.querySelectorAll('#screen > div:not(#cursor)');
    const found = [];
    for (const rowIndex of [5, 6]) {
      const row = rows[rowIndex];
      const r = row.getBoundingClientRect();
      const cellWidth = r.width / 80;
      const walker = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
      let column = 0;
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        for (let i = 0; i < node.data.length; i++, column++) {
          const range = document.createRange();
          range.setStart(node, i);
          range.setEnd(node, i + 1);
          const box = node.parentElement.classList.contains('d') ? node.parentElement.getBoundingClientRect()
            : range.getBoundingClientRect();
          const drawn = node.parentElement.classList.contains('d');
          const style = getComputedStyle(node.parentElement);
          found.push({
            glyph: node.data[i], row: rowIndex + 1, column: column + 1, drawn,
            left: (box.left - r.left) / cellWidth, right: (box.right - r.left) / cellWidth,
            top: (box.top - r.top) / r.height, bottom: (box.bottom - r.top) / r.height,
            painted: style.webkitTextFillColor !== 'rgba(0, 0, 0, 0)',
            mask: style.maskImage || style.webkitMaskImage,
          });
        }
      }
    }
    return found;
  });
  assert.equal(cells.length, 160);
  for (const c of cells) {
    const where = `${c.glyph} at ${c.row},${c.column}`;
    // Layout rounds each cell's place to a fraction of a pixel: a tenth of
    // a cell is the most that may add up over a row.
    assert.ok(c.left > c.column - 1.1 && c.right < c.column + 0.1, `${where} leaves its cell: ${c.left}-${c.right}`);
    if (c.drawn) {
      assert.ok(Math.abs(c.left - (c.column - 1)) < 0.1, `${where} left: ${c.left}`);
      near(c.right - c.left, 1, `${where} width`);
      near(c.top, 0, `${where} top`);
      near(c.bottom, 1, `${where} bottom`);
      assert.equal(c.painted, false, `${where}: the font's glyph is painted`);
      assert.match(c.mask, /^url\("data:image\/svg\+xml/, `${where} has no drawn shape`);
    }
  }
  const drawn = new Set(cells.filter((c) => c.drawn).map((c) => c.glyph));
  for (const g of '░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀') {
    assert.ok(drawn.has(g), `${g} is left to the font`);
  }
  await finish(page);
});

// A drag with the mouse selects the grid's text to copy, marked while the
// keyboard goes on typing into the quiz.
test('the grid\'s text selected with the mouse, then typing', async () => {
  const page = await quiz();
  await h.selectCells(page, 3, 1, 20);
  const marked = await page.evaluate(() => {
    const highlight = CSS.highlights.get('mvq-selection');
    return highlight ? Array.from(highlight, (range) => range.toString()).join('') : null;
  });
  assert.equal(marked, firstQuestion.slice(0, 20));
  await h.typeKeys(page, 'B');
  await h.waitFor(page, (v) => v.rows[5] === '? B' && v.cursor.column === 4, 'B typed after the selection');
  await finish(page);
});

// Waits until the page is in full screen or out of it (`on`) and the
// button's label says so: the page renames the button on the change's
// event, which comes after the document's full-screen element is set. Fails
// with the state and the label last seen.
async function waitForFullScreen(page, on, label) {
  const state = () => page.evaluate(() => ({
    on: document.fullscreenElement !== null,
    label: document.getElementById('full-screen').textContent,
  }));
  try {
    await page.waitForFunction((wantOn, wantLabel) =>
      (document.fullscreenElement !== null) === wantOn &&
      document.getElementById('full-screen').textContent === wantLabel, { timeout: 10000 }, on, label);
  } catch (error) {
    throw new Error(`waited for full screen ${on ? 'on' : 'off'} and the button's label "${label}"; ` +
      `the page shows ${JSON.stringify(await state())} (${error.message})`);
  }
}

test('full screen: the page asks for it and gives it back', async () => {
  const page = await quiz();
  await page.click('#full-screen');
  await waitForFullScreen(page, true, 'Leave full screen');
  await page.click('#full-screen');
  await waitForFullScreen(page, false, 'Full screen');
  // The keys still reach the quiz.
  await h.typeKeys(page, 'A');
  await h.waitFor(page, (v) => v.rows[5] === '? A' && v.cursor.column === 4, 'A typed after full screen');
  await finish(page);
});
