// Reads arbitrary bytes as JSON text in both duplicate-key modes; whatever parses must write
// back (compact and pretty) as text that parses to the same value.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "records/json_text.h"
#include "records/json_writer.h"

namespace {

using vellumark::fuzz::check;
using vellumark::records::DuplicateKeys;
using vellumark::records::JsonWriter;
using vellumark::records::parse_json_text;

void check_round_trip(const nlohmann::ordered_json& value, JsonWriter::Style style) {
  JsonWriter writer(style);
  writer.json(value);
  auto text = std::move(writer).finish();
  check(text.has_value());
  auto again = parse_json_text(*text, DuplicateKeys::Refuse);
  check(again.has_value());
  check(again->value == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = vellumark::fuzz::input_text(data, size);
  auto refused = parse_json_text(text, DuplicateKeys::Refuse);
  auto recorded = parse_json_text(text, DuplicateKeys::Record);

  // The modes differ only on keys given twice.
  if (refused) {
    check(recorded.has_value() && recorded->value == refused->value);
    check(recorded->source.duplicate_keys.empty());
  }
  if (!recorded) {
    check(!refused);
    check(refused.error() == recorded.error() || refused.error().starts_with("duplicate field `"));
  }
  if (!refused) check(refused.error().find(" at line ") != std::string::npos);

  if (recorded) {
    check_round_trip(recorded->value, JsonWriter::Style::Compact);
    check_round_trip(recorded->value, JsonWriter::Style::Pretty);
  }
  return 0;
}
