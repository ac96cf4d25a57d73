/*
 * Turns a page's request for a file or folder into a GTK native chooser, and the user's choice
 * into JSON on the call's reply. show_file_dialog configures the chooser, connects on_response
 * with a heap-allocated Pending, shows the dialog and returns without waiting. The answer comes
 * later from on_response, which settles the reply and then releases both the Pending and the
 * dialog.
 */
#include "platform/gtk/native_dialogs.h"

#include <filesystem>
#include <string>

namespace vellumark::platform::gtk {
namespace {

std::string text_option(const nlohmann::json& options, const char* key) {
  auto member = options.find(key);
  return member != options.end() && member->is_string() ? member->get<std::string>()
                                                        : std::string();
}

// Entries that are not objects and extensions that are not strings are skipped, so one bad item
// does not lose the rest. Extensions come without their dot: "md" becomes the pattern "*.md".
void add_filters(GtkFileChooser* chooser, const nlohmann::json& options) {
  auto filters = options.find("filters");
  if (filters == options.end() || !filters->is_array()) return;
  for (const nlohmann::json& entry : *filters) {
    if (!entry.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, text_option(entry, "name").c_str());
    auto extensions = entry.find("extensions");
    if (extensions != entry.end() && extensions->is_array()) {
      for (const nlohmann::json& extension : *extensions) {
        if (extension.is_string()) {
          gtk_file_filter_add_pattern(filter, ("*." + extension.get<std::string>()).c_str());
        }
      }
    }
    // The chooser takes over the new filter's floating reference, so nothing is released here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

struct Pending {
  std::shared_ptr<CallReply> reply;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  if (response == GTK_RESPONSE_ACCEPT) {
    char* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    nlohmann::json path = chosen ? nlohmann::json(std::string(chosen)) : nlohmann::json();
    g_free(chosen);
    // File names are bytes here and need not be UTF-8; without the replace handler dump would
    // throw on such a name.
    pending->reply->resolve(path.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  } else {
    pending->reply->resolve("null");
  }
  delete pending;
  // Gives up the reference that gtk_file_chooser_native_new returned, which kept the dialog alive
  // while it was shown.
  g_object_unref(dialog);
}

}  // namespace

void show_file_dialog(GtkWindow* parent, FileDialogKind kind, const nlohmann::json& options,
                      std::shared_ptr<CallReply> reply) {
  bool directory = options.value("directory", false);
  // Save is tested first, so "directory" matters only for Open.
  GtkFileChooserAction action = kind == FileDialogKind::Save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : directory                  ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                             : GTK_FILE_CHOOSER_ACTION_OPEN;
  std::string title = text_option(options, "title");
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), parent, action, kind == FileDialogKind::Save ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  if (kind == FileDialogKind::Save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  std::string start = text_option(options, "defaultPath");
  std::error_code error;
  if (!start.empty()) {
    // With an error_code a failed lookup gives false instead of throwing, and the path then counts
    // as a file to be named.
    if (std::filesystem::is_directory(start, error)) {
      gtk_file_chooser_set_current_folder(chooser, start.c_str());
    } else if (kind == FileDialogKind::Save) {
      // "/tmp/out/notes.md" starts in /tmp/out with notes.md as the suggested name; a bare
      // "notes.md" sets just the name.
      std::filesystem::path path(start);
      if (path.has_parent_path()) {
        gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
      }
      gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
    }
  }
  add_filters(chooser, options);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), new Pending{std::move(reply)});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace vellumark::platform::gtk
