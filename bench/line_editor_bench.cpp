// The echo cost of long lines in the line editor, on the simulated PC: typing
// a 255-character line key by key, and an insertion at the start of a full
// line, which rewrites all of it.
#include <benchmark/benchmark.h>

#include <string>

#include "console/line_editor.h"
#include "console/screen.h"
#include "platform/sim/sim_pc.h"

namespace {

using platform::charKey;

void typeFullLine(benchmark::State& state) {
  for (auto _ : state) {
    platform::sim::SimPc pc;
    console::Console console(pc);
    console::openConsole(console);
    console::LineEditor editor = console::startLine(console);
    for (int i = 0; i < 255; ++i) {
      console::feed(console, editor, console::translateKey(charKey('a' + i % 26)));
      console::enterTypedBatch(console, editor);
    }
    benchmark::DoNotOptimize(editor.inputLine.data());
  }
  state.SetItemsProcessed(state.iterations() * 255);
}
BENCHMARK(typeFullLine);

void insertAtStartOfLongLine(benchmark::State& state) {
  platform::sim::SimPc pc;
  console::Console console(pc);
  console::openConsole(console);
  console::LineEditor editor = console::startLine(console);
  for (int i = 0; i < 254; ++i) {
    console::feed(console, editor, console::translateKey(charKey('x')));
  }
  console::enterTypedBatch(console, editor);
  console::feed(console, editor,
                console::translateKey(platform::namedKey(platform::KeyName::insert)));
  for (auto _ : state) {
    // Home, one character in insert mode (rewrites 255), Del it again.
    console::feed(console, editor,
                  console::translateKey(platform::namedKey(platform::KeyName::home)));
    console::feed(console, editor,
                  console::translateKey(platform::namedKey(platform::KeyName::insert)));
    console::feed(console, editor, console::translateKey(charKey('y')));
    console::enterTypedBatch(console, editor);
    console::feed(console, editor,
                  console::translateKey(platform::namedKey(platform::KeyName::home)));
    console::feed(console, editor,
                  console::translateKey(platform::namedKey(platform::KeyName::del)));
    pc.clearTrace();
  }
}
BENCHMARK(insertAtStartOfLongLine);

}  // namespace
