#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/gtk/shell_builder.h"

namespace vellumark::platform::gtk {

class GtkShell;

// Runs one admitted "plugin:{group}|{command}" call of the page in the window `label`.
// False when this shell does not implement the command.
bool handle_shell_command(GtkShell& shell, const std::string& label, const std::string& name,
                          const std::string& payload_json, const std::shared_ptr<CallReply>& reply);

}  // namespace vellumark::platform::gtk
