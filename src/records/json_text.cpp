/*
 * Parses JSON text in one pass into a value and, beside it, a tree of source records with start
 * and end positions and repeated keys. run() reads one value and then accepts only blanks;
 * parse_value() picks the reader by the first byte and recurses through arrays and objects. The
 * methods share one read index, which moves forward past what has been consumed. The first failure
 * stores its message in error_, and the false result is passed straight up to run(), which returns
 * the message. A parser serves one text, since its index and depth are not reset.
 */
#include "records/json_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "text/ascii_case.h"
#include "text/utf8.h"

namespace vellumark::records {
namespace {

using Json = nlohmann::ordered_json;
// The entries of an ordered object, appended to without the linear key search of emplace().
using ObjectEntries = Json::object_t::Container;

// Objects with more members than this get a key index while they are read.
constexpr std::size_t kLinearKeySearchLimit = 16;

// Writes one to four bytes by the size of the code point: 0xE9 becomes C3 A9. Surrogates would
// come out as invalid UTF-8, so the caller must have joined or refused them.
void append_utf8(std::uint32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// Takes an int so that the -1 of peek() at the end of the text is simply not a digit.
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Recursive descent over the bytes. Every failure records its message and position and makes
// the parse functions return false; the messages and the positions they name follow the
// reader whose texts the interface already knows (serde_json).
class TextParser {
 public:
  // Keeps a view, not a copy, so the text must outlive the parser.
  TextParser(std::string_view text, DuplicateKeys duplicates)
      : text_(text), duplicates_(duplicates) {}

  std::expected<ParsedJson, std::string> run() {
    ParsedJson parsed;
    if (!parse_value(parsed.value, parsed.source)) return std::unexpected(std::move(error_));
    // For "12 x" the value ends after "12", the blank is skipped, and the "x" fails at column 4.
    if (skip_blanks() >= 0) {
      fail_at_next("trailing characters");
      return std::unexpected(std::move(error_));
    }
    return parsed;
  }

 private:
  int peek() const {
    // The cast keeps bytes from 0x80 up positive; a signed 0xFF would otherwise look like the end
    // of the text.
    return index_ < text_.size() ? static_cast<unsigned char>(text_[index_]) : -1;
  }

  // Skips blanks; answers the byte after them, or -1 at the end of the text.
  int skip_blanks() {
    while (index_ < text_.size()) {
      char c = text_[index_];
      if (c == '\n') {
        ++index_;
        ++line_;
        line_start_ = index_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++index_;
      } else {
        break;
      }
    }
    return peek();
  }

  // Line feeds are only met among blanks while nothing fails, so the tracked line is current.
  TextPosition here() const { return {line_, index_ - line_start_}; }

  TextPosition position_of(std::size_t offset) const {
    std::string_view before = text_.substr(0, offset);
    std::size_t last_feed = before.rfind('\n');
    std::size_t start = last_feed == std::string_view::npos ? 0 : last_feed + 1;
    auto feeds = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    return {feeds + 1, offset - start};
  }

  bool fail_at_offset(std::size_t offset, std::string_view message) {
    TextPosition at = position_of(offset);
    error_ = fmt::format("{} at line {} column {}", message, at.line, at.column);
    return false;
  }
  // At the bytes read so far.
  bool fail(std::string_view message) { return fail_at_offset(index_, message); }
  // Counting the byte not yet read as well.
  bool fail_at_next(std::string_view message) {
    // Clamped to the text's size, so a failure at the very end names the last byte and not one
    // beyond it.
    return fail_at_offset(std::min(text_.size(), index_ + 1), message);
  }

  bool parse_value(Json& out, JsonSource& source) {
    int c = skip_blanks();
    if (c < 0) return fail_at_next("EOF while parsing a value");
    // Taken after the blanks and before any byte of the value is consumed; the element messages
    // rely on this.
    source.start = here();
    switch (c) {
      case 'n':
        ++index_;
        if (!parse_ident("ull")) return false;
        out = nullptr;
        break;
      case 't':
        ++index_;
        if (!parse_ident("rue")) return false;
        out = true;
        break;
      case 'f':
        ++index_;
        if (!parse_ident("alse")) return false;
        out = false;
        break;
      case '-':
        ++index_;
        if (!parse_number(false, out)) return false;
        break;
      case '"': {
        ++index_;
        std::string text;
        if (!parse_string(text)) return false;
        out = std::move(text);
        break;
      }
      case '[':
      case '{':
        // Tested before going deeper, so the nesting of the text cannot drive the recursion beyond
        // kJsonDepthLimit levels.
        if (depth_ == kJsonDepthLimit) return fail_at_next("recursion limit exceeded");
        ++depth_;
        ++index_;
        if (!(c == '[' ? parse_array(out, source) : parse_object(out, source))) return false;
        // Not reached on failure, which is harmless because the whole parse ends then.
        --depth_;
        break;
      default:
        if (!is_digit(c)) return fail_at_next("expected value");
        if (!parse_number(true, out)) return false;
    }
    source.end = here();
    return true;
  }

  // The first letter has been consumed by the caller. A wrong byte is consumed before it is
  // refused, so it counts in the position: "nul!" fails at column 4.
  bool parse_ident(std::string_view rest) {
    for (char expected : rest) {
      if (index_ == text_.size()) return fail("EOF while parsing a value");
      if (text_[index_++] != expected) return fail("expected ident");
    }
    return true;
  }

  bool parse_array(Json& out, JsonSource& source) {
    out = Json::array();
    // `first` tells "[]" from "[1,]": a closing bracket is accepted at the top of the loop, but
    // after a comma it is a trailing comma.
    for (bool first = true;; first = false) {
      int c = skip_blanks();
      if (c < 0) return fail_at_next("EOF while parsing a list");
      if (c == ']') break;
      if (!first) {
        if (c != ',') return fail_at_next("expected `,` or `]`");
        ++index_;
        c = skip_blanks();
        if (c == ']') return fail_at_next("trailing comma");
        if (c < 0) return fail_at_next("EOF while parsing a value");
      }
      Json element;
      JsonSource element_source;
      if (!parse_value(element, element_source)) return false;
      auto& elements = out.get_ref<Json::array_t&>();
      // Argument payloads never show positions, so a run of scalars (a file's bytes) keeps no
      // sources until an element that may hold keys seen twice turns up.
      bool keep_source = duplicates_ == DuplicateKeys::Refuse || element.is_structured() ||
                         !source.children.empty();
      if (keep_source) {
        // Pads the list with empty records for the scalars skipped so far, so that children[i]
        // still belongs to element i. In "[1,2,{}]" with repeated keys allowed, the list grows to
        // 2 and the object's record lands at index 2. Without the padding it would be taken for
        // element 0.
        source.children.resize(elements.size());
        source.children.push_back(std::move(element_source));
      }
      elements.push_back(std::move(element));
    }
    ++index_;
    return true;
  }

  bool parse_object(Json& out, JsonSource& source) {
    out = Json::object();
    // The ordered object is a vector of pairs underneath. While this loop runs, entries and
    // source.children must grow together, because child() uses one index for both.
    auto& entries = static_cast<ObjectEntries&>(out.get_ref<Json::object_t&>());
    std::unordered_map<std::string, std::size_t> key_index;
    for (bool first = true;; first = false) {
      int c = skip_blanks();
      if (c < 0) return fail_at_next("EOF while parsing an object");
      if (c == '}') break;
      if (!first) {
        if (c != ',') return fail_at_next("expected `,` or `}`");
        ++index_;
        // No check here: the tests below serve both the first key and a key after a comma. A "}"
        // can reach them only after a comma, as the first one has already left the loop.
        c = skip_blanks();
      }
      if (c == '}') return fail_at_next("trailing comma");
      if (c < 0) return fail_at_next("EOF while parsing a value");
      if (c != '"') return fail_at_next("key must be a string");
      ++index_;
      std::string key;
      if (!parse_string(key)) return false;
      skip_blanks();
      JsonSource member_source;
      // Taken after the blanks that follow the key, so it points at the colon when the text is
      // well formed.
      member_source.after_key = here();

      std::optional<std::size_t> earlier = find_key(entries, key_index, key);
      // Refused before the colon and the value are looked at, so the message stands right after
      // the repeated key.
      if (earlier && duplicates_ == DuplicateKeys::Refuse) {
        return fail(fmt::format("duplicate field `{}`", key));
      }
      int colon = peek();
      if (colon < 0) return fail_at_next("EOF while parsing an object");
      if (colon != ':') return fail_at_next("expected `:`");
      ++index_;
      Json member;
      if (!parse_value(member, member_source)) return false;

      // The last value wins but keeps the first one's place: {"a":1,"b":2,"a":3} becomes a = 3, b
      // = 2. The source record is replaced too, so that positions match the value kept.
      if (earlier) {
        entries[*earlier].second = std::move(member);
        source.children[*earlier] = std::move(member_source);
        auto& seen_twice = source.duplicate_keys;
        // A key met three or more times is still listed once.
        if (std::find(seen_twice.begin(), seen_twice.end(), key) == seen_twice.end()) {
          seen_twice.push_back(std::move(key));
        }
        continue;
      }
      if (!key_index.empty() || entries.size() == kLinearKeySearchLimit) {
        if (key_index.empty()) {
          // The 17th distinct key builds the index: the 16 entries already read are entered first,
          // then the new key with position 16. From then on find_key() asks the index alone, so
          // each later key must be added too.
          for (std::size_t i = 0; i < entries.size(); ++i) key_index.emplace(entries[i].first, i);
        }
        // Must come before the key is moved into the entries below, and takes their size as the
        // position the new member is about to get.
        key_index.emplace(key, entries.size());
      }
      entries.emplace_back(std::move(key), std::move(member));
      source.children.push_back(std::move(member_source));
    }
    ++index_;
    return true;
  }

  static std::optional<std::size_t> find_key(
      const ObjectEntries& entries, const std::unordered_map<std::string, std::size_t>& index,
      const std::string& key) {
    // An empty index means the object is still small enough to search entry by entry, not that the
    // key is missing.
    if (!index.empty()) {
      auto found = index.find(key);
      if (found == index.end()) return std::nullopt;
      return found->second;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].first == key) return i;
    }
    return std::nullopt;
  }

