#pragma once

// An image file of the working tree handed to the interface as its bytes and the MIME type its
// name gives. The content is not inspected; the interface shows it only as an image.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"

namespace vellumark {

inline constexpr std::uint64_t kMostImagePreviewBytes = 26'214'400;

struct ImagePreview {
  std::string mime_type;
  std::vector<std::uint8_t> bytes;
};

// By the extension of the last name (ASCII case folded): png, jpg, jpeg, gif, webp, svg, avif,
// apng. A name without a full stop, or whose only one comes first, has no extension.
std::optional<std::string_view> image_mime_type(std::string_view file_path);

Result<ImagePreview> read_worktree_image_preview(const std::string& path,
                                                 const std::string& file_path);

}  // namespace vellumark
