/*
 * Splits git's raw output into records or lines and reads the seconds of its dates. The splitters
 * copy no text: their views point into `output`, which must outlive them. log_records builds on
 * nul_records and relies on it to drop empty pieces. The two date readers share one template and
 * differ only in the number type, which decides what overflows and whether a minus is accepted.
 */
#include "git_command/verbs/git_output_records.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <type_traits>

namespace vellumark {
namespace {

// The value of the digits after an optional sign, `Number` being the record's type; 0 for an
// empty text or a value past the type.
template <typename Number>
std::optional<Number> seconds_as_git_shows(std::string_view printed) {
  if (printed.empty()) return Number{0};
  std::string_view digits = printed;
  const bool negative = digits.front() == '-';
  // Only one sign is taken off, so "+-5" fails the digit check below. The plus must go because
  // std::from_chars does not accept it.
  if (digits.front() == '+' || negative) digits.remove_prefix(1);
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // "-5" is -5 for the signed type but no date for the unsigned one.
  if (negative && std::is_unsigned_v<Number>) return std::nullopt;
  // Read with the sign in place, so that the most negative value still fits.
  const std::string text = negative ? "-" + std::string(digits) : std::string(digits);
  Number value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // 9223372036854775808 is one past the signed 64-bit range and gives 0 there, while the unsigned
  // type still holds it.
  if (error == std::errc::result_out_of_range) return Number{0};
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::int64_t> git_signed_seconds(std::string_view printed) {
  return seconds_as_git_shows<std::int64_t>(printed);
}

std::optional<std::uint64_t> git_unsigned_seconds(std::string_view printed) {
  return seconds_as_git_shows<std::uint64_t>(printed);
}

std::vector<std::string_view> nul_records(std::string_view output) {
  std::vector<std::string_view> records;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\0', start);
    if (end == std::string_view::npos) end = output.size();
    if (end > start) records.push_back(output.substr(start, end - start));
    // Steps over the NUL; after an unterminated last piece this lands past the end and stops the
    // loop.
    start = end + 1;
  }
  return records;
}

std::vector<std::string_view> log_records(std::string_view output) {
  std::vector<std::string_view> records;
  for (std::string_view record : nul_records(output)) {
    // front() needs a non-empty record, which nul_records guarantees. A record of a lone line feed
    // becomes empty here and is dropped below.
    if (record.front() == '\n') record.remove_prefix(1);
    if (!record.empty()) records.push_back(record);
  }
  return records;
}

// Empty lines are kept, unlike the empty pieces of nul_records: "a\r\n\nb" gives "a", "" and "b".
// A closing line feed adds no further line.
std::vector<std::string_view> output_lines(std::string_view output) {
  std::vector<std::string_view> lines;
  while (!output.empty()) {
    std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
  }
  return lines;
}

}  // namespace vellumark
