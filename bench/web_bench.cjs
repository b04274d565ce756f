// The figures of the browser build, in headless Chromium and Firefox ESR:
//   - the page's size gzipped (target: at most 64 KB each): the site (its
//     index.html, .js and .wasm) and the single file (the .html itself);
//   - the time from the page's load (the navigation's start) to the first
//     screen, the prompt's cursor shown (target: under 150 ms), from a
//     static server and from disk;
//   - the time from a key event to its drawn echo (the grid's text changed
//     and laid out), median and 99th percentile over a few hundred keys,
//     beside a page without the program whose own keydown handler writes
//     the key into a row, in the same browser: the browser's share;
//   - the time from a key event to the frame that shows its echo: the end of
//     the rendering (style, layout, paint) of the next animation frame after
//     the echo, beside the same bare page. A page that keeps an animation
//     running has its frames on the display's beat, and a key waits for the
//     next beat (8 ms on average at 60 Hz); an idle page's frame comes at
//     once.
// Chromium's clock for a page that is not cross-origin isolated has a
// resolution of 0.1 ms; Firefox's is rounded to 1 ms unless told otherwise,
// so its profile here turns the rounding off.
// Usage: NODE_PATH=build/web/npm/node_modules node bench/web_bench.cjs build/web [chromium|firefox…]
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const build = path.resolve(process.argv[2] || 'build/web');
process.env.MVQ_SITE = path.join(build, 'site');
process.env.MVQ_SINGLE_PAGE = path.join(build, 'mirvaket-quiz.html');
const h = require('../harness/web/page.cjs');

const loads = 30;
const bareFile = path.join(process.env.MVQ_SITE, 'bare-screen.html');
const keys = 300;

function gzipped(file) {
  return zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

function figures(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  return { median: percentile(sorted, 0.5), p99: percentile(sorted, 0.99), max: sorted[sorted.length - 1] };
}

const ms = (x) => `${x.toFixed(x < 10 ? 2 : 1)} ms`;

// Notes in the page, before its own script runs: when the prompt's cursor
// first shows, and, for each key, when its event was made, when the grid
// next changed, with the layout brought up to date, and when the rendering
// of the next frame after it ended (a message posted from that frame's
// animation frame callback is handled after the frame's style, layout and
// paint).
function installProbes() {
  // nextKey(): a promise of the next key's echo and frame, which asks for
  // no frames of its own while it waits (polling by animation frames would
  // keep the page's frames on the display's beat).
  let waiting = null;
  const taken = () => [window.mvqProbe.echoes.shift(), window.mvqProbe.frames.shift()];
  window.mvqProbe = { firstScreen: null, keyAt: null, echoes: [], frames: [],
    nextKey: () => new Promise((resolve) => {
      if (window.mvqProbe.frames.length > 0) resolve(taken());
      else waiting = resolve;
    }) };
  const afterFrame = new MessageChannel();
  let frameKeyAt = null;
  afterFrame.port1.onmessage = () => {
    window.mvqProbe.frames.push(performance.now() - frameKeyAt);
    if (waiting) {
      const resolve = waiting;
      waiting = null;
      resolve(taken());
    }
  };
  window.addEventListener('keydown', (e) => {
    window.mvqProbe.keyAt = e.timeStamp;
  }, true);
  // The layout is brought up to date only for what is timed: a probe that
  // laid the page out at every change while it loads would add work of its
  // own to the load.
  const observer = new MutationObserver(() => {
    const screen = document.getElementById('screen');
    const cursor = document.getElementById('cursor');
    const probe = window.mvqProbe;
    const shown = probe.firstScreen === null && cursor && !cursor.hidden;
    if (!screen || !(shown || probe.keyAt !== null)) return;
    screen.getBoundingClientRect();
    const now = performance.now();
    if (shown) probe.firstScreen = now;
    if (probe.keyAt !== null) {
      probe.echoes.push(now - probe.keyAt);
      frameKeyAt = probe.keyAt;
      probe.keyAt = null;
      requestAnimationFrame(() => afterFrame.port2.postMessage(null));
    }
  });
  observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
}

// The anchor of the first screen: a page without the program that shows a
// row of text and its cursor, served beside the site and written to disk.
const bareScreen = `<!doctype html><meta charset="utf-8"><div id="screen"><div>Mirvaket Quiz</div>
<div id="cursor" hidden></div></div><script>document.getElementById('cursor').hidden = false;</script>`;

async function firstScreens(browser, server, variant, bare = false) {
  const samples = [];
  for (let i = 0; i < loads; i++) {
    const page = await browser.newPage();
    await page.setCacheEnabled(false);
    await page.evaluateOnNewDocument(installProbes);
    let url = variant === 'file' ? `file://${process.env.MVQ_SINGLE_PAGE}` : `${server.url}index.html`;
    if (bare) url = variant === 'file' ? `file://${bareFile}` : `${server.url}${path.basename(bareFile)}`;
    await page.goto(url);
    await page.waitForFunction(() => window.mvqProbe.firstScreen !== null, { timeout: 10000 });
    samples.push(await page.evaluate(() => window.mvqProbe.firstScreen));
    await page.close();
  }
  return figures(samples);
}

// The anchor: a row and a cursor like the quiz's, and a keydown handler that
// writes the key into the row.
const bareEcho = `<!doctype html><meta charset="utf-8"><div id="screen"><div></div>
<div id="cursor"></div></div><textarea id="keys"></textarea><script>
const row = document.querySelector('#screen > div');
const keys = document.getElementById('keys');
keys.focus();
keys.addEventListener('keydown', (e) => {
  e.preventDefault();
  row.textContent = e.key === 'Escape' ? '' : row.textContent + e.key;
});
</script>`;

// Keys typed one at a time, each waited for, with a pause before each: a
// line of 100 characters, then Esc empties it (Esc's own echo is not
// counted) and the next line begins.
async function echoes(browser, server, bare = false) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(installProbes);
  if (bare) {
    await page.goto(`data:text/html,${encodeURIComponent(bareEcho)}`);
  } else {
    await page.goto(`${server.url}index.html`);
    await h.waitForPrompt(page, 6);
  }
  const samples = [];
  const frames = [];
  while (samples.length < keys) {
    for (let i = 0; i < 100 && samples.length < keys; i++) {
      // A pause as between a typist's keys, of a random length, so that the
      // key comes at any point of the display's beat and after the page has
      // gone idle, not just after the frame that the last echo asked for.
      await new Promise((resolve) => setTimeout(resolve, 30 + Math.random() * 50));
      await page.keyboard.press('x');
      const [echo, frame] = await page.evaluate(() => window.mvqProbe.nextKey());
      samples.push(echo);
      frames.push(frame);
    }
    await page.keyboard.press('Escape');
    if (!bare) await h.waitForPrompt(page, 6);
    await page.evaluate(() => window.mvqProbe.nextKey());
    await page.evaluate(() => {
      window.mvqProbe.echoes.length = 0;
      window.mvqProbe.frames.length = 0;
    });
  }
  await page.close();
  return { echo: figures(samples), frame: figures(frames) };
}