  // After the opening quote; consumes the closing one.
  bool parse_string(std::string& out) {
    // Plain bytes are copied in runs up to the next quote, backslash or control byte; an escape
    // appends its decoded form and a new run starts after it.
    std::size_t run_start = index_;
    while (true) {
      while (index_ < text_.size()) {
        auto c = static_cast<unsigned char>(text_[index_]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        ++index_;
      }
      if (index_ == text_.size()) return fail("EOF while parsing a string");
      char c = text_[index_];
      out.append(text_.substr(run_start, index_ - run_start));
      ++index_;
      if (c == '"') {
        // Checked once over the whole decoded string. Escapes add only valid UTF-8, so a failure
        // here comes from raw bytes in the text, and it is reported after the closing quote.
        if (!text::is_valid_utf8(out)) return fail("invalid unicode code point");
        return true;
      }
      if (c != '\\')
        return fail("control character (\\u0000-\\u001F) found while parsing a string");
      if (!parse_escape(out)) return false;
      run_start = index_;
    }
  }

  bool parse_escape(std::string& out) {
    if (index_ == text_.size()) return fail("EOF while parsing a string");
    // The letter is consumed before it is judged, so an unknown escape is reported at that letter.
    char c = text_[index_++];
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out.push_back(c);
        return true;
      case 'b':
        out.push_back('\b');
        return true;
      case 'f':
        out.push_back('\f');
        return true;
      case 'n':
        out.push_back('\n');
        return true;
      case 'r':
        out.push_back('\r');
        return true;
      case 't':
        out.push_back('\t');
        return true;
      case 'u':
        return parse_unicode_escape(out);
      default:
        return fail("invalid escape");
    }
  }

