// Writes the constants that the page's script shares with the program, read
// from the program's header (page_constants.h), as the script's first part:
// each `inline constexpr TYPE NAME = NUMBER;` line becomes
// `const NAME = NUMBER;`. A constant written in any other form (an
// expression, a line broken in two) stops the build instead of being left
// out of the script.
// Usage: node constants.cjs HEADER OUTPUT
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const [header, output] = process.argv.slice(2);
const form = /^inline constexpr (?:int|unsigned) ([A-Za-z]\w*) = (-?\d+);$/;
const constants = [];
fs.readFileSync(header, 'utf8').split('\n').forEach((line, at) => {
  const code = line.replace(/\/\/.*/, '').trim();
  if (!/\bconstexpr\b/.test(code)) return;
  const found = form.exec(code);
  if (!found) {
    throw new Error(`${header}:${at + 1}: a shared constant is one line ` +
      `"inline constexpr int|unsigned name = number;", not "${code}"`);
  }
  constants.push(`const ${found[1]} = ${found[2]};`);
});
if (constants.length === 0) throw new Error(`${header} holds no shared constant`);
fs.writeFileSync(output, `// Written by constants.cjs from ${path.basename(header)}; edit the header.\n` +
  `${constants.join('\n')}\n`);
