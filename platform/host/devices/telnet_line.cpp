// The telnet protocol between the emulated port and a socket line.
//
// A small state machine of our own rather than Debian's libtelnet: the line
// needs three options and the rule that an answer goes out only when it
// changes an option's state or refuses a request (RFC 1143's states without
// the queue bit), every byte that reaches the port keeps the moment its read
// stamped it, and the programs are linked statically, so a second library
// and its event callbacks would cost more than the dozen states below.
#include "platform/host/devices/telnet_line.h"

#include <cstring>
#include <deque>

namespace platform {
namespace host {
namespace {

// Telnet commands (RFC 854).
constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSubnegotiation = 250;
constexpr uint8_t kBreak = 243;
constexpr uint8_t kSubnegotiationEnd = 240;

// Options (RFC 856, 857, 858).
constexpr uint8_t kBinary = 0;
constexpr uint8_t kEcho = 1;
constexpr uint8_t kSuppressGoAhead = 3;

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kNul = 0;

// Input taken from the socket line and not yet by the port: bounded as the
// socket line's own queue is, so a port that reads nothing stops the reads.
constexpr size_t kInputQueueLimit = 4096;

// What this line agrees to: `local` for the option on this side (the
// caller's DO), `remote` on the caller's side (its WILL). The program
// echoes, so ECHO is only ever this side's; BINARY carries code page 437.
struct OptionRule {
  uint8_t option;
  bool local;
  bool remote;
};
constexpr OptionRule kOptionRules[] = {
    {kBinary, true, true},
    {kEcho, true, false},
    {kSuppressGoAhead, true, true},
};

// Offered to every caller as it connects: verb and option.
struct Offer {
  uint8_t verb;
  uint8_t option;
};
constexpr Offer kOffers[] = {
    {kWill, kEcho}, {kWill, kSuppressGoAhead}, {kDo, kSuppressGoAhead}, {kWill, kBinary}, {kDo, kBinary},
};

enum class OptionState : uint8_t { Off, On, Asked };

enum class Parse : uint8_t { Data, Command, Option, Subnegotiation, SubnegotiationIac };

bool Agrees(uint8_t option, bool local) {
  for (const OptionRule& rule : kOptionRules)
    if (rule.option == option) return local ? rule.local : rule.remote;
  return false;
}

class TelnetLine final : public LineBackEnd {
 public:
  explicit TelnetLine(std::unique_ptr<LineBackEnd> line) : line_(std::move(line)) { NoticeCaller(); }
  ~TelnetLine() override { EndCr(); }

  bool PeekIncoming(IncomingByte* byte) override {
    TakeInput();
    if (data_.empty()) return false;
    *byte = data_.front();
    return true;
  }
  void DropIncoming() override {
    if (!data_.empty()) data_.pop_front();
  }
  // Out of BINARY a CR is followed by LF or NUL (RFC 854): the NUL goes
  // before whatever comes next, unless that is the LF. An offer the caller
  // has not answered counts as BINARY: a socket handed over by the BBS is
  // in it already, and its client does not answer an offer again.
  // A byte sent as two (IAC IAC, a CR with its NUL or LF) goes only when
  // the line has room for both, else it is lost whole: half of one would
  // be a stray command or a broken CR on the caller's side. Nothing else
  // goes between a CR and its second half, so the room it found is there.
  void Outgoing(uint8_t byte) override {
    if (crOpen_ && byte == kLf) {
      crOpen_ = false;
      line_->Outgoing(byte);
      return;
    }
    EndCr();
    bool pairedCr = byte == kCr && local_[kBinary] == OptionState::Off;
    if (line_->OutgoingRoom() < (byte == kIac || pairedCr ? 2u : 1u)) return;
    line_->Outgoing(byte);
    if (byte == kIac) line_->Outgoing(kIac);
    crOpen_ = pairedCr;
  }
  // The line's room, less one byte for the NUL an open CR may still need:
  // with room for two then, any byte goes whole (an IAC doubled, a CR with
  // its NUL or LF), so a port that waits for room loses nothing.
  size_t OutgoingRoom() override {
    size_t room = line_->OutgoingRoom();
    return room == SIZE_MAX || room == 0 ? room : room - 1;
  }
  // A run of bytes the protocol sends as they are goes to the line as one;
  // an IAC, and a CR out of BINARY, go one by one as above.
  size_t OutgoingBlock(const uint8_t* bytes, size_t count) override {
    size_t done = 0;
    while (done < count) {
      size_t run = crOpen_ ? 0 : PlainRun(bytes + done, count - done);
      if (run > 0) {
        size_t taken = line_->OutgoingBlock(bytes + done, run);
        done += taken;
        if (taken < run) return done;
        continue;
      }
      if (line_->OutgoingRoom() < kRoomForAnyByte) return done;
      Outgoing(bytes[done++]);
    }
    return done;
  }
  uint8_t ModemInputs() override { return line_->ModemInputs(); }
  void SetModemOutputs(bool dtr, bool rts) override { line_->SetModemOutputs(dtr, rts); }
  void SetLineFormat(const LineFormat& format) override { line_->SetLineFormat(format); }
  void SetBreak(bool on) override { line_->SetBreak(on); }
  void EndCall() override { line_->EndCall(); }

