/*
 * Answers WebKit's requests for vellumark: addresses from the assets held in the generated
 * context. Registration creates a state object that WebKit passes to serve with each request and
 * deletes together with the registration. serve looks up the path, wraps the body in a stream and
 * finishes the request with either a response or an error.
 */
#include "platform/gtk/asset_scheme.h"

#include <libsoup/soup.h>

#include <string>

#include "context/asset_server.h"

namespace vellumark::platform::gtk {
namespace {

// The context is borrowed, not copied: it has to outlive the web context that the scheme is
// registered on.
struct SchemeState {
  const context::GeneratedContext* context;
  std::function<void(std::string_view)> log;
};

// Decides which types are given a charset: "text/html" is sent as "text/html; charset=utf-8",
// while "image/png" stays as it is.
bool is_text(std::string_view type) {
  return type.starts_with("text/") || type == "application/json";
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  auto* state = static_cast<SchemeState*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto served = context::serve_asset(state->context->config, *state->context->assets,
                                     path ? path : "/", state->log);
  if (!served) {
    // Whatever the reason, the page sees a not-found error; the reason itself travels as the
    // message.
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, served.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The body moves to the heap because WebKit may read the stream after this function has
  // returned. The GBytes points into that string without copying it and deletes it when its last
  // reference goes.
  auto* body = new std::string(std::move(served->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); },
      body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  std::string content_type = served->content_type;
  if (is_text(content_type)) content_type += "; charset=utf-8";
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  // Module scripts and style sheets load in CORS mode, even from the page's own origin.
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", context::kAppOrigin);
  soup_message_headers_append(headers, "Access-Control-Expose-Headers", "Content-Security-Policy");
  if (served->security_policy) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                served->security_policy->c_str());
  }
  // The response takes ownership of the headers, so they are not released here.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // These drop only this function's own references; WebKit keeps the ones it needs to finish
  // sending.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* web_context, const context::GeneratedContext& context,
                           std::function<void(std::string_view)> log) {
  auto* state = new SchemeState{&context, std::move(log)};
  webkit_web_context_register_uri_scheme(
      web_context, "vellumark", serve, state,
      [](gpointer owned) { delete static_cast<SchemeState*>(owned); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  // Secure but not local: WebKit refuses a local scheme's pages the blob addresses they make
  // themselves, and the page shows previewed images only from blob addresses.
  webkit_security_manager_register_uri_scheme_as_secure(security, "vellumark");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "vellumark");
}

}  // namespace vellumark::platform::gtk
