#pragma once

// What the repository's reads make of the values git prints.

#include <filesystem>
#include <string>
#include <string_view>

#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {

// A printed path as it stands when absolute, else below the folder it is relative to.
inline std::filesystem::path against(const std::filesystem::path& base,
                                     const std::string& printed) {
  std::filesystem::path candidate(printed);
  return candidate.is_absolute() ? candidate : base / candidate;
}

// Printed bytes as text (invalid UTF-8 replaced), without the white space around it.
inline std::string trimmed_text(std::string_view bytes) {
  return std::string(trim_unicode_space(text::to_utf8_lossy(bytes)));
}

}  // namespace vellumark
