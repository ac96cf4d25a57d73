#pragma once

// The JSON forms of stored attachments: a dropped file's record and an image read back.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "records/record_fields.h"

namespace vellumark::agent_sessions {

// A file's content, written as a list of numbers 0..255 straight from the bytes it holds (one
// number per byte in memory would weigh eight times the 10 MiB an attachment may have).
struct AttachmentBytes {
  using produced_item = std::uint8_t;
  std::string bytes;

  template <class Visit>
  void for_each_item(Visit&& visit) const {
    for (char byte : bytes) visit(static_cast<std::uint8_t>(byte));
  }
  friend bool operator==(const AttachmentBytes&, const AttachmentBytes&) = default;
};

// One dropped file as stored: kind "image" with its bytes and MIME type, or "file" with null.
struct AgentAttachment {
  std::string kind;
  std::string name;
  std::string path;
  std::optional<AttachmentBytes> bytes;
  std::optional<std::string> mimeType;
};

constexpr auto record_description(records::Tag<AgentAttachment>) {
  using A = AgentAttachment;
  return records::describe<A>(
      "AgentAttachment", records::field("kind", &A::kind), records::path_field("name", &A::name),
      records::path_field("path", &A::path), records::field("bytes", &A::bytes),
      records::field("mimeType", &A::mimeType));
}

// A stored image read back, with the path as the caller gave it.
struct ClipboardImage {
  std::string path;
  AttachmentBytes bytes;
  std::string mimeType;
};

constexpr auto record_description(records::Tag<ClipboardImage>) {
  using C = ClipboardImage;
  return records::describe<C>("ClipboardImage", records::field("path", &C::path),
                              records::field("bytes", &C::bytes),
                              records::field("mimeType", &C::mimeType));
}

}  // namespace vellumark::agent_sessions
