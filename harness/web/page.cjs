// Drives the quiz's page in a headless Chromium or Firefox ESR (Debian's,
// through puppeteer-core: Chromium over its DevTools protocol, Firefox over
// WebDriver BiDi; MVQ_BROWSER=firefox chooses Firefox): serves the static folder on the loopback interface or
// opens the single file from disk, types real key events and reads the grid
// back as the user sees it (the text of each row, the cursor's place and
// shape). The browser tests and the benchmark share it.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const site = process.env.MVQ_SITE;
const singlePage = process.env.MVQ_SINGLE_PAGE;
const browserName = process.env.MVQ_BROWSER || 'chromium';

// The program's texts from its message table, by their names in
// base::message ("hitAnyKey"), read from the file that the build writes
// (MVQ_MESSAGE_TEXTS: tests/support/message_texts.json), so that the tests
// hold no text of their own and a changed text breaks only the test that pins
// it. A name that the file lacks is an error, not an undefined text.
const messageTexts = process.env.MVQ_MESSAGE_TEXTS ?
  JSON.parse(fs.readFileSync(process.env.MVQ_MESSAGE_TEXTS, 'utf8')) : null;

function message(name) {
  if (!messageTexts) throw new Error('MVQ_MESSAGE_TEXTS names no file of the message texts');
  if (!Object.hasOwn(messageTexts, name)) {
    throw new Error(`no message text named ${name} in ${process.env.MVQ_MESSAGE_TEXTS}`);
  }
  return messageTexts[name];
}

// A fresh profile for every launch, removed with the browser. `firefoxPrefs`
// are preferences for Firefox's profile.
async function launchBrowser(name = browserName, firefoxPrefs = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `mvq-${name}-`));
  let options;
  if (name === 'firefox') {
    options = { browser: 'firefox', executablePath: process.env.MVQ_FIREFOX || '/usr/bin/firefox-esr',
      extraPrefsFirefox: firefoxPrefs };
  } else {
    const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run'];
    // Chromium's sandbox refuses to start as root.
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    options = { executablePath: process.env.MVQ_CHROMIUM || '/usr/bin/chromium', args };
  }
  const browser = await puppeteer.launch({ ...options, headless: true, userDataDir: profile });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
};

// A plain static server of `folder` on 127.0.0.1, as any static server
// would serve the page: no special headers.
function serveFolder(folder) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(404).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'Content-Type': contentTypes[path.extname(file)] || 'application/octet-stream' });
      response.end(data);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({ url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() });
    });
  });
}

// What the user sees: every row's text (trailing blanks left out), the
// cursor, the bells the page was given and the tones it started for them,
// and whether the run has ended.
async function look(page) {
  return page.evaluate(() => {
    const rows = Array.from(document.querySelectorAll('#screen > div:not(#cursor)'),
      (row) => row.textContent.replace(/ +$/, ''));
    const cursor = document.getElementById('cursor');
    const ended = document.getElementById('ended');
    return {
      rows,
      cursor: {
        row: Number(cursor.dataset.row),
        column: Number(cursor.dataset.column),
        visible: !cursor.hidden,
        shape: cursor.className === 'insert' ? 'block' : 'underline',
      },
      bells: Number(document.getElementById('screen').dataset.bells || 0),
      tones: Number(document.getElementById('screen').dataset.tones || 0),
      ended: ended.hidden ? null : ended.textContent.replace(/\s+/g, ' ').trim(),
    };
  });
}

function describe(view) {
  const rows = view.rows.map((text, i) => `${String(i + 1).padStart(2)}|${text}`).join('\n');
  const c = view.cursor;
  return `${rows}\ncursor ${c.row},${c.column} ${c.shape}${c.visible ? '' : ' hidden'}, bells ${view.bells}` +
    (view.ended ? `, ended: ${view.ended}` : '');
}

