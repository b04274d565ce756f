// Mirvaket Quiz in a web browser: the web platform, drawn by the page, under
// the frame. The page starts a run with mvqRun and learns its exit status
// when the returned promise settles; a new run starts afresh.
#include <emscripten.h>

#include <optional>

#include "console/line_editor.h"
#include "frame/frame.h"
#include "platform/web/browser_page.h"
#include "platform/web/key_map.h"
#include "platform/web/web_platform.h"

extern "C" EMSCRIPTEN_KEEPALIVE int mvqRun() {
  platform::web::BrowserPage page;
  platform::web::WebPlatform platform(page);
  return frame::startProgram(platform).value_or(0);
}

// Whether a keydown (its key, its code and the page's modifier flags) does
// nothing in the quiz: it is no key of the PC's keyboard, or the line editor
// passes it over without a sound. The page leaves such keys to the browser
// outside full screen. It runs while a run waits for a key, and waits for
// nothing itself.
extern "C" EMSCRIPTEN_KEEPALIVE int mvqKeyDoesNothing(const char* key, const char* code,
                                                      unsigned modifiers) {
  const std::optional<platform::Key> found =
      platform::web::keyFromKeyboardEvent(key, code, modifiers);
  if (!found) return 1;
  const console::KeyAction::Kind kind = console::translateKey(*found).kind;
  return kind == console::KeyAction::Kind::noUseSilent || kind == console::KeyAction::Kind::dropped
             ? 1
             : 0;
}
