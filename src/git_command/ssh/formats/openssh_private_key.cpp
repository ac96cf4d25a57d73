#include "git_command/ssh/formats/openssh_private_key.h"

#include <cstdint>

#include "git_command/ssh/formats/base64_digest.h"
#include "git_command/ssh/formats/ssh_public_key_text.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

constexpr std::string_view kOpening = "-----BEGIN OPENSSH PRIVATE KEY-----";
constexpr std::string_view kClosing = "-----END OPENSSH PRIVATE KEY-----";
constexpr std::string_view kMagic{"openssh-key-v1\0", 15};

// Reads the key format's fields from the front of the bytes; every read checks the length.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : rest_(bytes) {}

  bool take_literal(std::string_view literal) {
    if (!rest_.starts_with(literal)) return false;
    rest_.remove_prefix(literal.size());
    return true;
  }
  std::optional<std::uint32_t> take_u32() {
    if (rest_.size() < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(rest_[i]);
    rest_.remove_prefix(4);
    return value;
  }
  std::optional<std::string_view> take_string() {
    std::optional<std::uint32_t> length = take_u32();
    if (!length || *length > rest_.size()) return std::nullopt;
    std::string_view value = rest_.substr(0, *length);
    rest_.remove_prefix(*length);
    return value;
  }
  bool empty() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

bool ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

}  // namespace

std::optional<std::string> encrypted_openssh_public_key_from_text(std::string_view file_text) {
  if (!text::is_valid_utf8(file_text)) return std::nullopt;
  std::string_view armoured = trim_unicode_space(file_text);
  if (armoured.size() < kOpening.size() + kClosing.size() || !armoured.starts_with(kOpening) ||
      !armoured.ends_with(kClosing)) {
    return std::nullopt;
  }
  std::string_view inner =
      armoured.substr(kOpening.size(), armoured.size() - kOpening.size() - kClosing.size());
  std::string body;
  body.reserve(inner.size());
  for (char c : inner) {
    if (!ascii_space(c)) body += c;
  }
  std::optional<std::string> bytes = decode_base64(body, true);
  if (!bytes) return std::nullopt;

  FieldReader reader(*bytes);
  if (!reader.take_literal(kMagic)) return std::nullopt;
  std::optional<std::string_view> cipher = reader.take_string();
  if (!cipher || *cipher == "none") return std::nullopt;
  if (!reader.take_string() || !reader.take_string()) return std::nullopt;  // KDF and options
  if (reader.take_u32() != 1u) return std::nullopt;
  std::optional<std::string_view> blob = reader.take_string();
  if (!blob || blob->size() < 4) return std::nullopt;
  if (!reader.take_string() || !reader.empty()) return std::nullopt;  // the private section

  FieldReader blob_reader(*blob);
  std::optional<std::string_view> key_type = blob_reader.take_string();
  if (!key_type || !text::is_valid_utf8(*key_type)) return std::nullopt;
  std::string line(*key_type);
  line += ' ';
  line += encode_base64(*blob, true);
  return normalize_ssh_public_key(line);
}

}  // namespace vellumark
