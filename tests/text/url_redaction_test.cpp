#include <gtest/gtest.h>

#include "text/url_redaction.h"
#include "text/utf8.h"

namespace vellumark::text {
namespace {

TEST(UrlRedaction, MasksUserInfoOfEveryUrl) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"fetch https://user:tok@host/x.git done", "fetch https://***@host/x.git done"},
      {"'https://tok@host' and ssh://git:pw@h:22/r", "'https://***@host' and ssh://***@h:22/r"},
      {"no credentials https://host/a@b", "no credentials https://host/a@b"},
      {"git@github.com:a/b.git", "git@github.com:a/b.git"},
      {"://@", "://@"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(redact_url_credentials(c.in), c.out) << c.in;
}

TEST(Utf8, LossyConversionReplacesEachBadSequenceOnce) {
  EXPECT_EQ(to_utf8_lossy("a\xff"
                          "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(to_utf8_lossy("\xE2\x82"), "\xEF\xBF\xBD");  // truncated euro sign
  EXPECT_EQ(to_utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_EQ(to_utf8_lossy("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));  // overlong
  EXPECT_TRUE(is_valid_utf8("\xF0\x9F\x98\x80"));
}

// Runs of ASCII are stepped over a word at a time: a bad or a good sequence is found wherever
// it falls against the words, first, inside or last.
TEST(Utf8, SequencesAreFoundAtEveryPlaceInLongAsciiRuns) {
  const std::string ascii(19, 'a');
  for (std::size_t at = 0; at <= ascii.size(); ++at) {
    const std::string bad = ascii.substr(0, at) + "\xff" + ascii.substr(at);
    EXPECT_FALSE(is_valid_utf8(bad)) << at;
    EXPECT_EQ(to_utf8_lossy(bad), ascii.substr(0, at) + "\xEF\xBF\xBD" + ascii.substr(at)) << at;
    const std::string good = ascii.substr(0, at) + "\xC3\xA9" + ascii.substr(at);
    EXPECT_TRUE(is_valid_utf8(good)) << at;
    EXPECT_EQ(to_utf8_lossy(good), good) << at;
    const std::string cut = ascii.substr(0, at) + "\xE2\x82";
    EXPECT_FALSE(is_valid_utf8(cut)) << at;
    EXPECT_EQ(to_utf8_lossy(cut), ascii.substr(0, at) + "\xEF\xBF\xBD") << at;
  }
}

TEST(Utf8, BoundaryNeverSplitsACharacter) {
  std::string text = "ab\xE2\x82\xAC";  // "ab€"
  EXPECT_EQ(utf8_boundary_at_or_before(text, 2), 2u);
  EXPECT_EQ(utf8_boundary_at_or_before(text, 3), 2u);
  EXPECT_EQ(utf8_boundary_at_or_before(text, 4), 2u);
  EXPECT_EQ(utf8_boundary_at_or_before(text, 5), 5u);
  EXPECT_EQ(utf8_boundary_at_or_before(text, 99), 5u);
}

}  // namespace
}  // namespace vellumark::text
