// The caller's character set between the port and its line. Out: code page
// 437 becomes UTF-8 but for control bytes and what lies inside an ANSI
// sequence. In: UTF-8 becomes code page 437, one byte per character, so a
// line of input counts characters; what cannot be a character is one "?",
// never a control byte.
#include "platform/host/devices/charset_line.h"

#include <cstring>
#include <deque>

#include "platform/host/host_screen.h"

namespace platform {
namespace host {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kQuestionMark = '?';
// A code page 437 character is at most three bytes of UTF-8.
constexpr size_t kLongestCharacter = 3;

// Bytes in the control range that a terminal acts on and that therefore go
// out as they are: NUL, BEL, BS, TAB, LF, FF, CR, XON, XOFF and ESC (DEL,
// 7Fh, too). The rest of the range are the code page's symbols.
bool IsControlByte(uint8_t ch) {
  static const uint8_t kControls[] = {0x00, 0x07, 0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x11, 0x13, 0x1B, 0x7F};
  for (uint8_t control : kControls)
    if (ch == control) return true;
  return false;
}

// Where the port's output stands in an ANSI sequence.
enum class Sequence : uint8_t { None, AfterEsc, Csi };

class CharsetLine final : public LineBackEnd {
 public:
  explicit CharsetLine(std::unique_ptr<LineBackEnd> line) : line_(std::move(line)) {}

  bool SetCharset(LineCharset charset) override {
    charset_ = charset;
    return true;
  }
  LineCharset Charset() override { return charset_; }

  bool PeekIncoming(IncomingByte* byte) override {
    if (charset_ != LineCharset::Utf8) return line_->PeekIncoming(byte);
    Decode();
    if (decoded_.empty()) return false;
    *byte = decoded_.front();
    return true;
  }
  void DropIncoming() override {
    if (charset_ != LineCharset::Utf8) {
      line_->DropIncoming();
      return;
    }
    if (!decoded_.empty()) decoded_.pop_front();
  }

  void Outgoing(uint8_t byte) override {
    if (charset_ != LineCharset::Utf8 || InSequence(byte) || (byte < 0x20 && IsControlByte(byte)) ||
        (byte >= 0x20 && byte < 0x80)) {
      line_->Outgoing(byte);
      return;
    }
    const char* glyph = Cp437ToUtf8(byte);
    size_t length = std::strlen(glyph);
    if (line_->OutgoingRoom() < length) return;  // lost whole, as any byte past the line's limit
    for (size_t i = 0; i < length; ++i) line_->Outgoing(static_cast<uint8_t>(glyph[i]));
  }
  size_t OutgoingRoom() override {
    size_t room = line_->OutgoingRoom();
    return charset_ == LineCharset::Utf8 && room != SIZE_MAX ? room / kLongestCharacter : room;
  }
  // Code page 437 goes through as it is, the block whole; UTF-8 byte by byte.
  size_t OutgoingBlock(const uint8_t* bytes, size_t count) override {
    if (charset_ != LineCharset::Utf8) return line_->OutgoingBlock(bytes, count);
    return LineBackEnd::OutgoingBlock(bytes, count);
  }
  void OutgoingProtocol(const uint8_t* bytes, size_t count) override {
    line_->OutgoingProtocol(bytes, count);
  }
  uint8_t ModemInputs() override { return line_->ModemInputs(); }
  void SetModemOutputs(bool dtr, bool rts) override { line_->SetModemOutputs(dtr, rts); }
  void SetLineFormat(const LineFormat& format) override { line_->SetLineFormat(format); }
  void SetBreak(bool on) override { line_->SetBreak(on); }
  bool KeepsRate() override { return line_->KeepsRate(); }
  void EndCall() override { line_->EndCall(); }
  int PollDescriptor(short* events) override { return line_->PollDescriptor(events); }
  void Polled(short revents, uint64_t now) override { line_->Polled(revents, now); }
  void SendQueued() override { line_->SendQueued(); }
  void Service(uint64_t now) override {
    line_->Service(now);
    // What a caller who has gone left half-sent goes with the carrier.
    if (!(line_->ModemInputs() & kLineDcd)) {
      decoded_.clear();
      pending_ = 0;
      broken_ = false;
    }
  }
  void AwaitCaller(int milliseconds) override { line_->AwaitCaller(milliseconds); }

