// Names for the cases of a parameterised test, taken from the case's own
// description: "no room for the record" becomes NoRoomForTheRecord, so a
// failing case names itself in the test list and the report.
#pragma once
#include <gtest/gtest.h>

#include <string>

// Letters and digits kept, each word started in capitals, the rest dropped.
std::string CaseName(const std::string& description);

// For INSTANTIATE_TEST_SUITE_P with cases that carry a `name` text.
struct NameOfCase {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return CaseName(info.param.name);
  }
};
