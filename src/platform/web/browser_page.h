// The page of the browser build: draws through the page's script (page.js)
// and takes the keys that its keyboard handlers queued. The waits suspend
// the program (Asyncify) until the page's promise settles, so the program's
// logic stays straight-line code while the browser goes on handling events.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/web/page.h"

namespace platform::web {

class BrowserPage final : public Page {
 public:
  void draw(const Drawing& drawing) override;
  std::optional<Key> takeKey() override;
  void awaitKey() override;
  void sleep(int milliseconds) override;

 private:
  std::vector<std::uint16_t> buffer_;
};

}  // namespace platform::web
