#include "platform/unicode_case.h"

#include <glib.h>

namespace vellumark::platform {

std::string utf8_lowercase(std::string_view valid_utf8) {
  gchar* lowered = g_utf8_strdown(valid_utf8.data(), static_cast<gssize>(valid_utf8.size()));
  std::string result(lowered);
  g_free(lowered);
  return result;
}

}  // namespace vellumark::platform
