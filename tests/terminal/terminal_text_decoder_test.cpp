#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/terminal_text_decoder.h"

namespace vellumark::terminal {
namespace {

TEST(TerminalTextDecoder, ACharacterCutByAReadIsFinishedByTheNextAndBadBytesBecomeReplacements) {
  struct Case {
    const char* what;
    std::vector<std::string> reads;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"two bytes cut", {"a\xC3", "\xA9z"}, {"a", "\xC3\xA9z"}},
      {"four bytes cut twice", {"\xF0\x9F", "\x98", "\x80!"}, {"", "", "\xF0\x9F\x98\x80!"}},
      {"a stray continuation byte",
       {"a\x80"
        "b"},
       {"a\xEF\xBF\xBD"
        "b"}},
      {"an invalid byte",
       {"a\xFF"
        "b"},
       {"a\xEF\xBF\xBD"
        "b"}},
      {"a lead not continued", {"\xC3", "z"}, {"", "\xEF\xBF\xBDz"}},
      // A surrogate's lead and first byte can never be finished: nothing is held back.
      {"a surrogate start", {"\xED\xA0"}, {"\xEF\xBF\xBD\xEF\xBF\xBD"}},
      {"plain text", {"abc", "def"}, {"abc", "def"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalTextDecoder decoder;
    std::vector<std::string> texts;
    texts.reserve(c.reads.size());
    for (const std::string& read : c.reads) texts.push_back(decoder.decode(read));
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(decoder.finish(), "");
  }
}

TEST(TerminalTextDecoder, WhatIsHeldBackAtTheEndBecomesAReplacement) {
  TerminalTextDecoder decoder;
  EXPECT_EQ(decoder.decode("x\xE2\x82"), "x");
  EXPECT_EQ(decoder.finish(), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace vellumark::terminal
