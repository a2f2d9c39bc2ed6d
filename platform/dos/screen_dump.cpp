// The final screen written to the file named by GANTRY_SCREEN_DUMP, in the
// host's format, so tests compare a DOS run with a native one: 25 lines of
// the characters as UTF-8, 25 lines of two hex digits per cell for the
// attributes, then "cursor <column> <row> attr <hex> mode <mode>".
#include "platform/dos/dos_platform.h"
#include "platform/dos/video_bios.h"
#include "platform/dos_files.h"
#include "platform/runtime.h"
#include "platform/screen.h"

namespace platform {
namespace dos {
namespace {

// Unicode for the code-page-437 glyphs outside printable ASCII: codes 00h
// to 1Fh, then 7Fh to FFh. Code 0 and code 255 look blank on a PC and
// become a space and a no-break space.
const uint16_t kLowGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
// Indexed by code minus 7Fh: 7Fh is entry 0, 80h entry 1 and FFh entry 128.
const uint16_t kHighGlyphs[129] = {
    0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF,
    0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1,
    0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593,
    0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518,
    0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5,
    0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264,
    0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

const char kVariable[] = "GANTRY_SCREEN_DUMP=";
// The terminating NUL is left out, which gives 19 characters including the equals sign.
constexpr uint16_t kVariableLength = sizeof kVariable - 1;

// One line of output, written when full or at its end.
struct LineBuffer {
  FileHandle handle;
  bool failed;
  uint16_t length;
  // The longest line is 80 glyphs of three UTF-8 bytes plus a newline, 241 bytes; an attribute
  // line needs at most 161.
  char bytes[80 * 3 + 1];
};

// The length goes back to zero even after a failed write, so Put finds room again. An empty buffer
// makes no DOS call, since a write of zero bytes sets the file's size there.
void Flush(LineBuffer& out) {
  uint16_t done = 0;
  if (out.length != 0 && DosWrite(out.handle, out.bytes, out.length, &done) != 0) out.failed = true;
  out.length = 0;
}

void Put(LineBuffer& out, char ch) {
  // The check comes before the store, so a line that exactly fills the buffer stays there until
  // the next Put or Flush.
  if (out.length == sizeof out.bytes) Flush(out);
  out.bytes[out.length++] = ch;
}

// Maps the code to Unicode and encodes it in one to three bytes. Code E1h takes high entry 98,
// 00DFh, and goes out as C3 9F.
void PutGlyph(LineBuffer& out, uint8_t ch) {
  uint16_t code = ch < 0x20 ? kLowGlyphs[ch] : ch < 0x7F ? ch : kHighGlyphs[ch - 0x7F];
  if (code < 0x80) {
    Put(out, static_cast<char>(code));
  } else if (code < 0x800) {
    Put(out, static_cast<char>(0xC0 | (code >> 6)));
    Put(out, static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    // Three bytes reach up to FFFFh, enough for any 16-bit table entry: DBh maps to 2588h and
    // becomes E2 96 88.
    Put(out, static_cast<char>(0xE0 | (code >> 12)));
    Put(out, static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    Put(out, static_cast<char>(0x80 | (code & 0x3F)));
  }
}

void PutHex(LineBuffer& out, uint8_t value) {
  const char digits[] = "0123456789ABCDEF";
  Put(out, digits[value >> 4]);
  Put(out, digits[value & 0xF]);
}

void PutNumber(LineBuffer& out, uint8_t value) {
  if (value >= 100) Put(out, static_cast<char>('0' + value / 100));
  // The `% 10` drops the hundreds, so 105 gives 1, 0, 5 with its middle zero kept.
  if (value >= 10) Put(out, static_cast<char>('0' + value / 10 % 10));
  Put(out, static_cast<char>('0' + value % 10));
}

void PutText(LineBuffer& out, const char* text) {
  while (*text) Put(out, *text++);
}

// Returns the first matching entry's value without a terminating NUL; callers must go by
// `*length`. The comparison is case-sensitive.
bool FindDumpName(char* name, uint16_t capacity, uint16_t* length) {
  char entry[128];
  uint16_t entryLength;
  for (int i = 0; GetEnvEntry(i, entry, sizeof entry, &entryLength); ++i) {
    // An entry no longer than the prefix has no value, so an empty setting counts as not set.
    if (entryLength <= kVariableLength) continue;
    bool match = true;
    for (uint16_t k = 0; k < kVariableLength && match; ++k) match = entry[k] == kVariable[k];
    if (!match) continue;
    // GetEnvEntry stores at most 128 characters, so at most 109 remain for the name after the
    // prefix.
    uint16_t n = static_cast<uint16_t>(entryLength - kVariableLength);
    if (n > capacity) n = capacity;
    for (uint16_t k = 0; k < n; ++k) name[k] = entry[kVariableLength + k];
    *length = n;
    return true;
  }
  return false;
}

}  // namespace

void WriteScreenDumpIfAsked() {
  char name[128];
  uint16_t nameLength;
  if (!FindDumpName(name, sizeof name, &nameLength)) return;
  LineBuffer out;
  out.failed = false;
  out.length = 0;
  if (DosCreate(name, nameLength, &out.handle) != 0) return;
  uint16_t segment = VideoSegment();
  uint16_t base = VideoPageOffset();
  uint8_t columns = BiosColumns() <= 40 ? 40 : 80;
  for (int pass = 0; pass < 2; ++pass) {
    for (uint8_t row = 0; row < kScreenRows; ++row) {
      for (uint8_t column = 0; column < columns; ++column) {
        uint16_t offset = static_cast<uint16_t>(base + (row * columns + column) * 2);
        if (pass == 0)
          PutGlyph(out, ReadFarByte(segment, offset));
        else
          PutHex(out, ReadFarByte(segment, static_cast<uint16_t>(offset + 1)));
      }
      Put(out, '\n');
      Flush(out);
    }
  }
  uint8_t column, row;
  BiosReadCursor(&column, &row);
  PutText(out, "cursor ");
  PutNumber(out, column);
  Put(out, ' ');
  PutNumber(out, row);
  PutText(out, " attr ");
  PutHex(out, TextAttr());
  PutText(out, " mode ");
  PutNumber(out, VideoMode());
  Put(out, '\n');
  Flush(out);
  DosClose(out.handle);
}

}  // namespace dos
}  // namespace platform
