// Writes the page as one HTML file that opens from disk (file://), where a
// browser does not let a page fetch its .wasm: the page's script tag becomes
// the program's bytes, handed to the script as Module.wasmBinary, followed
// by the script itself.
//
// The bytes stand in a string literal, one character per byte, which
// gzip packs nearly as tightly as the .wasm itself (base64 would cost a
// third more). Only what a string or the page's parser would change is
// escaped: the backslash, the quote, CR and LF (which the parser turns into
// LF), NUL, and "<", so that the text can never close the script.
// Usage: node single_file.cjs PAGE SCRIPT WASM OUTPUT
'use strict';

const fs = require('node:fs');

const [page, script, wasm, output] = process.argv.slice(2);
const html = fs.readFileSync(page, 'utf8');
const js = fs.readFileSync(script, 'utf8');
const bytes = fs.readFileSync(wasm);

const escapes = { 0: '\\x00', 10: '\\n', 13: '\\r', 34: '\\"', 60: '\\x3c', 92: '\\\\' };
let text = '';
for (const byte of bytes) text += escapes[byte] || String.fromCharCode(byte);

const tag = '<script src="mirvaket-quiz.js"></script>';
if (!html.includes(tag)) throw new Error(`${page} has no ${tag}`);
if (js.includes('</script')) throw new Error(`${script} holds "</script" and cannot stand inside the page`);
const program = `<script>var Module={wasmBinary:Uint8Array.from("${text}",(c)=>c.charCodeAt(0))};</script>\n` +
  `<script>\n${js}</script>`;
fs.writeFileSync(output, html.replace(tag, () => program));
