#include "text/unicode_properties.h"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <memory>

#include <fmt/format.h>

namespace vellumark::text {

bool is_unicode_alphanumeric(char32_t c) {
  const auto code = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(code, UCHAR_ALPHABETIC) != 0) return true;
  const auto category = static_cast<UCharCategory>(u_charType(code));
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
         category == U_OTHER_NUMBER;
}

std::optional<char32_t> first_hidden_character(std::string_view text) {
  std::size_t at = 0;
  char32_t c = 0;
  while (at < text.size()) {
    if (!next_character(text, at, c)) continue;
    const auto category = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(c)));
    if (category == U_CONTROL_CHAR || category == U_FORMAT_CHAR) return c;
  }
  return std::nullopt;
}

std::string code_point_label(char32_t c) {
  return fmt::format("U+{:04X}", static_cast<std::uint32_t>(c));
}

bool next_character(std::string_view text, std::size_t& at, char32_t& c) {
  const auto length = static_cast<int32_t>(text.size());
  auto offset = static_cast<int32_t>(at);
  UChar32 code = 0;
  // NOLINTNEXTLINE(bugprone-inc-dec-in-conditions): ICU's own decoder, a macro
  U8_NEXT(text.data(), offset, length, code);
  at = static_cast<std::size_t>(offset);
  if (code < 0) return false;
  c = static_cast<char32_t>(code);
  return true;
}

std::string unicode_lowercase(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &status),
                                                           &ucasemap_close);
  if (U_FAILURE(status)) return std::string(text);
  std::string lower(text.size() + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    status = U_ZERO_ERROR;
    const int32_t written =
        ucasemap_utf8ToLower(map.get(), lower.data(), static_cast<int32_t>(lower.size()),
                             text.data(), static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      lower.resize(static_cast<std::size_t>(written));
      continue;
    }
    if (U_FAILURE(status)) return std::string(text);
    lower.resize(static_cast<std::size_t>(written));
    return lower;
  }
  return std::string(text);
}

}  // namespace vellumark::text
