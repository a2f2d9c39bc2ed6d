// The renderer for a pipe or a file: readable text with nothing lost. Every
// character drawn is written as its UTF-8 glyph in the order it was drawn;
// a line feed or a wrap starts a new line. Cursor moves, colours and erases
// leave no trace, since a stream of text cannot show them.
#include "platform/host/console_output.h"
#include "platform/host/host_screen.h"
#include "platform/host/screen_renderer.h"

namespace platform {
namespace host {
namespace {

class PlainRenderer : public ScreenRenderer {
 public:
  void CharDrawn(int, int, uint8_t ch, uint8_t) override {
    ConsoleOut(std::string(Cp437ToUtf8(ch)));
    lineOpen_ = true;
  }
  void LineFed() override { NewLine(); }
  void Wrapped() override { NewLine(); }
  void Flush() override { ConsoleFlush(); }
  void End() override {
    if (lineOpen_) NewLine();
    ConsoleFlush();
  }

 private:
  void NewLine() {
    ConsoleOut("\n", 1);
    lineOpen_ = false;
  }
  bool lineOpen_ = false;  // characters written since the last newline
};

}  // namespace

std::unique_ptr<ScreenRenderer> MakePlainRenderer() { return std::make_unique<PlainRenderer>(); }

}  // namespace host
}  // namespace platform