  bool parse_hex4(std::uint32_t& out) {
    if (text_.size() - index_ < 4) {
      // Moves to the end first, so that the failure names the end of the text and not the start of
      // the short escape.
      index_ = text_.size();
      return fail("EOF while parsing a string");
    }
    std::uint32_t value = 0;
    bool valid = true;
    for (std::size_t i = 0; i < 4; ++i) {
      int digit = text::ascii_hex_value(text_[index_ + i]);
      valid = valid && digit >= 0;
      // A bad digit counts as 0 to keep the shifting well defined; `valid` remembers it. All four
      // bytes are consumed before the failure, which therefore stands after the fourth.
      value = (value << 4) | static_cast<std::uint32_t>(std::max(digit, 0));
    }
    index_ += 4;
    if (!valid) return fail("invalid escape");
    out = value;
    return true;
  }

  // After "\u": one code point, or a surrogate pair written as two escapes.
  bool parse_unicode_escape(std::string& out) {
    std::uint32_t first = 0;
    if (!parse_hex4(first)) return false;
    if (first >= 0xDC00 && first <= 0xDFFF) return fail("lone leading surrogate in hex escape");
    // Outside the surrogate range one escape is a whole code point; what remains below is a high
    // surrogate, which needs a low one right after it.
    if (first < 0xD800 || first > 0xDBFF) {
      append_utf8(first, out);
      return true;
    }
    for (char expected : {'\\', 'u'}) {
      if (index_ == text_.size()) return fail("EOF while parsing a string");
      if (text_[index_++] != expected) return fail("unexpected end of hex escape");
    }
    std::uint32_t second = 0;
    if (!parse_hex4(second)) return false;
    if (second < 0xDC00 || second > 0xDFFF) return fail("lone leading surrogate in hex escape");
    // Each half carries ten bits. D83D and DE00 give 0x3D << 10 = 0xF400, with 0x200 added 0xF600,
    // and plus 0x10000 the code point 0x1F600.
    append_utf8((((first - 0xD800) << 10) | (second - 0xDC00)) + 0x10000, out);
    return true;
  }