 private:
  // Follows the port's output through ANSI sequences (ESC and the byte
  // after it, or ESC [ to its final byte), which pass as they are.
  bool InSequence(uint8_t byte) {
    switch (sequence_) {
      case Sequence::None:
        if (byte != kEsc) return false;
        sequence_ = Sequence::AfterEsc;
        return true;
      case Sequence::AfterEsc:
        sequence_ = byte == '[' ? Sequence::Csi : Sequence::None;
        return byte >= 0x20 && byte < 0x80;
      case Sequence::Csi:
        if (byte < 0x20 || byte >= 0x80) {
          sequence_ = Sequence::None;
          return byte == kEsc ? InSequence(byte) : false;
        }
        if (byte >= 0x40) sequence_ = Sequence::None;
        return true;
    }
    return false;
  }

  void Deliver(uint8_t value, const IncomingByte& from) {
    decoded_.push_back(IncomingByte{value, false, from.readyAt, from.errors});
  }

  // A sequence that went wrong: one "?" for it, and its continuation bytes
  // still to come go with it.
  void Broken(const IncomingByte& at) {
    if (!broken_) Deliver(kQuestionMark, at);
    broken_ = true;
    pending_ = 0;
  }

  // Takes bytes from the line until one character is decoded (or none waits).
  void Decode() {
    IncomingByte byte;
    while (decoded_.empty() && line_->PeekIncoming(&byte)) {
      line_->DropIncoming();
      uint8_t ch = byte.value;
      if (byte.isBreak) {
        decoded_.push_back(byte);
        continue;
      }
      if (ch >= 0x80 && ch < 0xC0) {  // a continuation byte
        if (pending_ == 0) {
          Broken(byte);
          continue;
        }
        codePoint_ = (codePoint_ << 6) | (ch & 0x3F);
        if (--pending_ == 0) Finish(byte);
        continue;
      }
      // Anything else begins a character: one still waiting was cut.
      if (pending_ != 0) Broken(byte);
      broken_ = false;
      if (ch < 0x80) {
        Deliver(ch, byte);
      } else if (ch >= 0xC2 && ch <= 0xF4) {
        pending_ = ch >= 0xF0 ? 3 : ch >= 0xE0 ? 2 : 1;
        codePoint_ = ch & (0x3F >> pending_);
        smallest_ = pending_ == 3 ? 0x10000 : pending_ == 2 ? 0x800 : 0x80;
      } else {
        Broken(byte);  // C0h, C1h (always overlong) and F5h-FFh begin no character
      }
    }
  }

  void Finish(const IncomingByte& last) {
    bool valid =
        codePoint_ >= smallest_ && codePoint_ <= 0x10FFFF && !(codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF);
    if (!valid) {
      Broken(last);
      return;
    }
    uint8_t ch = Cp437HighByteOf(codePoint_);
    Deliver(ch != 0 ? ch : kQuestionMark, last);
  }

  std::unique_ptr<LineBackEnd> line_;
  LineCharset charset_ = LineCharset::Cp437;
  Sequence sequence_ = Sequence::None;
  std::deque<IncomingByte> decoded_;
  uint8_t pending_ = 0;  // continuation bytes the character still needs
  uint32_t codePoint_ = 0;
  uint32_t smallest_ = 0;  // the least code point that needs this many bytes
  bool broken_ = false;    // a broken sequence's "?" has gone; its stray bytes follow
};

}  // namespace

std::unique_ptr<LineBackEnd> TranslateCharset(std::unique_ptr<LineBackEnd> line) {
  if (!line) return nullptr;
  return std::make_unique<CharsetLine>(std::move(line));
}

}  // namespace host
}  // namespace platform
