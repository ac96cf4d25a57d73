#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace vellumark::testing {

// A table case's name for the test listings: its text with every character that is not a letter
// or a digit as an underscore (the only other character a test name may hold).
std::string case_name(std::string_view text);

// The name of a case in a table whose texts may repeat or be empty: its place in the table, then
// its text with each run of other characters as one underscore, cut to a readable length.
std::string numbered_case_name(std::size_t index, std::string_view text);

// The name generator of a table whose rows carry their names in `Field`.
template <auto Field>
struct NamedBy {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    return case_name(info.param.*Field);
  }
};

// The name generator of a table whose rows are told apart by the text in `Field` and their place.
template <auto Field>
struct NumberedBy {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    return numbered_case_name(info.index, info.param.*Field);
  }
};

}  // namespace vellumark::testing
