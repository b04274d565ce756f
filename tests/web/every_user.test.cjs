// The page for users who set their system otherwise: a high-contrast theme
// (forced colours), less motion, a phone turned on its side, and the keys
// that do nothing in the quiz left to the browser. Chromium emulates the
// media features over its DevTools protocol; Firefox is given the
// preferences that set them.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('../../harness/web/page.cjs');

const chromium = h.browserName === 'chromium';
const { finish } = h;

let server;
before(async () => {
  server = await h.serveFolder(h.site);
});
after(() => server.close());

// Runs `body` with a browser of its own, closed however the body ends (a
// browser left open would keep the test run from ending).
async function withBrowser(firefoxPrefs, body) {
  const browser = await h.launchBrowser(h.browserName, firefoxPrefs);
  try {
    await body(browser);
  } finally {
    await browser.close();
  }
}

// A browser of its own with a media feature set: in Chromium by emulation
// on the page, in Firefox by its profile's preference.
const features = {
  'forced-colors': { value: 'active', firefox: { 'browser.display.document_color_use': 2 } },
  'prefers-reduced-motion': { value: 'reduce', firefox: { 'ui.prefersReducedMotion': 1 } },
};
function quizWith(feature, body) {
  const wanted = features[feature];
  return withBrowser(chromium ? {} : wanted.firefox, async (browser) => {
    const page = await h.newPage(browser);
    if (chromium) {
      const cdp = await page.createCDPSession();
      await cdp.send('Emulation.setEmulatedMedia', { features: [{ name: feature, value: wanted.value }] });
    }
    await page.goto(`${server.url}index.html`);
    await h.waitForPrompt(page, 6);
    const matches = await page.evaluate((query) => matchMedia(query).matches, `(${feature}: ${wanted.value})`);
    assert.ok(matches, `the page does not see ${feature}: ${wanted.value}`);
    await body(browser, page);
  });
}

// The cursor's box, and a blank cell of the same size to the right of it.
function cursorBox(page) {
  return page.evaluate(() => {
    const r = document.getElementById('cursor').getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
}

// The pixels of a part of the page as the browser painted it (decoded by a
// canvas in a page of its own): their distinct colours.
async function paintedColours(browser, page, clip) {
  const picture = await page.screenshot({ clip, encoding: 'base64' });
  const decoder = await browser.newPage();
  const colours = await decoder.evaluate(async (data) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, image.width, image.height).data;
    const seen = new Set();
    for (let i = 0; i < pixels.length; i += 4) seen.add(`${pixels[i]},${pixels[i + 1]},${pixels[i + 2]}`);
    return [...seen];
  }, picture);
  await decoder.close();
  return colours;
}

// The cursor stands still for the picture: its blink's off turn shows it.
function holdCursorShown(page) {
  return page.evaluate(() => {
    const style = document.createElement('style');
    style.textContent = '#cursor.off { opacity: 1 !important; }';
    document.head.appendChild(style);
  });
}

test('forced colours: the cursor stands out from its cell, in both shapes', () => quizWith('forced-colors', async (browser, page) => {
  for (const [keys, shape] of [['', 'underline'], ['{Ins}', 'block']]) {
    await h.typeKeys(page, keys);
    await h.waitFor(page, (v) => v.cursor.visible && v.cursor.shape === shape, `the ${shape} cursor`);
    await holdCursorShown(page);
    const box = await cursorBox(page);
    const cursor = await paintedColours(browser, page, box);
    const blank = await paintedColours(browser, page, { ...box, x: box.x + 5 * box.width });
    assert.equal(blank.length, 1, `a blank cell painted in ${blank}`);
    assert.ok(cursor.some((colour) => !blank.includes(colour)),
      `the ${shape} cursor is painted in ${cursor}, its blank cell in ${blank}`);
  }
  await finish(page);
}));

test('less motion: the cursor is steady, in both shapes', () => quizWith('prefers-reduced-motion', async (browser, page) => {
  for (const [keys, shape] of [['', 'underline'], ['{Ins}', 'block']]) {
    await h.typeKeys(page, keys);
    await h.waitFor(page, (v) => v.cursor.visible && v.cursor.shape === shape, `the ${shape} cursor`);
    // In the blink's off turn the cursor still shows.
    await page.waitForFunction(() => document.getElementById('cursor').classList.contains('off'), { polling: 20 });
    const opacity = await page.evaluate(() => getComputedStyle(document.getElementById('cursor')).opacity);
    assert.equal(opacity, '1', `the ${shape} cursor`);
  }
  await finish(page);
}));

