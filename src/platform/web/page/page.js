// The page of Mirvaket Quiz in a web browser: the grid that shows the text
// memory, the keyboard, the bell, and the start and the end of a run. It is
// the script's first part (emscripten's pre-js); the program calls mvqPage.
// The constants it shares with the program (gridColumns, eventModShift,
// textEvent and the others) come before it, written at build time from
// page_constants.h.

var mvqPage = (function () {
  'use strict';

  const screen = document.getElementById('screen');
  const cursor = document.getElementById('cursor');
  const field = document.getElementById('keys');
  const ended = document.getElementById('ended');
  const endStatus = document.getElementById('end-status');
  const newRun = document.getElementById('new-run');
  const keyLine = document.getElementById('key-line');
  const fullScreen = document.getElementById('full-screen');
  const composing = document.getElementById('composing');
  const spoken = document.getElementById('spoken');
  const consoleBox = document.getElementById('console');

  // --- The size of the grid -------------------------------------------------

  // Each row of the grid is as wide as its cells.
  consoleBox.style.setProperty('--columns', gridColumns);

  // The font's size fits the grid into the window, between a size that a
  // phone still reads (the page scrolls below it) and one that fills a large
  // window. The browser's zoom changes the device pixels per CSS pixel; the
  // window is measured at the zoom the page was opened with, so that zooming
  // in makes the text larger instead of fitting it into the same pixels. The
  // window's size is the document's client area, which the page's content
  // cannot change: a phone's browser widens its window (innerWidth) to a
  // grid wider than the screen, which would make the same screen fit
  // another size on the next load.
  const smallestFont = 12;
  const largestFont = 20;
  const openedZoom = window.devicePixelRatio || 1;
  function fitGrid() {
    const zoom = (window.devicePixelRatio || 1) / openedZoom;
    const size = parseFloat(consoleBox.style.getPropertyValue('--font-size')) || 16;
    const row = screen.firstElementChild === cursor ? null : screen.firstElementChild;
    // The width of a cell per pixel of font size, as the font draws it.
    const cellPerPixel = row ? row.getBoundingClientRect().width / gridColumns / size : 0.6;
    // The title, the line under the grid and the buttons keep their room.
    const view = document.documentElement;
    const byWidth = (view.clientWidth * zoom - 24) / (gridColumns * cellPerPixel);
    const byHeight = (view.clientHeight * zoom - 140) / (gridRows * 1.2);
    const fitted = Math.max(smallestFont, Math.min(largestFont, byWidth, byHeight));
    consoleBox.style.setProperty('--font-size', `${fitted.toFixed(2)}px`);
  }
  window.addEventListener('resize', fitGrid);

  // --- The grid -------------------------------------------------------------

  // The PC's sixteen colours: an attribute's low four bits are the
  // character's colour, the next three the background's.
  const colours = ['#000', '#00a', '#0a0', '#0aa', '#a00', '#a0a', '#a50', '#aaa',
    '#555', '#55f', '#5f5', '#5ff', '#f55', '#f5f', '#ff5', '#fff'];

  // The box-drawing glyphs of code page 437 by their arms (up, right, down,
  // left; 1 a single line, 2 a double one) and the block glyphs by the part
  // of the cell they cover (x, y, width, height of an 8 x 16 cell) and its
  // density. A font draws these shorter than the cell, so that lines and
  // blocks of adjacent cells would not meet; the page draws them itself.
  const boxArms = {
    0x2500: '0101', 0x2502: '1010', 0x250C: '0110', 0x2510: '0011', 0x2514: '1100',
    0x2518: '1001', 0x251C: '1110', 0x2524: '1011', 0x252C: '0111', 0x2534: '1101',
    0x253C: '1111', 0x2550: '0202', 0x2551: '2020', 0x2552: '0210', 0x2553: '0120',
    0x2554: '0220', 0x2555: '0012', 0x2556: '0021', 0x2557: '0022', 0x2558: '1200',
    0x2559: '2100', 0x255A: '2200', 0x255B: '1002', 0x255C: '2001', 0x255D: '2002',
    0x255E: '1210', 0x255F: '2120', 0x2560: '2220', 0x2561: '1012', 0x2562: '2021',
    0x2563: '2022', 0x2564: '0212', 0x2565: '0121', 0x2566: '0222', 0x2567: '1202',
    0x2568: '2101', 0x2569: '2202', 0x256A: '1212', 0x256B: '2121', 0x256C: '2222',
  };
  const blocks = {
    0x2580: [0, 0, 8, 8, 1], 0x2584: [0, 8, 8, 8, 1], 0x2588: [0, 0, 8, 16, 1],
    0x258C: [0, 0, 4, 16, 1], 0x2590: [4, 0, 4, 16, 1],
    0x2591: [0, 0, 8, 16, 0.25], 0x2592: [0, 0, 8, 16, 0.5], 0x2593: [0, 0, 8, 16, 0.75],
  };

  // The rectangles of one box-drawing glyph in the 8 x 16 cell. Each arm
  // runs from the cell's edge towards its centre; where it stops depends on
  // what it meets there, so that corners close and double lines cross as
  // the PC draws them.
  function boxRectangles(arms) {
    const cx = 4, cy = 8, t = 1, d = 1.5;
    const w = arms.split('').map(Number);  // up, right, down, left
    const rects = [];
    for (let dir = 0; dir < 4; dir++) {
      const weight = w[dir];
      if (weight === 0) continue;
      const vertical = dir === 0 || dir === 2;
      // The perpendicular arms: for a vertical arm left (side -1) and
      // right (+1); for a horizontal one up (-1) and down (+1).
      const before = vertical ? w[3] : w[0];
      const after = vertical ? w[1] : w[2];
      const across = Math.max(before, after);
      const lines = [];
      if (weight === 1) {
        let stop = -t / 2;  // through the centre
        if (w[(dir + 2) % 4] === 0 && across === 2) {
          // A single line meeting a double one: at a tee it stops at the
          // near line, at a corner it reaches the far one.
          stop = before > 0 && after > 0 ? d : -(d + t / 2);
        }
        lines.push([0, stop]);
      } else {
        for (const side of [-1, 1]) {
          let stop = -t / 2;
          if (across === 2) {
            const armOnSide = side < 0 ? before : after;
            stop = armOnSide > 0 ? d - t / 2 : -(d + t / 2);
          }
          lines.push([side * d, stop]);
        }
      }
      for (const line of lines) {
        const offset = line[0];
        const stop = line[1];
        if (dir === 0) rects.push([cx + offset - t / 2, 0, t, cy - stop]);
        if (dir === 2) rects.push([cx + offset - t / 2, cy + stop, t, 16 - cy - stop]);
        if (dir === 3) rects.push([0, cy + offset - t / 2, cx - stop, t]);
        if (dir === 1) rects.push([cx + stop, cy + offset - t / 2, 8 - cx - stop, t]);
      }
    }
    return rects;
  }

  function maskOf(rects, density) {
    const path = rects.map((r) => `M${r[0]} ${r[1]}h${r[2]}v${r[3]}h${-r[2]}z`).join('');
    const svg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 16" preserveAspectRatio="none" ` +
      `shape-rendering="crispEdges"><path fill-opacity="${density}" d="${path}"/></svg>`;
    return `url("data:image/svg+xml,${encodeURIComponent(svg)}")`;
  }

  // One rule per drawn glyph: the glyph's shape is a mask over the cell,
  // filled with the character's colour; the character itself stays in the
  // text (for copying and for screen readers) but is not painted. The rules
  // are made when the first such glyph is drawn, not while the page opens.
  const drawnGlyphs = new Set([...Object.keys(boxArms), ...Object.keys(blocks)].map(Number));
  let glyphRulesAdded = false;
  function addGlyphRules() {
    glyphRulesAdded = true;
    const rules = [];
    for (const code of Object.keys(boxArms)) {
      rules.push(`.x${Number(code).toString(16)}{--mask:${maskOf(boxRectangles(boxArms[code]), 1)}}`);
    }
    for (const code of Object.keys(blocks)) {
      const b = blocks[code];
      rules.push(`.x${Number(code).toString(16)}{--mask:${maskOf([b.slice(0, 4)], b[4])}}`);
    }
    const style = document.createElement('style');
    style.textContent = rules.join('\n');
    document.head.appendChild(style);
  }

  // Each row's text as shown, trailing blanks left out: what the
  // announcements compare.
  const rowTexts = [];
  const rows = [];
  function rowElement(row) {
    while (rows.length < row) {
      const element = document.createElement('div');
      screen.insertBefore(element, cursor);
      rows.push(element);
    }
    return rows[row - 1];
  }

  const escapes = { 38: '&amp;', 60: '&lt;', 62: '&gt;' };

  // Whether a row is ASCII in the usual attribute only: its text alone, with
  // no markup to parse.
  function plainRow(glyphs, attributes) {
    for (let i = 0; i < glyphs.length; i++) {
      if (glyphs[i] >= 0x80 || attributes[i] !== 7) return false;
    }
    return true;
  }

  // One row as markup: runs of one attribute; a glyph drawn by the page, or
  // one that is not ASCII (which a fallback font may draw wider), in a box
  // of exactly one cell.
  function rowMarkup(glyphs, attributes) {
    let html = '';
    let attribute = 7;
    for (let i = 0; i < glyphs.length; i++) {
      if (attributes[i] !== attribute) {
        if (attribute !== 7) html += '</span>';
        attribute = attributes[i];
        if (attribute !== 7) {
          html += `<span style="color:${colours[attribute & 15]};background:${colours[(attribute >> 4) & 7]}">`;
        }
      }
      const g = glyphs[i];
      if (g < 0x80) {
        html += escapes[g] || String.fromCharCode(g);
      } else if (drawnGlyphs.has(g)) {
        if (!glyphRulesAdded) addGlyphRules();
        html += `<span class="d x${g.toString(16)}">${String.fromCharCode(g)}</span>`;
      } else {
        html += `<span class="c">${String.fromCharCode(g)}</span>`;
      }
    }
    if (attribute !== 7) html += '</span>';
    return html;
  }

  // A row's new content: a plain row's text replaces the text of its one
  // text node, which the browser lays out again by itself; any other row
  // is markup.
  function fillRow(element, text, glyphs, attributes) {
    const only = element.firstChild;
    if (!plainRow(glyphs, attributes)) element.innerHTML = rowMarkup(glyphs, attributes);
    else if (only && only === element.lastChild && only.nodeType === Node.TEXT_NODE) only.data = text;
    else element.textContent = text;
  }

  // A text without its trailing blanks (spaces and no-break spaces).
  function trimBlanks(text) {
    let end = text.length;
    while (end > 0 && (text.charCodeAt(end - 1) === 0x20 || text.charCodeAt(end - 1) === 0xA0)) end--;
    return text.slice(0, end);
  }

  // The cursor's blink: a timer turns it off and on every 530 ms; a draw
  // shows it, and the timer's next turn after a draw leaves it on, so that
  // it stands still while keys come. An animation of the browser would keep
  // the page's frames on the display's beat, and each key's echo would wait
  // for the next beat; between two turns of the timer the page is idle, and
  // the frame that shows a key's echo comes at once.
  const blinkMs = 530;
  let drawnSinceBlink = false;
  function blink() {
    moveField();
    if (drawnSinceBlink) drawnSinceBlink = false;
    else cursor.classList.toggle('off');
    setTimeout(blink, blinkMs);
  }
  setTimeout(blink, blinkMs);

  // The cursor moves to its cell by a transform, which the browser draws
  // without laying out the page again; the composed word moves there when
  // it shows. The text field follows (an input method shows what it
  // composes where the field is) at the blink timer's next turn, or at once
  // when a composition starts: moving a text field, or asking for a frame to
  // move it after, costs a browser as much as the echo itself (Firefox).
  // What did not change is not set again.
  const placed = { row: 0, column: 0, visible: null, block: null, at: '' };
  let fieldAt = '';
  function moveField() {
    if (fieldAt === placed.at) return;
    fieldAt = placed.at;
    field.style.transform = fieldAt;
  }
  function placeCursor(row, column, visible, block) {
    if (visible !== placed.visible) cursor.hidden = !visible;
    if (block !== placed.block) cursor.className = block ? 'insert' : 'overwrite';
    else if (cursor.classList.contains('off')) cursor.classList.remove('off');
    drawnSinceBlink = true;
    if (row !== placed.row || column !== placed.column) {
      placed.at = `translate(calc(${column - 1} * 1ch), calc(${row - 1} * 1.2em))`;
      cursor.style.transform = placed.at;
      cursor.dataset.row = row;
      cursor.dataset.column = column;
    }
    Object.assign(placed, { row, column, visible, block });
  }

  // --- What a screen reader is told -----------------------------------------

  // Whenever the quiz waits for a key, the text that appeared since it last
  // waited is announced once in the live region: the first screen, each
  // question with its choices, "Redo from start", the reports and the score.
  // The echo of the line being typed is not: a screen reader speaks the keys
  // itself.
  const heard = [];
  let typedRow = -1;  // the row of the line being typed, 0-based; -1 for none

  // How many rows the display scrolled since `before`: the shift under which
  // most rows of some length are found again.
  function scrolledRows(before, now) {
    let best = 0;
    let bestCount = -1;
    for (let shift = 0; shift < now.length; shift++) {
      let count = 0;
      for (let r = 0; r + shift < now.length; r++) {
        if ((now[r] || '').length > 3 && now[r] === before[r + shift]) count++;
      }
      if (count > bestCount) {
        best = shift;
        bestCount = count;
      }
    }
    return best;
  }

  function announceNews() {
    const now = Array.from({ length: rows.length }, (_, r) => rowTexts[r] || '');
    const shift = scrolledRows(heard, now);
    const before = heard.slice(shift);
    typedRow -= shift;
    // The typed line: the cursor's row when the quiz last waited, the rows
    // above it that run on into it, and each next row that the row before
    // it fills to the last column.
    const typedRows = new Set();
    const full = (r) => now[r].length === gridColumns || (before[r] || '').length === gridColumns;
    let first = typedRow;
    while (first > 0 && full(first - 1)) first--;
    for (let r = first; r >= 0 && r < now.length && (r <= typedRow || full(r - 1)); r++) typedRows.add(r);
    const news = [];
    let beyondTheLine = false;
    now.forEach((text, r) => {
      const old = before[r] || '';
      // A row blanked is no news, nor is the key line on the bottom row.
      if (text === old || text === '' || (r === now.length - 1 && /^[\d ]*$/.test(text))) return;
      if (!typedRows.has(r)) {
        beyondTheLine = true;
        news.push(text);
      } else if (text.startsWith(old)) {
        news.push(text.slice(old.length));
      }
    });
    heard.length = 0;
    heard.push(...now);
    typedRow = Number(cursor.dataset.row) - 1;
    if (!beyondTheLine) return;
    const said = document.createElement('p');
    said.textContent = news.filter((line) => line.trim() !== '').join('\n');
    spoken.appendChild(said);
    // The region keeps the last few announcements.
    while (spoken.childElementCount > 20) spoken.firstElementChild.remove();
  }

  // --- The bell -------------------------------------------------------------

  // A draw brings at most one bell (the program sounds the bells of one
  // draw as one). A bell that comes while the tone of the one before still
  // sounds starts no tone of its own: tones laid over each other are one
  // louder tone, not more bells. The page counts the bells it was given and
  // the tones it started.
  const toneMs = 120;
  let audio = null;
  let bellsRung = 0;
  let tonesStarted = 0;
  let toneEnds = -Infinity;
  function ring() {
    bellsRung += 1;
    screen.dataset.bells = bellsRung;
    const now = performance.now();
    if (now < toneEnds) return;
    toneEnds = now + toneMs;
    tonesStarted += 1;
    screen.dataset.tones = tonesStarted;
    try {
      audio = audio || new AudioContext();
      const start = audio.currentTime;
      const tone = audio.createOscillator();
      const volume = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = 800;
      volume.gain.value = 0.05;
      tone.connect(volume);
      volume.connect(audio.destination);
      tone.start(start);
      tone.stop(start + toneMs / 1000);
    } catch (e) {
      // A page without sound still counts its bells.
    }
  }

  // --- The keyboard ---------------------------------------------------------

  const events = [];
  let wake = null;
  function queue(event) {
    events.push(event);
    if (wake) {
      const resolve = wake;
      wake = null;
      resolve();
    }
  }

  // Keys that are no key of the quiz: left to the browser and the system.
  const notKeys = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'Fn', 'Hyper',
    'Super', 'CapsLock', 'NumLock', 'ScrollLock', 'Dead', 'Process', 'Unidentified', 'Compose']);
  let afterDeadKey = false;

  function modifiers(e) {
    return (e.shiftKey ? eventModShift : 0) | (e.ctrlKey ? eventModCtrl : 0) | (e.altKey ? eventModAlt : 0) |
      (e.getModifierState && e.getModifierState('AltGraph') ? eventModAltGraph : 0) |
      (e.metaKey ? eventModMeta : 0);
  }

  // The browser's own keys, which the page leaves to it outside full screen:
  // reload, the address bar, find, zoom, full screen, the developer tools,
  // back and forward. The quiz has other keys for what they do in it (Ins
  // for Ctrl+R, Ctrl+Right for Ctrl+F).
  const browserKeys = new Set(['F5', 'F6', 'F11', 'F12', 'Ctrl+KeyR', 'Ctrl+KeyL', 'Ctrl+KeyF',
    'Ctrl+Equal', 'Ctrl+Shift+Equal', 'Ctrl+Minus', 'Ctrl+Digit0', 'Ctrl+NumpadAdd', 'Ctrl+NumpadSubtract',
    'Ctrl+Numpad0', 'Alt+KeyD', 'Alt+ArrowLeft', 'Alt+ArrowRight', 'Ctrl+Shift+KeyR', 'Shift+F5', 'Ctrl+F5']);
  // Whether a key does nothing in the quiz, by the program's own key table:
  // no key of the PC's keyboard, or one that the line editor passes over
  // without a bell (F1 to F12 alone, Alt+Enter). Outside full screen such a
  // key is the browser's (F1 help, F3 find again, F7 caret browsing, F10 the
  // menu bar).
  // The program is called directly, its texts on its stack: ccall would wait
  // for the run's suspended wait for a key to end first.
  function keyDoesNothing(key, code, mods) {
    const stack = stackSave();
    try {
      const keyAt = stackAlloc(64);
      const codeAt = stackAlloc(64);
      stringToUTF8(key, keyAt, 64);
      stringToUTF8(code, codeAt, 64);
      return Module._mvqKeyDoesNothing(keyAt, codeAt, mods) !== 0;
    } finally {
      stackRestore(stack);
    }
  }
  function chord(e) {
    return (e.ctrlKey ? 'Ctrl+' : '') + (e.altKey ? 'Alt+' : '') + (e.shiftKey ? 'Shift+' : '') + e.code;
  }

  // The page's own controls by the keyboard: Alt (and Alt+Shift, the access
  // keys' modifiers of other browsers) with K and S.
  const pageKeys = { KeyK: keyLine, KeyS: fullScreen };

  // --- Copy and paste -------------------------------------------------------

  // A drag with the mouse selects the grid's text; the keyboard's focus goes
  // back to the text field at once (for characters composed after it), and
  // the selection, which the field's focus takes away in some browsers, is
  // kept and marked as a highlight until it is copied or another click
  // comes.
  let selectedText = '';
  function keepSelection(selection) {
    const range = selection.getRangeAt(0).cloneRange();
    // Each row's trailing blanks are no text, as a terminal copies them.
    selectedText = selection.toString().split('\n').map((line) => line.replace(/[ \u00A0]+$/, '')).join('\n');
    if (window.CSS && CSS.highlights && window.Highlight) CSS.highlights.set('mvq-selection', new Highlight(range));
  }
  function dropSelection() {
    selectedText = '';
    if (window.CSS && CSS.highlights) CSS.highlights.delete('mvq-selection');
  }

  // The copy goes through the browser's copy command, which the page fills
  // with the kept text.
  let copying = false;
  document.addEventListener('copy', (e) => {
    if (!copying || !selectedText) return;
    e.clipboardData.setData('text/plain', selectedText);
    e.preventDefault();
  });
  function copySelection() {
    copying = true;
    try {
      document.execCommand('copy');
    } finally {
      copying = false;
    }
    dropSelection();
  }

  // A pasted text is typed: each character as the key that types it, a line
  // end (CR LF, LF or CR) as Enter. Control characters other than Tab are
  // not typed, so that a pasted text cannot break off the run.
  function typeText(text) {
    for (const c of text.replace(/\r\n?/g, '\n')) {
      if (c === '\n') queue({ key: 'Enter', code: 'Enter', mods: 0 });
      else if (c === '\t') queue({ key: 'Tab', code: 'Tab', mods: 0 });
      else if (c >= ' ') queue({ text: c.codePointAt(0) });
    }
  }
  document.addEventListener('paste', (e) => {
    if (!running) return;
    e.preventDefault();
    typeText(e.clipboardData ? e.clipboardData.getData('text/plain') : '');
  });

  // The keys go to the quiz wherever the focus is, but for the page's
  // buttons and links, and only while a run goes on.
  let running = false;
  document.addEventListener('keydown', (e) => {
    if (!running || e.target instanceof HTMLButtonElement || e.target instanceof HTMLAnchorElement) return;
    if (e.isComposing || e.metaKey) return;
    const pressed = chord(e);
    if (e.altKey && !e.ctrlKey && pageKeys[e.code]) {
      e.preventDefault();
      pageKeys[e.code].click();
      return;
    }
    if (!document.fullscreenElement && browserKeys.has(pressed)) return;
    // Ctrl+C and Ctrl+Insert copy while text is selected (and otherwise
    // break off); Ctrl+Shift+C always copies.
    if (pressed === 'Ctrl+Shift+KeyC' || (selectedText && (pressed === 'Ctrl+KeyC' || pressed === 'Ctrl+Insert'))) {
      e.preventDefault();
      copySelection();
      return;
    }
    // Ctrl+Shift+V and Shift+Insert are the browser's paste into the text
    // field, which the paste handler types; Ctrl+V alone is a character.
    if (pressed === 'Ctrl+Shift+KeyV' || pressed === 'Shift+Insert') {
      focusKeys();
      return;
    }
    if (e.key === 'Dead') afterDeadKey = true;
    if (notKeys.has(e.key)) return;
    // The character of a dead key's sequence comes through the text field.
    if (afterDeadKey && Array.from(e.key).length === 1) {
      afterDeadKey = false;
      return;
    }
    afterDeadKey = false;
    const mods = modifiers(e);
    if (!document.fullscreenElement && keyDoesNothing(e.key, e.code, mods)) return;
    e.preventDefault();
    dropSelection();
    queue({ key: e.key, code: e.code, mods });
  });

  // Characters composed with a dead key or an input method arrive in the
  // text field, as does any text the browser inserts there (a soft
  // keyboard's word, its Enter as a line end); they are typed as a pasted
  // text is. While a word is composed it shows at the cursor.
  function takeText() {
    const text = field.value;
    field.value = '';
    composing.hidden = true;
    typeText(text);
  }
  field.addEventListener('input', (e) => {
    if (!e.isComposing) takeText();
  });
  // A soft keyboard deletes through the text field and sends no key for it
  // (Android's keyboards): a deletion from the empty field is the key the
  // user means, which the program tells from its input type. While a word
  // is composed the field holds it, and a deletion edits the word.
  field.addEventListener('beforeinput', (e) => {
    if (!running || field.value !== '' || !e.inputType.startsWith('delete')) return;
    e.preventDefault();
    queue({ deletion: e.inputType });
  });
  field.addEventListener('compositionstart', moveField);
  field.addEventListener('compositionupdate', (e) => {
    composing.style.transform = placed.at;
    composing.textContent = e.data;
    composing.hidden = !e.data;
  });
  field.addEventListener('compositionend', takeText);

  // The text field has the focus, for the characters it composes.
  function focusKeys() {
    if (document.activeElement !== field) field.focus({ preventScroll: true });
  }
  document.addEventListener('mousedown', (e) => {
    if (e.button === 0) dropSelection();
  });
  document.addEventListener('mouseup', (e) => {
    if (!running || e.button !== 0 || e.target instanceof HTMLButtonElement || e.target instanceof HTMLAnchorElement) return;
    const selection = window.getSelection();
    if (selection && !selection.isCollapsed) keepSelection(selection);
    focusKeys();
  });
  // The browser's menu copies the selection itself: it is given back to the
  // document for it.
  document.addEventListener('contextmenu', () => {
    if (!selectedText || !CSS.highlights) return;
    const range = CSS.highlights.get('mvq-selection');
    if (!range) return;
    const selection = window.getSelection();
    selection.removeAllRanges();
    for (const r of range) selection.addRange(r);
  });
  window.addEventListener('focus', () => {
    if (running) focusKeys();
  });

  // Ctrl+T opens a tab in a browser that does not lock the keyboard; the
  // button gives the same key.
  keyLine.addEventListener('click', () => {
    queue({ key: 't', code: 'KeyT', mods: eventModCtrl });
    focusKeys();
  });

  // In full screen the Keyboard Lock API, where the browser offers it, gives
  // the page the keys that the browser keeps otherwise (Ctrl+N, Ctrl+T,
  // Ctrl+W, Ctrl+Tab, Alt+F4, Esc).
  fullScreen.addEventListener('click', async () => {
    try {
      if (document.fullscreenElement) {
        await document.exitFullscreen();
      } else {
        await document.documentElement.requestFullscreen();
        if (navigator.keyboard && navigator.keyboard.lock) await navigator.keyboard.lock();
      }
    } catch (e) {
      // Full screen refused: the page stays as it is.
    }
    focusKeys();
  });
  document.addEventListener('fullscreenchange', () => {
    const on = Boolean(document.fullscreenElement);
    fullScreen.textContent = on ? 'Leave full screen' : 'Full screen';
    if (!on && navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
  });

  // --- A run ----------------------------------------------------------------

  function showEnd(text) {
    announceNews();
    running = false;
    endStatus.textContent = text;
    ended.hidden = false;
    newRun.focus();
  }

  // On the page's opening the text field takes the focus once the first
  // screen is painted, not before it: giving the focus lays the page out
  // and runs the browser's own work for a text field (form filling, in
  // Firefox), which would otherwise hold the first screen back. Keys typed
  // meanwhile reach the page's keydown handler all the same. A new run
  // takes the focus from its button at once, so that a second Enter cannot
  // press the button again.
  let focusAfterDraw = false;

  function startRun() {
    if (running) return;
    ended.hidden = true;
    events.length = 0;
    running = true;
    if (document.activeElement === newRun) focusKeys();
    else focusAfterDraw = true;
    Module.ccall('mvqRun', 'number', [], [], { async: true }).then(
      (status) => showEnd(`exit status ${status}`),
      (error) => showEnd(`stopped by a fault of the page: ${error}`));
  }
  newRun.addEventListener('click', startRun);
  Module.onRuntimeInitialized = startRun;
  // Opened from disk, a browser may not let the page fetch its .wasm, and
  // the loader's failed fetch is reported nowhere on the page: the page
  // tries the fetch itself, and where it fails says why and where the
  // single file is (which holds the program and needs no fetch).
  if (location.protocol === 'file:' && !Module.wasmBinary) {
    fetch('mirvaket-quiz.wasm').catch(() => {
      document.getElementById('failed').hidden = false;
    });
  }

  let fitted = false;
  return {
    // One flush of the program: the changed rows (from `rows`, a block of
    // 16-bit units: row number, glyphs, attributes), the cursor, the bell.
    draw(rowsAt, rowCount, width, cursorRow, cursorColumn, cursorVisible, cursorBlock, bell) {
      let at = rowsAt >> 1;
      for (let i = 0; i < rowCount; i++) {
        const row = HEAPU16[at];
        const glyphs = HEAPU16.subarray(at + 1, at + 1 + width);
        const attributes = HEAPU16.subarray(at + 1 + width, at + 1 + 2 * width);
        const element = rowElement(row);
        const whole = String.fromCharCode.apply(null, glyphs);
        fillRow(element, whole, glyphs, attributes);
        const text = trimBlanks(whole);
        rowTexts[row - 1] = text;
        // A blank row is nothing to a screen reader.
        if (text !== '') element.removeAttribute('aria-hidden');
        else if (!element.hasAttribute('aria-hidden')) element.setAttribute('aria-hidden', 'true');
        at += 1 + 2 * width;
      }
      if (!fitted) {
        fitted = true;
        fitGrid();
      }
      placeCursor(cursorRow, cursorColumn, cursorVisible !== 0, cursorBlock !== 0);
      if (bell !== 0) ring();
      if (focusAfterDraw) {
        focusAfterDraw = false;
        requestAnimationFrame(() => setTimeout(() => {
          if (running) focusKeys();
        }));
      }
    },

    // The next queued event for the program (see the platform's page).
    takeEvent(keyAt, keySize, codeAt, codeSize) {
      const event = events.shift();
      if (!event) return noEvent;
      if (event.text !== undefined) return textEvent + event.text;
      if (event.deletion !== undefined) {
        stringToUTF8(event.deletion, keyAt, keySize);
        return deletionEvent;
      }
      stringToUTF8(event.key, keyAt, keySize);
      stringToUTF8(event.code, codeAt, codeSize);
      return event.mods;
    },

    keyArrival() {
      if (events.length > 0) return Promise.resolve();
      announceNews();
      return new Promise((resolve) => {
        wake = resolve;
      });
    },
  };
})();
