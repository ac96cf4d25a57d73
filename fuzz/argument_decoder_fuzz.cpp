// Reads arbitrary bytes as one call of the interface: a first line naming the command, then its
// JSON payload, decoded by that command's argument signature from the command table. A first
// line that names no command is read as a signature of its own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "commands/command_table.h"
#include "fuzz_input.h"
#include "records/argument_reader.h"
#include "records/argument_signature.h"
#include "records/command_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellumark;
  std::string_view text = fuzz::input_text(data, size);
  std::size_t line_end = text.find('\n');
  if (line_end == std::string_view::npos) return 0;
  std::string_view head = text.substr(0, line_end);
  std::string_view payload_text = text.substr(line_end + 1);

  const CommandRow* row = find_command(head);
  std::string_view signature_text = row ? std::string_view(row->arguments) : head;
  if (signature_text == "?") return 0;
  auto signature = records::parse_argument_signature(signature_text);
  // Every signature of the table reads.
  fuzz::check(signature.has_value() || row == nullptr);
  if (!signature) return 0;

  auto payload = records::CommandPayload::from_text(payload_text);
  if (!payload) return 0;
  records::ArgumentReader reader(row ? row->name : "fuzz_command", *payload);
  auto valid = records::validate_arguments(*signature, reader);
  if (!valid) {
    // Every failure names its key and command.
    fuzz::check(valid.error().starts_with("invalid args `"));
  }
  return 0;
}