// Waits until `wanted(view)` holds; fails with the last screen after
// `timeoutMs`.
async function waitFor(page, wanted, what, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  let view;
  for (;;) {
    view = await look(page);
    if (wanted(view)) return view;
    if (Date.now() > deadline) throw new Error(`waited for ${what}; the page shows:\n${describe(view)}`);
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
}

// The prompt of a reply awaited: the cursor shown right after "? ".
// The cursor's blink: it goes off (drawn with no opacity) and comes on again.
async function waitForBlink(page, what) {
  for (const off of [true, false]) {
    await page.waitForFunction((wanted) => (getComputedStyle(document.getElementById('cursor')).opacity === '0') === wanted,
      { timeout: 5000, polling: 20 }, off).catch(() => assert.fail(`${what}: the cursor never went ${off ? 'off' : 'on'}`));
  }
}

function waitForPrompt(page, row) {
  return waitFor(page, (v) => v.cursor.visible && v.cursor.row === row && v.cursor.column === 3 &&
    v.rows[row - 1] === '?', `the prompt on row ${row}`);
}

// A page whose script errors are noted in `page.errors`, which the tests
// read, in a window of `viewport` (a desktop window by default).
async function newPage(browser, viewport = { width: 1024, height: 800 }) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') page.errors.push(message.text());
  });
  await page.setViewport(viewport);
  return page;
}

// Opens the quiz: 'served' is the static folder behind a local server,
// 'file' the single file from disk.
async function openQuiz(browser, variant, server, viewport = undefined) {
  const page = await newPage(browser, viewport);
  const url = variant === 'file' ? `file://${path.resolve(singlePage)}` : `${server.url}index.html`;
  await page.goto(url);
  await waitForPrompt(page, 6);
  await waitForTyping(page);
  return page;
}

// The text field has the focus, as the page gives it once the first screen
// is painted: what a soft keyboard or an input method types goes there.
function waitForTyping(page) {
  return page.waitForFunction(() => document.activeElement === document.getElementById('keys'),
    { timeout: 10000, polling: 20 });
}

// The keys of a step: "{Name}" or "{Mod+Mod+Name}" is a named key, any other
// character is typed as itself.
const keyNames = {
  Left: 'ArrowLeft', Right: 'ArrowRight', Up: 'ArrowUp', Down: 'ArrowDown', Ins: 'Insert',
  Del: 'Delete', Esc: 'Escape', PgUp: 'PageUp', PgDn: 'PageDown', Break: 'Cancel',
};
const modifierNames = { Ctrl: 'Control', Shift: 'Shift', Alt: 'Alt' };

async function typeKeys(page, keys) {
  for (let i = 0; i < keys.length; i++) {
    if (keys[i] !== '{') {
      await page.keyboard.press(keys[i]);
      continue;
    }
    const close = keys.indexOf('}', i);
    const parts = keys.slice(i + 1, close).split('+');
    const name = parts.pop();
    const modifiers = parts.map((m) => modifierNames[m]);
    for (const m of modifiers) await page.keyboard.down(m);
    await page.keyboard.press(keyNames[name] || (name.length === 1 ? name.toLowerCase() : name));
    for (const m of modifiers.reverse()) await page.keyboard.up(m);
    i = close;
  }
}

// The browser and the static server that a test file's tests share,
// started before them and closed after them: `hooks` are node:test's
// `before` and `after`.
function useBrowser(hooks) {
  const shared = {};
  hooks.before(async () => {
    shared.browser = await launchBrowser();
    shared.server = await serveFolder(site);
  });
  hooks.after(async () => {
    await shared.browser.close();
    shared.server.close();
  });
  return shared;
}

// The end of a test's page: it must have reported no script errors.
async function finish(page) {
  assert.deepEqual(page.errors, [], 'the page reported errors');
  await page.close();
}

// Selects cells `first` to `last` of `row` with a drag of the mouse.
async function selectCells(page, row, first, last) {
  const box = await page.evaluate((r) => {
    const rect = document.querySelectorAll('#screen > div:not(#cursor)')[r - 1].getBoundingClientRect();
    return { x: rect.left, y: rect.top + rect.height / 2, cell: rect.width / 80 };
  }, row);
  await page.mouse.move(box.x + (first - 1) * box.cell + 1, box.y);
  await page.mouse.down();
  await page.mouse.move(box.x + last * box.cell - 1, box.y, { steps: 5 });
  await page.mouse.up();
}

// Notes for each key pressed from now on whether the page took it from the
// browser (window.mvqTaken, by the key's code; the modifiers left out).
function noteKeys(page) {
  return page.evaluate(() => {
    window.mvqTaken = {};
    window.addEventListener('keydown', (e) => {
      if (!/^(Control|Alt|Shift)/.test(e.code)) window.mvqTaken[e.code] = e.defaultPrevented;
    });
  });
}

module.exports = { browserName, message, noteKeys, launchBrowser, useBrowser, finish, serveFolder, newPage, openQuiz, look, describe, waitFor, waitForBlink, waitForPrompt, typeKeys,
  selectCells, site };
