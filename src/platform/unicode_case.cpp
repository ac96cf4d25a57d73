#include "platform/unicode_case.h"

#include <glib.h>

#include <clocale>
#include <string>
#include <string_view>

namespace vellumark::platform {

std::string utf8_lowercase(std::string_view valid_utf8) {
  gchar* lowered = g_utf8_strdown(valid_utf8.data(), static_cast<gssize>(valid_utf8.size()));
  std::string result(lowered);
  g_free(lowered);
  return result;
}

std::string lowercase_mapping_name() {
  // GLib tells languages apart by the first two letters of the locale of character types, and
  // maps otherwise only for Azeri, Turkish and Lithuanian.
  std::string language;
  if (const char* locale = std::setlocale(LC_CTYPE, nullptr); locale != nullptr) {
    std::string_view name(locale);
    for (std::string_view special : {"az", "tr", "lt"})
      if (name.starts_with(special)) language = special;
  }
  return "glib " + std::to_string(glib_major_version) + "." + std::to_string(glib_minor_version) +
         "." + std::to_string(glib_micro_version) + (language.empty() ? "" : " " + language);
}

}  // namespace vellumark::platform
