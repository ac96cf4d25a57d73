#include "text/unicode_properties.h"

#include <gtest/gtest.h>

namespace vellumark::text {
namespace {

TEST(UnicodeProperties, LettersAndNumbersOfAnyScriptAreAlphanumeric) {
  struct Case {
    char32_t c;
    bool alphanumeric;
  };
  const std::vector<Case> cases{
      {U'a', true},  {U'Z', true},       {U'7', true},  {U'é', true},
      {U'修', true}, {U'٣', true},  // a decimal digit of another script (Nd)
      {U'Ⅻ', true},                 // a letter number (Nl)
      {U'½', true},                 // another number (No)
      {U' ', false}, {U'-', false},      {U'_', false}, {U':', false},
      {U'"', false}, {U'\u3000', false}, {U'😀', false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_unicode_alphanumeric(c.c), c.alphanumeric) << static_cast<std::uint32_t>(c.c);
  }
}

TEST(UnicodeProperties, IllFormedTextHasNoCharacters) {
  auto letters = [](char32_t c) { return is_unicode_alphanumeric(c); };
  EXPECT_TRUE(every_character("修复v2", letters));
  EXPECT_FALSE(every_character("ab\xff", letters));
  EXPECT_FALSE(every_character("\xe4\xbf", letters));  // a character cut short
  EXPECT_TRUE(every_character("", letters));
}

TEST(UnicodeProperties, LowerCasingIsFull) {
  EXPECT_EQ(unicode_lowercase("ÉVA-Octo"), "éva-octo");
  EXPECT_EQ(unicode_lowercase("İ"), "i\u0307");  // one character becomes two
  EXPECT_EQ(unicode_lowercase(""), "");
}

}  // namespace
}  // namespace vellumark::text
