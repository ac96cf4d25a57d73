#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "platform/gtk/shell_builder.h"

namespace vellumark::platform::gtk {

enum class FileDialogKind { Open, Save };

// Shows the native file or folder chooser over `parent` and answers the call with the chosen
// path, or null when the user cancels. Options: "title", "directory", "defaultPath" and
// "filters" ([{"name", "extensions"}]).
void show_file_dialog(GtkWindow* parent, FileDialogKind kind, const nlohmann::json& options,
                      std::shared_ptr<CallReply> reply);

}  // namespace vellumark::platform::gtk
