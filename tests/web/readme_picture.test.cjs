// The README's picture of the quiz (docs/screenshot.svg) in a real browser
// (MVQ_BROWSER, as for the browser suite): every glyph stands in the row and column where the terminal showed it
// (docs/screenshot.txt, written with the picture from the same screen),
// none is stretched or squeezed out of its cell, and the picture shown as an
// <img>, as a README shows it, is the same as the picture on its own.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const h = require('../../harness/web/page.cjs');

const picture = process.env.MVQ_README_PICTURE;
const screen = process.env.MVQ_README_SCREEN;
// The picture's grid: cells of 9 x 18 pixels, each row's text on a baseline
// 4 pixels above the cell's bottom.
const cell = { width: 9, height: 18, baseline: 4 };

let browser;
before(async () => {
  browser = await h.launchBrowser();
});
after(async () => {
  await browser.close();
});

// Each text element's characters, and the glyphs the browser lays out for it:
// each one's start and advance.
async function texts(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('text'), (text) => ({
    characters: Array.from(text.textContent),
    glyphs: Array.from({ length: text.getNumberOfChars() }, (_, i) => ({
      x: text.getStartPositionOfChar(i).x,
      y: text.getStartPositionOfChar(i).y,
      advance: text.getExtentOfChar(i).width,
    })),
  })));
}

test('the browser shows the screen the picture was taken from, cell by cell', async () => {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(picture).href);
  const rows = fs.readFileSync(screen, 'utf8').replace(/\n$/, '').split('\n');
  const grid = rows.map(() => []);
  for (const text of await texts(page)) {
    assert.equal(text.glyphs.length, text.characters.length,
      `the browser lays out ${text.glyphs.length} of the ${text.characters.length} characters of '${text.characters.join('')}'`);
    text.glyphs.forEach((glyph, i) => {
      const character = text.characters[i];
      const column = Math.round(glyph.x / cell.width);
      const row = Math.round((glyph.y + cell.baseline) / cell.height) - 1;
      assert.ok(Math.abs(glyph.x - column * cell.width) < 0.5,
        `'${character}' starts at x ${glyph.x}, off its cell's edge`);
      assert.ok(Math.abs(glyph.y - ((row + 1) * cell.height - cell.baseline)) < 0.5,
        `'${character}' stands at y ${glyph.y}, off its row's baseline`);
      assert.ok(glyph.advance > cell.width * 0.7 && glyph.advance < cell.width * 1.2,
        `'${character}' at row ${row + 1}, column ${column + 1} is ${glyph.advance} pixels wide`);
      assert.ok(row >= 0 && row < rows.length, `'${character}' is on row ${row + 1}, off the screen`);
      assert.equal(grid[row][column], undefined, `two glyphs in row ${row + 1}, column ${column + 1}`);
      grid[row][column] = character;
    });
  }
  const shown = grid.map((cells) => Array.from(cells, (c) => c || ' ').join(''));
  assert.deepEqual(shown, rows);
  await page.close();
});

test('the picture as an <img> is the picture on its own', async () => {
  const size = { width: 736, height: 466 };
  const shots = [];
  for (const html of [
    `<img src="${pathToFileURL(picture).href}" width="${size.width}" height="${size.height}">`,
    `<object data="${pathToFileURL(picture).href}" type="image/svg+xml" width="${size.width}" height="${size.height}"></object>`,
  ]) {
    const page = await browser.newPage();
    await page.setViewport(size);
    const file = path.join(os.tmpdir(), `mvq-readme-picture-${process.pid}-${shots.length}.html`);
    fs.writeFileSync(file, `<!doctype html><body style="margin:0;background:#fff">${html}</body>`);
    await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
    shots.push(await page.screenshot({ clip: { x: 0, y: 0, ...size } }));
    fs.rmSync(file);
    await page.close();
  }
  assert.ok(shots[0].equals(shots[1]), 'the <img> draws the picture otherwise than the picture itself');
});