  // After the sign, if any. Integers that fit stay integers (u64, or i64 when negative);
  // fractions, exponents, larger integers and "-0" become doubles, read correctly rounded.
  bool parse_number(bool positive, Json& out) {
    // Steps back over the sign, which parse_value() has consumed, so that read_double() sees the
    // number whole.
    std::size_t number_start = positive ? index_ : index_ - 1;
    if (index_ == text_.size()) return fail("EOF while parsing a value");
    char lead = text_[index_++];
    std::uint64_t significand = 0;
    bool integral_fits = true;
    if (lead == '0') {
      if (is_digit(peek())) return fail_at_next("invalid number");
    } else if (lead >= '1' && lead <= '9') {
      significand = static_cast<std::uint64_t>(lead - '0');
      while (is_digit(peek())) {
        auto digit = static_cast<std::uint64_t>(text_[index_] - '0');
        // Asks whether the next digit still fits before multiplying, since unsigned overflow would
        // wrap unnoticed. From 1844674407370955161 a 5 still fits (the largest u64) and a 6 does
        // not. After that the digits are only stepped over, and the number is read again from the
        // text as a double.
        if (integral_fits &&
            significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
          integral_fits = false;
        }
        if (integral_fits) significand = significand * 10 + digit;
        ++index_;
      }
    } else {
      return fail("invalid number");
    }

    bool is_float = !integral_fits;
    if (peek() == '.') {
      is_float = true;
      ++index_;
      std::size_t digits_start = index_;
      while (is_digit(peek())) ++index_;
      // At least one digit must follow the point, so "1." and "1.e5" fail.
      if (index_ == digits_start) {
        return fail_at_next(peek() < 0 ? "EOF while parsing a value" : "invalid number");
      }
    }
    if (peek() == 'e' || peek() == 'E') {
      is_float = true;
      std::optional<Exponent> exponent = scan_exponent(number_start);
      if (!exponent) return false;
      if (*exponent == Exponent::TowardZero) {
        out = positive ? 0.0 : -0.0;
        return true;
      }
    }

    if (!is_float) {
      if (positive) {
        out = significand;
      } else if (significand == 0) {
        // An integer has no negative zero, so the sign survives only in a double.
        out = -0.0;
      } else if (significand <= kNegativeLimit) {
        // Negated while unsigned, because 2^63 has no positive i64 form: 0 - 2^63 wraps to 2^63,
        // which converts to the smallest i64.
        out = static_cast<std::int64_t>(0 - significand);
      } else {
        // Below the i64 range, as in -9223372036854775809: read as a double instead.
        is_float = true;
      }
    }
    if (!is_float) return true;
    return read_double(number_start, out);
  }

  // 2^63, the magnitude of the smallest i64; the addition is done unsigned because it would
  // overflow in i64.
  static constexpr std::uint64_t kNegativeLimit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;

  // Usable leaves the number to read_double(); TowardZero has the caller store a zero with the
  // number's sign and skip the conversion.
  enum class Exponent { Usable, TowardZero };

