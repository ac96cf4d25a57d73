/*
 * Turns a path into a file URI and hands it to the desktop, either to GIO's launcher or over D-Bus
 * to the file manager. Both functions report failure as text, which take_message draws from the
 * GError that GLib filled in.
 */
#include "platform/desktop_launcher.h"

#include <gio/gio.h>

#include <memory>

namespace vellumark::platform {
namespace {

// Takes over the error and frees it, so the caller's pointer is dangling afterwards and must not
// be used again. The fallback text serves a call that failed without setting an error.
std::string take_message(GError* error, std::string_view otherwise) {
  std::string message = error != nullptr ? error->message : std::string(otherwise);
  g_clear_error(&error);
  return message;
}

std::expected<std::string, std::string> file_uri(const std::string& path) {
  GError* error = nullptr;
  char* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (uri == nullptr) return std::unexpected(take_message(error, "not a file path"));
  std::string text = uri;
  g_free(uri);
  return text;
}

}  // namespace

std::expected<void, std::string> launch_default_application(std::string_view path_or_url) {
  std::string target(path_or_url);
  std::string uri = target;
  // Only a leading slash marks a path; anything else, a relative path included, goes to GIO
  // unchanged as a URI.
  if (target.starts_with('/')) {
    auto converted = file_uri(target);
    if (!converted) return std::unexpected(converted.error());
    uri = *converted;
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    return std::unexpected(take_message(error, "no program opens it"));
  }
  return {};
}

std::expected<void, std::string> show_item_in_file_manager(const std::string& path,
                                                           std::chrono::milliseconds deadline) {
  auto uri = file_uri(path);
  if (!uri) return std::unexpected(uri.error());
  GError* error = nullptr;
  // A connection of its own: the bus the environment names now, closed when done.
  char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (address == nullptr) return std::unexpected(take_message(error, "no session bus"));
  std::unique_ptr<GDBusConnection, void (*)(GDBusConnection*)> connection(
      g_dbus_connection_new_for_address_sync(
          address,
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, &error),
      [](GDBusConnection* made) {
        g_dbus_connection_close_sync(made, nullptr, nullptr);
        g_object_unref(made);
      });
  // The address is freed before the connection is checked, so the failure return does not leak it.
  g_free(address);
  if (!connection) return std::unexpected(take_message(error, "no session bus"));
  const char* uris[] = {uri->c_str(), nullptr};
  // The argument tuple is a floating reference that the call takes over, so only the answer is
  // released here. The uris array needs its closing null, because the format reads it up to there.
  // The answer's content is not looked at: its arrival is the success.
  GVariant* answer = g_dbus_connection_call_sync(
      connection.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, static_cast<int>(deadline.count()), nullptr, &error);
  if (answer == nullptr) return std::unexpected(take_message(error, "no file manager"));
  g_variant_unref(answer);
  return {};
}

}  // namespace vellumark::platform
