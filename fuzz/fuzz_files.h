// Files of a fuzz target: a temporary directory of its own, removed when the
// fuzzer ends, and whole-file writes and reads through the records library.
#pragma once
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tests/support/temp_dir.h"
#include "tools/records/records.h"

namespace fuzz_files {

inline std::vector<std::string>& MadeDirs() {
  static std::vector<std::string> dirs;
  return dirs;
}

}  // namespace fuzz_files

// A new directory gantry-fuzz-WHAT-XXXXXX under $TMPDIR (or /tmp), without a
// closing separator; it goes, with all in it, when the process exits.
inline std::string FuzzTempDir(const char* what) {
  std::string name = MakeTempDir(std::string("fuzz-") + what);
  FUZZ_CHECK(!name.empty(), "no temporary directory");
  if (fuzz_files::MadeDirs().empty()) {
    std::atexit([] {
      for (const std::string& dir : fuzz_files::MadeDirs()) std::filesystem::remove_all(dir);
    });
  }
  fuzz_files::MadeDirs().push_back(name);
  return name;
}

// A fixture file the run under test reads: a write that fails stops the run.
inline void FuzzWriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FUZZ_CHECK(records::WriteFile(path, bytes), "cannot write %s", path.c_str());
}
