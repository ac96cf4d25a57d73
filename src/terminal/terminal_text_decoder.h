#pragma once

#include <string>
#include <string_view>

namespace vellumark::terminal {

// Turns a terminal's output, read in pieces, into UTF-8 text. A character cut by the end of a
// read is held back and finished by the next read; every ill-formed sequence becomes U+FFFD.
class TerminalTextDecoder {
 public:
  std::string decode(std::string_view bytes);
  // What is held back when the stream ends, as U+FFFD.
  std::string finish();

 private:
  std::string carried_;
};

}  // namespace vellumark::terminal
