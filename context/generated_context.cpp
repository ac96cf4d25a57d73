/*
 * Gathers configuration, permissions and a pointer to the embedded assets, uncopied.
 */
#include "context/generated_context.h"

namespace vellumark::context {

GeneratedContext build_generated_context() {
  return GeneratedContext{make_app_config(), build_permission_table(), &embedded_assets()};
}

}  // namespace vellumark::context
