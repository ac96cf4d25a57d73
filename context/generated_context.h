#pragma once

#include "context/app_config.h"
#include "context/asset_table.h"
#include "context/permissions.h"

namespace vellumark::context {

// Everything the shell is given at start: the configuration, the permission table of its own
// commands and the embedded interface.
struct GeneratedContext {
  AppConfig config;
  PermissionTable permissions;
  const AssetTable* assets = nullptr;
};

// Built once at start-up, on the thread with the large stack.
GeneratedContext build_generated_context();

}  // namespace vellumark::context
