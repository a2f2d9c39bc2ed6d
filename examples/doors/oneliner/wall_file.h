// The wall's file, ONELINER.DAT in the door's folder (the current directory
// the BBS starts the door in), shared by every node: up to ten records of 98
// bytes, one one-liner each, in no particular order:
//
//   0   serial number, 32 bits little-endian: 1 for the first line ever
//       added, then one more for each (0: an empty record)
//   4   the author's name: length byte, 30 characters
//   35  the line: length byte, 60 characters
//   96  check word, 16 bits little-endian: the sum of bytes 0 to 95 plus 4F4Ch
//
// A record whose check word or lengths are wrong (one torn by a power
// failure) counts as empty. A new line takes a record the file does not have
// yet while it has fewer than ten, else the one with the oldest line; a
// record is always written whole, in one write, so a line is either there or
// not. A write that grows the file and fails (a full disk) is cut back off.
#pragma once
#include "gantry/door.h"

enum : uint8_t {
  kWallLines = 10,
  kWallNameLength = 30,
  kWallLineLength = 60,
};

struct WallLine {
  uint32_t Serial;
  ShortString<kWallNameLength> Author;
  ShortString<kWallLineLength> Text;
};

struct Wall {
  WallLine Lines[kWallLines];  // oldest first
  uint8_t Count;
};

enum class WallResult : uint8_t { kDone, kBusy, kNotWritten };

// The lines on the wall, oldest first.
WallResult ReadWall(Wall& wall);
// Adds a line by `author`; kBusy when other nodes held the file through
// every attempt, kNotWritten when the disk took no record.
WallResult AddToWall(TextView author, TextView text);
