/*
 * Checks the order of parsed versions and the texts the parser refuses. Ordering is tested by
 * pairs, lower first, and each pair is compared in both directions so that the operators cannot
 * disagree.
 */
#include "platform/update/semantic_version.h"

#include <string>

#include "support/case_names.h"

#include <gtest/gtest.h>

namespace vellumark::platform::update {
namespace {

struct Ordered {
  const char* lower;
  const char* higher;
};

class SemanticVersionOrder : public ::testing::TestWithParam<Ordered> {};

TEST_P(SemanticVersionOrder, RanksAsSemanticVersioningSays) {
  auto lower = parse_semantic_version(GetParam().lower);
  auto higher = parse_semantic_version(GetParam().higher);
  ASSERT_TRUE(lower && higher);
  EXPECT_LT(*lower, *higher);
  EXPECT_GT(*higher, *lower);
  EXPECT_NE(*lower, *higher);
}

// Numbers compare by value, not as text: 1.1.9 comes before 1.1.10 and alpha.2 before alpha.10. A
// prerelease comes before its release, a shorter prerelease before a longer one with the same
// start, and a number before a word, as in alpha.1 and alpha.beta.
INSTANTIATE_TEST_SUITE_P(
    Pairs, SemanticVersionOrder,
    ::testing::Values(Ordered{"1.1.3", "1.1.4"}, Ordered{"1.1.9", "1.1.10"},
                      Ordered{"1.9.0", "1.10.0"}, Ordered{"1.99.99", "2.0.0"},
                      Ordered{"1.1.4-alpha", "1.1.4"}, Ordered{"1.1.4-alpha", "1.1.4-alpha.1"},
                      Ordered{"1.1.4-alpha.1", "1.1.4-alpha.beta"},
                      Ordered{"1.1.4-alpha.2", "1.1.4-alpha.10"},
                      Ordered{"1.1.4-beta.11", "1.1.4-rc.1"}, Ordered{"1.1.3", "1.1.4-alpha"}),
    [](const ::testing::TestParamInfo<Ordered>& info) {
      return testing::numbered_case_name(
          info.index, std::string(info.param.lower) + " before " + info.param.higher);
    });

TEST(SemanticVersion, BuildMetadataTakesNoPartInOrder) {
  EXPECT_EQ(*parse_semantic_version("1.1.4+build.7"), *parse_semantic_version("1.1.4"));
}

class MalformedVersion : public ::testing::TestWithParam<const char*> {};

TEST_P(MalformedVersion, IsRefused) { EXPECT_FALSE(parse_semantic_version(GetParam())); }

// Among these are leading zeros ("01.1.3", "1.1.3-01"), empty parts after "-", "+" or between
// dots, and a trailing space. The last has a twenty-digit number, larger than 64 bits can hold,
// which must be refused and not wrap round.
INSTANTIATE_TEST_SUITE_P(Texts, MalformedVersion,
                         ::testing::Values("", "1.1", "1.1.3.4", "01.1.3", "1.1.3-", "1.1.3-01",
                                           "1.1.3-a..b", "v1.1.3", "1.1.3 ", "1.-1.3", "1.1.3+",
                                           "1.1.x", "99999999999999999999.0.0"));

}  // namespace
}  // namespace vellumark::platform::update
