// Writes the page as one HTML file that opens from disk (file://), where a
// browser does not let a page fetch its .wasm: the page's script tag becomes
// the program's bytes, handed to the script as Module.wasmBinary, followed
// by the script itself.
//
// The bytes stand in a script element of a type that no browser runs, one
// character a byte, which gzip packs nearly as tightly as the .wasm itself
// (base64 would cost a third more) and which the page reads without parsing
// it as a script. The three bytes that the page's parser would change or
// take as markup, NUL, CR and "<", stand as the characters U+0100 to U+0102.
// Usage: node single_file.cjs PAGE SCRIPT WASM OUTPUT
'use strict';

const fs = require('node:fs');

const [page, script, wasm, output] = process.argv.slice(2);
const html = fs.readFileSync(page, 'utf8');
const js = fs.readFileSync(script, 'utf8');
const bytes = fs.readFileSync(wasm);

const replaced = [0, 13, 60];
let text = '';
for (const byte of bytes) {
  const at = replaced.indexOf(byte);
  text += String.fromCharCode(at < 0 ? byte : 0x100 + at);
}

const tag = '<script src="mirvaket-quiz.js"></script>';
if (!html.includes(tag)) throw new Error(`${page} has no ${tag}`);
if (js.includes('</script')) throw new Error(`${script} holds "</script" and cannot stand inside the page`);
// The reader starts compiling the program as soon as its bytes are read,
// while the browser still parses and runs the page's script, and hands the
// compiled module to the loader (Module.instantiateWasm).
const reader = 'var Module=(()=>{const t=document.getElementById("mvq-wasm").textContent,b=new Uint8Array(t.length);' +
  `for(let i=0;i<t.length;i++){const c=t.charCodeAt(i);b[i]=c<256?c:[${replaced}][c-256]}` +
  'const m=WebAssembly.compile(b);return{wasmBinary:b,instantiateWasm(imports,done){' +
  'm.then((x)=>WebAssembly.instantiate(x,imports)).then((i)=>done(i),(e)=>abort(e));return{}}}})();';
const program = `<script type="application/octet-stream" id="mvq-wasm">${text}</script>\n` +
  `<script>${reader}</script>\n<script>\n${js}</script>`;
// A page opened from disk asks no server for an icon, so the empty icon
// that spares the served page's server that request is left out: a browser
// still opens it (Firefox, on the page's critical path).
const icon = '<link rel="icon" href="data:,">\n';
if (!html.includes(icon)) throw new Error(`${page} has no ${icon.trim()}`);
fs.writeFileSync(output, html.replace(icon, '').replace(tag, () => program));
