// What the key decoder costs a typed character in each kind of locale: the
// same text (é, ±, ─ and ASCII letters) decoded from its bytes in UTF-8,
// which the decoder reads itself, in ISO-8859-1 and KOI8-R, decided a byte
// at a time by a table, and in EUC-JP, Shift-JIS and GB18030, whose
// characters the locale's converter reads whole. The UTF-8 figure is the
// anchor; a key's echo on a pseudo-terminal (terminal_bench) is the scale.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <optional>
#include <string>

#include "platform/posix/key_decoder.h"

namespace {

using platform::posix::DecoderOptions;
using platform::posix::KeyDecoder;
using platform::posix::LocaleCharacters;

// Sixteen characters, half of them above ASCII where the set has them.
const std::string text = "éa±b─céd±e─fég±h";
constexpr int characters = 16;

// `text` in the set `codeset` (translit where it lacks a character).
std::string inSet(const char* codeset) {
  const std::string to = std::string(codeset) + "//TRANSLIT";
  iconv_t converter = iconv_open(to.c_str(), "UTF-8");
  std::string in = text;
  std::string out(in.size() * 4, '\0');
  char* inPtr = in.data();
  char* outPtr = out.data();
  std::size_t inLeft = in.size();
  std::size_t outLeft = out.size();
  iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(converter);
  out.resize(out.size() - outLeft);
  return out;
}

void decodeIn(benchmark::State& state, const char* codeset) {
  const DecoderOptions options = DecoderOptions::typedIn(LocaleCharacters(codeset));
  const std::string bytes = inSet(codeset);
  KeyDecoder decoder(options);
  int keys = 0;
  for (auto _ : state) {
    decoder.feed(bytes);
    while (std::optional<platform::Key> key = decoder.takeKey()) {
      benchmark::DoNotOptimize(*key);
      ++keys;
    }
  }
  state.counters["keys"] = benchmark::Counter(keys / static_cast<double>(state.iterations()));
  state.SetItemsProcessed(state.iterations() * characters);
}

BENCHMARK_CAPTURE(decodeIn, utf8, "UTF-8");
BENCHMARK_CAPTURE(decodeIn, iso8859_1, "ISO-8859-1");
BENCHMARK_CAPTURE(decodeIn, koi8_r, "KOI8-R");
BENCHMARK_CAPTURE(decodeIn, euc_jp, "EUC-JP");
BENCHMARK_CAPTURE(decodeIn, shift_jis, "SHIFT_JIS");
BENCHMARK_CAPTURE(decodeIn, gb18030, "GB18030");

}  // namespace
