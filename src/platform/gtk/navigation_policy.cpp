/*
 * Decides which navigations of a web view proceed. Each decide-policy signal reaches decide, which
 * lets the application's own pages load and ignores other navigations, passing some addresses to
 * the callback that attach_navigation_policy put on the heap.
 */
#include "platform/gtk/navigation_policy.h"

#include <string>

#include "platform/gtk/ipc_bridge.h"

namespace vellumark::platform::gtk {
namespace {

using OpenElsewhere = std::function<void(std::string_view)>;

gboolean decide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // FALSE leaves the remaining decision type, on responses, to WebKit's default handling.
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  std::string address = uri ? uri : "";
  // The type test keeps new-window requests out of this branch, so even an own page does not get a
  // second window.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_own_page(address)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  if (webkit_navigation_action_is_user_gesture(action) && opens_elsewhere(address)) {
    (*static_cast<OpenElsewhere*>(data))(address);
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

bool opens_elsewhere(std::string_view uri) {
  return uri.starts_with("https://") || uri.starts_with("http://") || uri.starts_with("mailto:");
}

void attach_navigation_policy(WebKitWebView* view, OpenElsewhere open_elsewhere) {
  // The closure's destroy notify deletes the callback when the handler is disconnected, at the
  // latest with the view.
  g_signal_connect_data(
      view, "decide-policy", G_CALLBACK(decide), new OpenElsewhere(std::move(open_elsewhere)),
      [](gpointer data, GClosure*) { delete static_cast<OpenElsewhere*>(data); }, GConnectFlags(0));
}

}  // namespace vellumark::platform::gtk
