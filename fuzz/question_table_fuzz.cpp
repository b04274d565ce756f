// The reader of a stored question table on arbitrary table bytes: every read
// ends in an item or in run-time error 2 or 4, never in a crash or a read
// outside the table (AddressSanitizer watches the table's own allocation).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/unwind.h"
#include "console/console.h"
#include "platform/sim/sim_pc.h"
#include "quiz/question_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly `size` bytes, so that a read past its end is caught.
  std::vector<std::uint8_t> table(data, data + size);
  platform::sim::SimPc pc;
  console::Console console(pc);
  quiz::QuestionReader reader{table, size >= 2 ? std::size_t{2} : size};
  for (int read = 0; read < 64; ++read) {
    const std::size_t before = reader.position;
    try {
      std::string item = quiz::readStoredItem(reader, console);
      if (item.size() > table.size()) std::abort();
    } catch (const base::RuntimeError& error) {
      if (error.code != 2 && error.code != 4) std::abort();
      if (error.code == 4 && reader.position != before) std::abort();
      break;
    }
    if (reader.position < before || reader.position > table.size()) std::abort();
  }
  return 0;
}