(async () => {
  const site = process.env.MVQ_SITE;
  const sizes = ['index.html', 'mirvaket-quiz.js', 'mirvaket-quiz.wasm'].map((f) => gzipped(path.join(site, f)));
  const single = gzipped(process.env.MVQ_SINGLE_PAGE);
  const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
  console.log(`page size, gzipped (target at most 64 KB each): the site ${kb(sizes[0] + sizes[1] + sizes[2])} ` +
    `(index.html ${kb(sizes[0])} + js ${kb(sizes[1])} + wasm ${kb(sizes[2])}); the single file ${kb(single)} ` +
    `(${single} B)`);

  fs.writeFileSync(bareFile, bareScreen);
  process.on('exit', () => fs.rmSync(bareFile, { force: true }));
  const browsers = process.argv.length > 3 ? process.argv.slice(3) : ['chromium', 'firefox'];
  for (const name of browsers) {
    const browser = await h.launchBrowser(name, { 'privacy.reduceTimerPrecision': false });
    const server = await h.serveFolder(site);
    try {
      for (const variant of ['served', 'file']) {
        const f = await firstScreens(browser, server, variant);
        const a = await firstScreens(browser, server, variant, true);
        console.log(`${name}: load to first screen, ${variant === 'file' ? 'single file from disk' : 'static server'}: ` +
          `median ${ms(f.median)}, max ${ms(f.max)} over ${loads} loads (target under 150 ms); a bare page's ` +
          `row of text: median ${ms(a.median)}, max ${ms(a.max)}; ratio ${(f.median / a.median).toFixed(2)}`);
      }
      const page = await echoes(browser, server);
      const bare = await echoes(browser, server, true);
      let [e, a] = [page.frame, bare.frame];
      console.log(`${name}: key event to the frame that shows its echo: median ${ms(e.median)}, ` +
        `p99 ${ms(e.p99)}, max ${ms(e.max)} over ${keys} keys; the bare page: median ${ms(a.median)}, ` +
        `p99 ${ms(a.p99)}, max ${ms(a.max)}; difference ${ms(e.median - a.median)} median (target within 2 ms)`);
      [e, a] = [page.echo, bare.echo];
      console.log(`${name}: key event to drawn echo: median ${ms(e.median)}, p99 ${ms(e.p99)}, max ${ms(e.max)} ` +
        `over ${keys} keys; a bare page's own keydown handler writing the key: ` +
        `median ${ms(a.median)}, p99 ${ms(a.p99)}, max ${ms(a.max)}; ratio ${(e.median / a.median).toFixed(2)} ` +
        `median (target at most 2), ${(e.p99 / a.p99).toFixed(2)} p99`);
    } finally {
      await browser.close();
      server.close();
    }
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