  int PollDescriptor(short* events) override {
    int fd = line_->PollDescriptor(events);
    if (data_.size() >= kInputQueueLimit) *events &= static_cast<short>(~kLinePollInput);
    return fd;
  }
  void Polled(short revents, uint64_t now) override { line_->Polled(revents, now); }
  void SendQueued() override { line_->SendQueued(); }
  void Service(uint64_t now) override {
    line_->Service(now);
    NoticeCaller();
    TakeInput();
  }
  void AwaitCaller(int milliseconds) override {
    line_->AwaitCaller(milliseconds);
    NoticeCaller();
  }

 private:
  // A caller who has just connected gets a fresh protocol state and the
  // offers; one who has gone leaves the state to the next.
  void NoticeCaller() {
    bool connected = (line_->ModemInputs() & kLineDcd) != 0;
    if (connected == connected_) return;
    connected_ = connected;
    if (!connected) {
      data_.clear();  // what a caller who has gone sent goes with the carrier
      return;
    }
    for (OptionState& state : local_) state = OptionState::Off;
    for (OptionState& state : remote_) state = OptionState::Off;
    parse_ = Parse::Data;
    afterCr_ = false;
    crOpen_ = false;
    for (const Offer& offer : kOffers) {
      (offer.verb == kWill ? local_ : remote_)[offer.option] = OptionState::Asked;
      Send(offer.verb, offer.option);
    }
  }

  void TakeInput() {
    IncomingByte byte;
    while (data_.size() < kInputQueueLimit && line_->PeekIncoming(&byte)) {
      line_->DropIncoming();
      if (byte.isBreak)
        data_.push_back(byte);
      else
        Feed(byte);
    }
  }

  void Feed(const IncomingByte& byte) {
    uint8_t value = byte.value;
    switch (parse_) {
      case Parse::Data:
        if (value == kIac)
          parse_ = Parse::Command;
        else
          Deliver(byte);
        return;
      case Parse::Command:
        parse_ = Parse::Data;
        if (value == kIac) {
          Deliver(byte);  // IAC IAC: a data byte 0xFF
        } else if (value >= kWill) {
          verb_ = value;
          parse_ = Parse::Option;
        } else if (value == kSubnegotiation) {
          parse_ = Parse::Subnegotiation;
        } else if (value == kBreak) {
          data_.push_back(IncomingByte{0, true, byte.readyAt});
        }
        return;  // other commands (NOP, GA, AYT, ...) are dropped
      case Parse::Option:
        parse_ = Parse::Data;
        Negotiate(verb_, value);
        return;
      case Parse::Subnegotiation:
        if (value == kIac) parse_ = Parse::SubnegotiationIac;
        return;
      case Parse::SubnegotiationIac:
        if (value == kSubnegotiationEnd) {
          parse_ = Parse::Data;
        } else if (value == kIac) {
          parse_ = Parse::Subnegotiation;  // a 0xFF inside the subnegotiation
        } else {
          // A command inside an unfinished subnegotiation ends it (a client
          // that forgot IAC SE) and is taken as a command.
          parse_ = Parse::Command;
          Feed(byte);
        }
        return;
    }
  }

