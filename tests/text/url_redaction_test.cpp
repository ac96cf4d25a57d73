#include <gtest/gtest.h>

#include "text/url_redaction.h"
#include "text/utf8.h"

namespace vellumark::text {
namespace {

// One table of URL forms: what logs, files and messages write (every user-info whole) and what
// the window's remote definitions show (the password, a lone user part unless it is an SSH login
// name, and every secret parameter of the query or the fragment).
TEST(UrlRedaction, MasksEveryCredentialAUrlCanCarry) {
  struct Case {
    std::string in;
    std::string logged;
    std::string shown;
  };
  const Case cases[] = {
      {"https://user:tok@host/x.git", "https://***@host/x.git", "https://user:***@host/x.git"},
      // A token given as the user name, the usual form for one.
      {"https://ghp_T0KEN@github.com/o/r.git", "https://***@github.com/o/r.git",
       "https://***@github.com/o/r.git"},
      {"http://oauth2:glpat-x@gitlab.example/g/r", "http://***@gitlab.example/g/r",
       "http://oauth2:***@gitlab.example/g/r"},
      // An SSH user part is the login, shown; a password there is still masked.
      {"ssh://git@host:22/r.git", "ssh://***@host:22/r.git", "ssh://git@host:22/r.git"},
      {"SSH://git:pw@host/r", "SSH://***@host/r", "SSH://git:***@host/r"},
      {"git+ssh://me@host/r", "git+ssh://***@host/r", "git+ssh://me@host/r"},
      {"git@github.com:a/b.git", "git@github.com:a/b.git", "git@github.com:a/b.git"},
      {"https://host/a@b", "https://host/a@b", "https://host/a@b"},
      // Query keys and fragment keys that name a secret, in any case and with any affix.
      {"https://host/r?access_token=t0k&ref=main", "https://host/r?access_token=***&ref=main",
       "https://host/r?access_token=***&ref=main"},
      {"https://host/r?auth=abc", "https://host/r?auth=***", "https://host/r?auth=***"},
      {"https://host/r?Private_Token=a&API_KEY=b&Secret=c&PassWord=d",
       "https://host/r?Private_Token=***&API_KEY=***&Secret=***&PassWord=***",
       "https://host/r?Private_Token=***&API_KEY=***&Secret=***&PassWord=***"},
      {"https://b.s3.example/o?X-Amz-Credential=AK%2F1&X-Amz-Signature=ff&X-Amz-Date=1",
       "https://b.s3.example/o?X-Amz-Credential=***&X-Amz-Signature=***&X-Amz-Date=1",
       "https://b.s3.example/o?X-Amz-Credential=***&X-Amz-Signature=***&X-Amz-Date=1"},
      {"https://host/r#token=t0k", "https://host/r#token=***", "https://host/r#token=***"},
      {"https://host/r?ref=a#x=1&oauth_token=t", "https://host/r?ref=a#x=1&oauth_token=***",
       "https://host/r?ref=a#x=1&oauth_token=***"},
      {"https://u:p@host/r?sig=1&signature=2#frag", "https://***@host/r?sig=1&signature=***#frag",
       "https://u:***@host/r?sig=1&signature=***#frag"},
      {"https://host/r?ref=main#section", "https://host/r?ref=main#section",
       "https://host/r?ref=main#section"},
      // In running text: each URL ends where a URL cannot go on.
      {"fetch https://user:tok@host/x.git?token=a done",
       "fetch https://***@host/x.git?token=*** done",
       "fetch https://user:***@host/x.git?token=*** done"},
      {"'https://tok@host' and ssh://git:pw@h:22/r", "'https://***@host' and ssh://***@h:22/r",
       "'https://***@host' and ssh://git:***@h:22/r"},
      {"://@", "://@", "://@"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(redact_url_credentials(c.in), c.logged) << c.in;
    EXPECT_EQ(mask_url_password(c.in), c.shown) << c.in;
    // Masking what is already masked changes nothing, so a URL the window sends back as shown
    // is recognised as the stored one.
    EXPECT_EQ(mask_url_password(c.shown), c.shown) << c.in;
  }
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
