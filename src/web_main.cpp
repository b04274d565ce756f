// Mirvaket Quiz in a web browser: the web platform, drawn by the page, under
// the frame. The page starts a run with mvqRun and learns its exit status
// when the returned promise settles; a new run starts afresh.
#include <emscripten.h>

#include "frame/frame.h"
#include "platform/web/browser_page.h"
#include "platform/web/web_platform.h"

extern "C" EMSCRIPTEN_KEEPALIVE int mvqRun() {
  platform::web::BrowserPage page;
  platform::web::WebPlatform platform(page);
  return frame::startProgram(platform).value_or(0);
}