  // CR NUL and CR LF are how a telnet client sends Enter: one CR. In
  // BINARY the caller's bytes are its own (a client sends Enter as a bare
  // CR there), so a CR NUL in a file the caller uploads stays as it was.
  void Deliver(const IncomingByte& byte) {
    bool follows = afterCr_ && remote_[kBinary] != OptionState::On;
    afterCr_ = byte.value == kCr;
    if (follows && (byte.value == kNul || byte.value == kLf)) return;
    data_.push_back(IncomingByte{byte.value, false, byte.readyAt});
  }

  void Negotiate(uint8_t verb, uint8_t option) {
    bool local = verb == kDo || verb == kDont;
    OptionState& state = (local ? local_ : remote_)[option];
    uint8_t yes = local ? kWill : kDo;
    uint8_t no = local ? kWont : kDont;
    if (verb == kDo || verb == kWill) {
      if (state == OptionState::On) return;
      if (state == OptionState::Asked) {
        state = OptionState::On;  // the answer to our own offer
        return;
      }
      // A refusal is repeated as often as the caller asks: a client that
      // asks DO TIMING-MARK holds its output until it has an answer.
      if (Agrees(option, local)) {
        state = OptionState::On;
        Send(yes, option);
      } else {
        Send(no, option);
      }
      return;
    }
    // DONT or WONT: the option goes off; only one that was on is answered.
    OptionState was = state;
    state = OptionState::Off;
    if (was == OptionState::On) Send(no, option);
  }

  // The NUL an open CR still needs out of BINARY.
  // How many bytes from `bytes` on go out as they are: up to the first IAC,
  // and out of BINARY the first CR.
  size_t PlainRun(const uint8_t* bytes, size_t count) const {
    const void* iac = std::memchr(bytes, kIac, count);
    size_t run = iac ? static_cast<size_t>(static_cast<const uint8_t*>(iac) - bytes) : count;
    if (local_[kBinary] != OptionState::Off) return run;
    const void* cr = std::memchr(bytes, kCr, run);
    return cr ? static_cast<size_t>(static_cast<const uint8_t*>(cr) - bytes) : run;
  }
  void EndCr() {
    if (crOpen_) line_->Outgoing(kNul);
    crOpen_ = false;
  }

  // A negotiation goes whole and past the limit on the port's bytes; an
  // open CR gets its NUL first, so no command comes between the two.
  void Send(uint8_t verb, uint8_t option) {
    EndCr();
    const uint8_t command[] = {kIac, verb, option};
    line_->OutgoingProtocol(command, sizeof command);
  }

  std::unique_ptr<LineBackEnd> line_;
  bool connected_ = false;
  OptionState local_[256] = {};   // options on this side, as the caller's DO and DONT set them
  OptionState remote_[256] = {};  // options on the caller's side (its WILL and WONT)
  Parse parse_ = Parse::Data;
  uint8_t verb_ = 0;
  bool afterCr_ = false;  // the caller's last data byte was a CR
  bool crOpen_ = false;   // the program's last byte was a CR that still needs its NUL
  std::deque<IncomingByte> data_;
};

}  // namespace

std::unique_ptr<LineBackEnd> SpeakTelnet(std::unique_ptr<LineBackEnd> line) {
  if (!line) return nullptr;
  return std::make_unique<TelnetLine>(std::move(line));
}

}  // namespace host
}  // namespace platform
