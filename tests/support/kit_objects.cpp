#include "support/kit_objects.h"

#include <cxxabi.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

namespace kit_objects {
namespace {

// An object as the kit library names it: the source file it comes from (for
// a file-local one; empty for a global) and its symbol.
using Key = std::pair<std::string, std::string>;

std::string Basename(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Demangled(const std::string& symbol) {
  int status = 0;
  char* text = abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status);
  std::string name = status == 0 && text != nullptr ? text : symbol;
  std::free(text);
  return name;
}

// The variables a library of the kit defines, from its own symbol table as nm
// lists it: "<source>.o:" before each member's symbols, then "<value> <type>
// <symbol>" lines. Upper-case types are global, lower-case file-local; the
// compiler's and the sanitizers' own symbols (a leading "." or "__") are no
// variables of the kit.
bool LibraryVariables(const char* archive, std::vector<Key>* keys, std::string* error) {
  const std::string command = std::string("'") + GANTRY_NM + "' --defined-only '" + archive + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    *error = "cannot run " + command;
    return false;
  }
  const size_t before = keys->size();
  std::string member;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.size() > 3 && text.compare(text.size() - 3, 3, ".o:") == 0) {
      member = text.substr(0, text.size() - 3);
      continue;
    }
    char value[64], type[8], symbol[2048];
    if (std::sscanf(text.c_str(), "%63s %7s %2047s", value, type, symbol) != 3) continue;
    if (std::strchr("DdBbVu", type[0]) == nullptr || type[1] != '\0') continue;
    if (symbol[0] == '.' || std::strncmp(symbol, "__", 2) == 0) continue;
    bool local = type[0] == 'd' || type[0] == 'b';
    Key key(local ? member : std::string(), symbol);
    // An inline function's static is defined in every member that uses it.
    if (std::find(keys->begin(), keys->end(), key) == keys->end()) keys->push_back(key);
  }
  int status = pclose(pipe);
  if (status != 0 || keys->size() == before) {
    *error = command + " gave no variables (status " + std::to_string(status) + ")";
    return false;
  }
  return true;
}

int FindLoadBias(dl_phdr_info* info, size_t, void* bias) {
  *static_cast<uintptr_t*>(bias) = info->dlpi_addr;  // the first entry is the executable
  return 1;
}

struct Located {
  uintptr_t value;
  size_t size;
  bool writable;
  int count;  // how many symbols of this executable carry the key
};

// This executable's objects by key. A file-local symbol follows the FILE
// entry of its source in the symbol table; globals come after every local.
bool ExecutableObjects(std::map<Key, Located>* objects, std::string* error) {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (image.size() < sizeof(Elf64_Ehdr) || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) {
    *error = "cannot read this executable's ELF image";
    return false;
  }
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
  const char* sectionNames = image.data() + sections[header->e_shstrndx].sh_offset;
  const Elf64_Shdr* table = nullptr;
  for (int i = 0; i < header->e_shnum; ++i)
    if (sections[i].sh_type == SHT_SYMTAB) table = &sections[i];
  if (table == nullptr) {
    *error = "this executable has no symbol table";
    return false;
  }
  const auto* symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + table->sh_offset);
  const char* names = image.data() + sections[table->sh_link].sh_offset;
  size_t count = table->sh_size / sizeof(Elf64_Sym);
  std::string file;
  for (size_t i = 0; i < count; ++i) {
    const Elf64_Sym& s = symbols[i];
    if (ELF64_ST_TYPE(s.st_info) == STT_FILE) {
      file = Basename(names + s.st_name);
      continue;
    }
    if (ELF64_ST_TYPE(s.st_info) != STT_OBJECT || s.st_shndx == SHN_UNDEF || s.st_shndx >= header->e_shnum)
      continue;
    bool local = ELF64_ST_BIND(s.st_info) == STB_LOCAL;
    std::string section = sectionNames + sections[s.st_shndx].sh_name;
    Located& entry = (*objects)[Key(local ? file : std::string(), names + s.st_name)];
    entry.value = s.st_value;
    entry.size = s.st_size;
    entry.writable = section == ".data" || section == ".bss";
    ++entry.count;
  }
  return true;
}

}  // namespace

std::vector<Object> Find(std::string* error) {
  std::vector<Key> keys;
  std::map<Key, Located> located;
  for (const char* archive : {GANTRY_KIT_ARCHIVE, GANTRY_DOOR_ARCHIVE})
    if (!LibraryVariables(archive, &keys, error)) return {};
  if (!ExecutableObjects(&located, error)) return {};
  uintptr_t bias = 0;
  dl_iterate_phdr(FindLoadBias, &bias);
  std::vector<Object> objects;
  for (const Key& key : keys) {
    // A member's file-local symbol carries the member's source file name.
    Key wanted(key.first.empty() ? std::string() : Basename(key.first), key.second);
    auto it = located.find(wanted);
    std::string name = Demangled(key.second) + (key.first.empty() ? "" : " (" + wanted.first + ")");
    if (it == located.end() || it->second.count != 1) {
      *error =
          name + (it == located.end() ? " is not in this executable" : " is not unique in this executable");
      return {};
    }
    objects.push_back(Object{name, reinterpret_cast<uint8_t*>(bias + it->second.value), it->second.size,
                             it->second.writable});
  }
  return objects;
}

Bytes Take(const std::vector<Object>& objects) {
  Bytes bytes;
  for (const Object& o : objects) bytes.emplace_back(o.address, o.address + o.size);
  return bytes;
}

std::vector<std::string> Changed(const std::vector<Object>& objects, const Bytes& before,
                                 const Bytes& after) {
  std::vector<std::string> names;
  for (size_t i = 0; i < objects.size(); ++i)
    if (before[i] != after[i]) names.push_back(objects[i].name);
  return names;
}

}  // namespace kit_objects
