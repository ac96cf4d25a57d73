/*
 * Turns a double into text by taking the shortest scientific form from std::to_chars, splitting it
 * into digits and exponent, and putting the decimal point back by rules of its own.
 */
#include "records/float_text.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace vellumark::records {

std::string float_text(double value) {
  if (!std::isfinite(value)) return "null";
  std::string out = std::signbit(value) ? "-" : "";
  if (value == 0) return out + "0.0";

  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                    std::chars_format::scientific);
  (void)error;  // 32 bytes always hold a double in scientific form
  std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
  std::size_t e = scientific.find('e');
  std::string digits(scientific.substr(0, e));
  if (digits.size() > 1) digits.erase(1, 1);  // the point after the first digit
  int exponent = 0;
  std::string_view exponent_text = scientific.substr(e + 1);
  // std::from_chars takes no leading plus sign, so "+03" would leave the exponent at 0.
  if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

  // `point` digits stand before the decimal point (10^(point-1) <= |value| < 10^point).
  int length = static_cast<int>(digits.size());
  // 1234.5 arrives as "1.2345e+03": digits "12345", exponent 3, point 4, hence "1234.5". 1e16 has
  // point 17 and falls through to the exponent form.
  int point = exponent + 1;
  if (point >= length && point <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(point - length), '0');
    out += ".0";
  } else if (point > 0 && point <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  } else if (point > -5 && point <= 0) {
    out += "0.";
    // For 0.0001 the point is -3, so three zeros go between "0." and the digit "1".
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out += digits.front();
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(point - 1);
  }
  return out;
}

}  // namespace vellumark::records
