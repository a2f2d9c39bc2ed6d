/*
 * Builds a test name by dropping all but letters and digits; each dropped character makes the next
 * kept one a capital.
 */
#include "support/case_names.h"

#include <cctype>

std::string CaseName(const std::string& description) {
  std::string name;
  bool wordStart = true;
  for (char ch : description) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (!std::isalnum(c)) {
      wordStart = true;
      continue;
    }
    name.push_back(wordStart ? static_cast<char>(std::toupper(c)) : ch);
    wordStart = false;
  }
  return name;
}
