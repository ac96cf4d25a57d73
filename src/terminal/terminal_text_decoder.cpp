#include "terminal/terminal_text_decoder.h"

#include "text/utf8.h"

namespace vellumark::terminal {
namespace {

// How many bytes a sequence with this lead byte has; 0 for a byte that cannot lead one.
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Where the unfinished character at the end of the bytes begins (the size when there is none):
// a lead byte in the last three bytes whose continuation bytes so far are well-formed.
std::size_t unfinished_tail(std::string_view bytes) {
  std::size_t size = bytes.size();
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    auto byte = static_cast<unsigned char>(bytes[size - back]);
    if ((byte & 0xC0) == 0x80) continue;
    std::size_t length = sequence_length(byte);
    if (length <= back) return size;
    // The first continuation byte's range depends on the lead (no overlongs, no surrogates).
    if (back >= 2) {
      auto second = static_cast<unsigned char>(bytes[size - back + 1]);
      unsigned char low = byte == 0xE0 ? 0xA0 : byte == 0xF0 ? 0x90 : 0x80;
      unsigned char high = byte == 0xED ? 0x9F : byte == 0xF4 ? 0x8F : 0xBF;
      if (second < low || second > high) return size;
    }
    return size - back;
  }
  return size;
}

}  // namespace

std::string TerminalTextDecoder::decode(std::string_view bytes) {
  std::string joined;
  std::string_view input = bytes;
  if (!carried_.empty()) {
    joined = std::move(carried_);
    joined.append(bytes);
    carried_.clear();
    input = joined;
  }
  std::size_t cut = unfinished_tail(input);
  carried_.assign(input.substr(cut));
  return text::to_utf8_lossy(input.substr(0, cut));
}

std::string TerminalTextDecoder::finish() {
  std::string rest = text::to_utf8_lossy(carried_);
  carried_.clear();
  return rest;
}

}  // namespace vellumark::terminal
