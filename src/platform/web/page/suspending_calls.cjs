// Lists the functions of the page's program that can be on the stack when
// it waits for the page (an EM_ASYNC_JS import: a key, a pause), one name a
// line, for the link's Asyncify only-list: just these functions are
// instrumented to unwind and rewind. Instrumenting every function that might
// (Asyncify's own assumption, since every call that may throw goes through
// an invoke_* import and every virtual call is indirect) doubled the size of
// the program and slowed every call in it.
//
// It reads the text (wasm-dis) of the same program linked with its names,
// once without optimisation, whose calls it follows upwards from the waiting
// imports:
// - a direct call;
// - a call through invoke_* (a call that may throw): to the table's function
//   when its index is a constant, else to every function of the table with
//   the call's signature;
// - call_indirect (a virtual call): to every function of the table of its
//   type.
// and once optimised as the page's program is, before its instrumentation:
// of the functions found, the list names those that the optimiser kept (the
// others are inlined into callers, which are on the list too), so that the
// link warns of no name it cannot find.
// Usage: node suspending_calls.cjs UNOPTIMISED.wat OPTIMISED.wat LIST
'use strict';

const fs = require('node:fs');

const [watFile, optimisedFile, listFile] = process.argv.slice(2);
const lines = fs.readFileSync(watFile, 'utf8').split('\n');

// A name as the module's name section holds it ("\28" is "(").
const unescape = (name) => name.replace(/\\([0-9a-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));

// A signature from the "(param …) (result …)" text of a header or a type.
function signature(text) {
  const params = [];
  const results = [];
  for (const [, kind, types] of text.matchAll(/\((param|result)((?: (?:\$\S+ )?[a-z0-9]+)+)\)/g)) {
    const list = types.trim().split(/\s+/).filter((t) => !t.startsWith('$'));
    (kind === 'param' ? params : results).push(...list);
  }
  return `${params.join(',')}->${results.join(',')}`;
}

const types = new Map();         // type name -> signature
const signatures = new Map();    // function name -> signature
const table = new Map();         // table index -> function name
const calls = new Map();         // function name -> callees ("sig:S": any function of the table of signature S)
const waiting = [];              // the imports that wait for the page
let current = null;

for (let i = 0; i < lines.length; i++) {
  const line = lines[i];
  let m;
  if ((m = /^ \(type (\$\S+) \(func(.*)\)\)$/.exec(line))) {
    types.set(m[1], signature(m[2]));
  } else if ((m = /^ \(import "[^"]*" "([^"]+)" \(func \$(\S+)(.*)\)\)$/.exec(line))) {
    signatures.set(m[2], signature(m[3]));
    if (m[1].startsWith('__asyncjs__')) waiting.push(m[2]);
  } else if ((m = /^ \(elem \(i32\.const (\d+)\)((?: \$\S+)+)\)$/.exec(line))) {
    m[2].trim().split(' ').forEach((name, k) => table.set(Number(m[1]) + k, name.slice(1)));
  } else if ((m = /^ \(func \$(\S+)(.*)$/.exec(line))) {
    current = m[1];
    signatures.set(current, signature(m[2]));
    calls.set(current, new Set());
  } else if (current !== null && line.includes('(call ')) {
    for (const c of line.matchAll(/\(call \$([^\s)]+)/g)) {
      const callee = c[1];
      if (!callee.startsWith('invoke_')) {
        calls.get(current).add(callee);
        continue;
      }
      // The first operand of an invoke is the table index of its callee.
      const rest = line.slice(c.index + c[0].length);
      const index = /^\s*\(i32\.const (\d+)\)/.exec(rest.trim() === '' ? lines[i + 1] : rest);
      // The invoke's own signature with the table index left out.
      const [params, result] = signatures.get(callee).split('->');
      const target = index ? table.get(Number(index[1])) : `sig:${params.split(',').slice(1).join(',')}->${result}`;
      if (target === undefined) throw new Error(`${watFile}:${i + 1}: an invoke of table index ${index[1]}, not in the table`);
      calls.get(current).add(target);
    }
  } else if (current !== null && (m = /\(call_indirect (?:\$\S+ )?\(type (\$\S+)\)/.exec(line))) {
    if (!types.has(m[1])) throw new Error(`${watFile}:${i + 1}: a call_indirect of a type not declared, ${m[1]}`);
    calls.get(current).add(`sig:${types.get(m[1])}`);
  }
}

if (waiting.length === 0) throw new Error(`${watFile} imports no function that waits for the page (__asyncjs__…)`);

// From the waits upwards: every caller of a function that can suspend can
// suspend, and so can every call through the signature of a function of the
// table that can.
const callers = new Map();
const addCaller = (callee, caller) => {
  if (!callers.has(callee)) callers.set(callee, new Set());
  callers.get(callee).add(caller);
};
for (const [caller, callees] of calls) for (const callee of callees) addCaller(callee, caller);
const inTable = new Set(table.values());

const suspending = new Set();
const queue = [...waiting];
while (queue.length > 0) {
  const name = queue.pop();
  if (suspending.has(name)) continue;
  suspending.add(name);
  for (const caller of callers.get(name) || []) queue.push(caller);
  if (inTable.has(name)) queue.push(`sig:${signatures.get(name)}`);
}

const kept = new Set(Array.from(fs.readFileSync(optimisedFile, 'utf8').matchAll(/^ \(func \$(\S+)/gm), (m) => m[1]));
const names = [...suspending].filter((n) => calls.has(n) && kept.has(n)).map(unescape).sort();
if (!names.includes('mvqRun')) throw new Error(`mvqRun does not reach a wait in ${watFile}: the list would be wrong`);
fs.writeFileSync(listFile, `${names.join('\n')}\n`);