// The grid's font size in CSS pixels.
function fontSize(page) {
  return page.evaluate(() => parseFloat(getComputedStyle(document.getElementById('screen')).fontSize));
}

// A new window size, once the page has had its resize.
async function resize(page, viewport) {
  await page.evaluate(() => {
    window.mvqResized = false;
    window.addEventListener('resize', () => {
      window.mvqResized = true;
    }, { once: true });
  });
  await page.setViewport(viewport);
  // The window's width as the media queries see it (its scroll bar
  // included), whatever the browser made of its content.
  await page.waitForFunction((width) => window.mvqResized && matchMedia(`(width: ${width}px)`).matches,
    { timeout: 5000 }, viewport.width);
}

// At 320 and 568 pixels the grid is wider than the window, so its text is
// the smallest size, 12 pixels, on every load, however far the browser
// widened its window for the grid; turning the phone mid-line and back
// keeps the size, the line and its cursor.
test('a phone turned mid-line: the same width gives the same size on every load', () => withBrowser({}, async (browser) => {
  const portrait = { width: 320, height: 568, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
  const landscape = { ...portrait, width: 568, height: 320 };
  for (const load of ['first', 'second', 'third']) {
    const page = await h.openQuiz(browser, 'served', server, portrait);
    assert.equal(await fontSize(page), 12, `the ${load} load`);
    await h.typeKeys(page, 'ab');
    await h.waitFor(page, (v) => v.rows[5] === '? ab' && v.cursor.column === 5, 'the typed ab');
    await resize(page, landscape);
    assert.equal(await fontSize(page), 12, `the ${load} load, turned`);
    await resize(page, portrait);
    assert.equal(await fontSize(page), 12, `the ${load} load, turned back`);
    await h.typeKeys(page, 'c');
    await h.waitFor(page, (v) => v.rows[5] === '? abc' && v.cursor.column === 6, 'the line going on');
    await finish(page);
  }
}));

// The keys that do nothing in the quiz (F1 to F4 and F7 to F10 alone, as F5,
// F6, F11 and F12) are the browser's outside full screen: F1 help, F3 find
// again, F7 caret browsing, F10 the menu bar. Keys that do something, or
// sound the bell (Shift+F1, Up), stay the quiz's; in full screen every key
// is the quiz's.
const doingNothing = ['F1', 'F2', 'F3', 'F4', 'F7', 'F8', 'F9', 'F10'];
const doingSomething = { '{Shift+F1}': 'F1', '{Up}': 'ArrowUp', x: 'KeyX' };

test('keys that do nothing in the quiz are the browser\'s outside full screen, the quiz\'s in it', () => withBrowser({}, async (browser) => {
  const page = await h.openQuiz(browser, 'served', server);
  await h.noteKeys(page);
  for (const key of doingNothing) await h.typeKeys(page, `{${key}}`);
  assert.deepEqual(await page.evaluate(() => window.mvqTaken),
    Object.fromEntries(doingNothing.map((key) => [key, false])), 'taken from the browser');
  for (const [keys, code] of Object.entries(doingSomething)) {
    await h.typeKeys(page, keys);
    assert.equal(await page.evaluate((c) => window.mvqTaken[c], code), true, `${keys} left to the browser`);
  }
  const view = await h.waitFor(page, (v) => v.rows[5] === '? x' && v.bells === 2, 'two bells and x');
  assert.equal(view.cursor.column, 4);

  await h.typeKeys(page, '{Alt+S}');
  await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
  await h.noteKeys(page);
  for (const key of doingNothing) await h.typeKeys(page, `{${key}}`);
  assert.deepEqual(await page.evaluate(() => window.mvqTaken),
    Object.fromEntries(doingNothing.map((key) => [key, true])), 'left to the browser in full screen');
  await h.typeKeys(page, 'y');
  await h.waitFor(page, (v) => v.rows[5] === '? xy', 'y after the keys of no use');
  assert.equal((await h.look(page)).bells, 2);
  await finish(page);
}));
