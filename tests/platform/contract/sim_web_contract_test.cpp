// The platform contract on the simulated PC and on the web side, whose page
// records every draw and is read back as the browser would show it.
#include <deque>

#include "platform/cp437.h"
#include "platform/sim/sim_pc.h"
#include "platform/web/web_platform.h"
#include "support/platform_contract.h"

namespace platform::contract {
namespace {

struct SimSide {
  static constexpr bool redirects = true;

  static Shown run(const ContractCase& how, const Body& body) {
    sim::SimPc pc;
    if (how.input) pc.redirectInput(*how.input);
    if (how.outputRedirected) pc.redirectOutput();
    pc.typeText(how.typed);
    GatheredSteps steps;
    body(pc, steps);
    pc.flush();
    Shown shown;
    for (int row = 1; row <= pc.displaySize().height; ++row) {
      std::string text = pc.row(row);
      for (char& c : text) {
        if (static_cast<unsigned char>(c) >= 128) c = '?';
      }
      shown.rows.push_back(trimmed(text));
    }
    shown.cursor = pc.cursor();
    shown.cursorVisible = pc.cursorVisible();
    shown.cursorShape = pc.cursorShape();
    shown.bells = pc.bellsSounded();
    shown.notes = std::move(steps.notes);
    shown.output = pc.output();
    return shown;
  }
};

// A page that keeps the picture its draws make and hands out the keys
// typed; a wait for a key that was never typed ends the input, so that a
// faulty case cannot hang.
class PicturePage final : public web::Page {
 public:
  explicit PicturePage(DisplaySize size)
      : rows_(static_cast<std::size_t>(size.height),
              std::u16string(static_cast<std::size_t>(size.width), u' ')) {}

  void draw(const web::Drawing& drawing) override {
    for (const web::RowDrawing& row : drawing.rows) {
      rows_.at(static_cast<std::size_t>(row.row - 1)) = row.glyphs;
    }
    cursor_ = drawing.cursor;
    if (drawing.bell) ++bells_;
  }
  std::optional<Key> takeKey() override {
    if (keys.empty()) return std::nullopt;
    const Key key = keys.front();
    keys.pop_front();
    return key;
  }
  void awaitKey() override {
    if (keys.empty()) keys.push_back(namedKey(KeyName::endOfInput));
  }
  void sleep(int) override {}

  void fill(Shown& shown) const {
    for (const std::u16string& glyphs : rows_) {
      std::string text;
      for (char16_t glyph : glyphs) text += glyph < 128 ? static_cast<char>(glyph) : '?';
      shown.rows.push_back(trimmed(text));
    }
    shown.cursor = cursor_.place;
    shown.cursorVisible = cursor_.visible;
    shown.cursorShape = cursor_.shape;
    shown.bells = bells_;
  }

  std::deque<Key> keys;

 private:
  std::vector<std::u16string> rows_;
  web::CursorView cursor_;
  int bells_ = 0;
};

struct WebSide {
  static constexpr bool redirects = false;

  static Shown run(const ContractCase& how, const Body& body) {
    PicturePage page({80, 25});
    web::WebPlatform web(page);
    for (char c : how.typed) page.keys.push_back(charKey(static_cast<std::uint8_t>(c)));
    GatheredSteps steps;
    body(web, steps);
    web.flush();
    Shown shown;
    page.fill(shown);
    shown.notes = std::move(steps.notes);
    return shown;
  }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Sim, PlatformContract, SimSide);
INSTANTIATE_TYPED_TEST_SUITE_P(Web, PlatformContract, WebSide);

}  // namespace platform::contract
