// The kit's objects in this executable: every variable a kit source file
// defines (the door layer's too), found in the symbols of the kit's libraries (the list the linker
// has, never one kept by hand) and located in this process through the
// executable's own symbol table. A test sees all of the kit's state this way,
// whatever a change adds to it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kit_objects {

struct Object {
  std::string name;  // demangled, with the source file for a file-local one
  uint8_t* address;  // in this process
  size_t size;
  bool writable;  // in .data or .bss; a constant table is not
};

// Every object the kit library and the door layer's library define, or an
// empty list with `error` set when the symbols cannot be read or a kit object
// is missing from this executable (a test that uses this links both
// libraries whole).
std::vector<Object> Find(std::string* error);

// Copies of the objects' bytes, and the names of those whose bytes differ
// between two copies.
using Bytes = std::vector<std::vector<uint8_t>>;
Bytes Take(const std::vector<Object>& objects);
std::vector<std::string> Changed(const std::vector<Object>& objects, const Bytes& before, const Bytes& after);

}  // namespace kit_objects
