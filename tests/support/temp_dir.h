// The one way the tests and the fuzz targets make a temporary folder: a new
// directory gantry-WHAT-XXXXXX under $TMPDIR (or /tmp). Who makes it removes
// it (fixtures::TempBbs when it goes, a fuzz target at its exit).
#pragma once
#include <stdlib.h>

#include <cstdlib>
#include <string>
#include <vector>

// The new directory's path, without a closing separator; empty when none
// could be made.
inline std::string MakeTempDir(const std::string& what) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && base[0] != 0 ? base : "/tmp") + "/gantry-" + what + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  if (mkdtemp(name.data()) == nullptr) return std::string();
  return name.data();
}
