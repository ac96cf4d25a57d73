// Reads arbitrary bytes as one call of the interface: a first line naming the command, then its
// JSON payload, validated by that command's row of the command table as the dispatcher does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "commands/command_table.h"
#include "fuzz_input.h"
#include "records/argument_reader.h"
#include "records/command_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellumark;
  std::string_view text = fuzz::input_text(data, size);
  std::size_t line_end = text.find('\n');
  if (line_end == std::string_view::npos) return 0;
  const CommandRow* row = find_command(text.substr(0, line_end));
  if (row == nullptr) return 0;

  auto payload = records::CommandPayload::from_text(text.substr(line_end + 1));
  if (!payload) return 0;
  records::ArgumentReader reader(row->name, *payload);
  auto valid = row->validate(reader);
  if (!valid) {
    // Every failure names its key and command.
    fuzz::check(valid.error().starts_with("invalid args `"));
  }
  return 0;
}