  // At "e" or "E". An exponent beyond 32 bits makes the number a zero when it points below zero
  // (or the digits are all zeros), and a failure otherwise.
  std::optional<Exponent> scan_exponent(std::size_t number_start) {
    ++index_;
    bool positive_exponent = true;
    if (peek() == '+' || peek() == '-') {
      positive_exponent = peek() == '+';
      ++index_;
    }
    if (index_ == text_.size()) return failed("EOF while parsing a value");
    char first = text_[index_++];
    if (!is_digit(first)) return failed("invalid number");
    std::int64_t exponent = first - '0';
    while (is_digit(peek())) {
      exponent = exponent * 10 + (text_[index_++] - '0');
      // Leaving at the first value beyond 32 bits also keeps the i64 from overflowing, however
      // long the exponent is. "1e9999999999" fails, while "1e-9999999999" and "0e9999999999"
      // become zero.
      if (exponent > std::numeric_limits<std::int32_t>::max()) {
        if (!digits_are_zero(number_start) && positive_exponent) {
          return failed("number out of range");
        }
        while (is_digit(peek())) ++index_;
        return Exponent::TowardZero;
      }
    }
    return Exponent::Usable;
  }

  // Lets a function that returns an optional record a failure and return in one statement, as
  // fail() does for those returning bool.
  std::nullopt_t failed(std::string_view message) {
    fail(message);
    return std::nullopt;
  }

  bool digits_are_zero(std::size_t number_start) const {
    for (std::size_t i = number_start; i < index_; ++i) {
      char c = text_[i];
      // The exponent's own digits must not count, or "0e5" would not pass for zero.
      if (c == 'e' || c == 'E') break;
      if (c >= '1' && c <= '9') return false;
    }
    return true;
  }

  bool read_double(std::size_t number_start, Json& out) {
    std::string_view number = text_.substr(number_start, index_ - number_start);
    double value = 0;
    auto [rest, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
      // std::from_chars reports too large and too small alike and leaves the value unset, so the
      // sign of the decimal exponent decides: "1e400" fails, "1e-400" becomes 0.0.
      if (decimal_exponent(number) > 0) return fail("number out of range");
      value = number.front() == '-' ? -0.0 : 0.0;
    } else if (error != std::errc() || rest != number.data() + number.size()) {
      return fail("invalid number");  // not reached: the syntax was checked above
    }
    out = value;
    return true;
  }

  // The power of ten of the first non-zero digit of a well-formed number that is not zero;
  // only its sign matters, to tell a number too large from one too small for a double.
  static std::int64_t decimal_exponent(std::string_view number) {
    std::size_t exponent_at = number.find_first_of("eE");
    std::string_view mantissa = number.substr(0, exponent_at);
    if (mantissa.front() == '-') mantissa.remove_prefix(1);
    std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    std::size_t lead = mantissa.find_first_of("123456789");
    // "123.4" has its point at 3 and its first non-zero digit at 0, giving 2; "0.001" has them at
    // 1 and 4, giving -3. A number without a point counts as having it after the last digit.
    std::int64_t power = lead < point ? static_cast<std::int64_t>(point - lead - 1)
                                      : -static_cast<std::int64_t>(lead - point);
    std::int64_t exponent = 0;
    if (exponent_at != std::string_view::npos) {
      std::string_view digits = number.substr(exponent_at + 1);
      bool negative = digits.front() == '-';
      // std::from_chars would refuse the plus sign. The value fits, since scan_exponent() has let
      // through only exponents of 32 bits.
      if (digits.front() == '-' || digits.front() == '+') digits.remove_prefix(1);
      std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
      if (negative) exponent = -exponent;
    }
    return power + exponent;
  }

  std::string_view text_;
  DuplicateKeys duplicates_;
  // Never beyond the text's size; the subtraction in parse_hex4() depends on that.
  std::size_t index_ = 0;
  std::size_t line_ = 1;
  // Offset of the current line's first byte; columns are counted from it.
  std::size_t line_start_ = 0;
  std::size_t depth_ = 0;
  std::string error_;
};

}  // namespace

// Makes a fresh parser for each call, so no state passes from one text to the next.
std::expected<ParsedJson, std::string> parse_json_text(std::string_view text,
                                                       DuplicateKeys duplicates) {
  return TextParser(text, duplicates).run();
}

}  // namespace vellumark::records
