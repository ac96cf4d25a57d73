/*
 * Carries one answer from whichever thread produced it back to the page's waiting script message.
 * The public answer methods and the destructor all meet in answer, which lets the first one
 * through and delivers it on the main thread.
 */
#include "platform/gtk/script_reply.h"

#include <nlohmann/json.hpp>

#include "platform/gtk/main_thread.h"

namespace vellumark::platform::gtk {

// Both references are taken here and released in deliver; the destructor leaves them alone because
// it answers itself if nothing else did.
ScriptReply::ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)),
      context_(JSC_CONTEXT(g_object_ref(context))) {}

ScriptReply::~ScriptReply() {
  if (!answered_.load()) reject("the command ended without an answer");
}

// The mark goes in front in place: a reply can be megabytes, and a copy of it costs the
// page's wait as much as writing it did.
void ScriptReply::resolve(std::string json_text) {
  json_text.insert(json_text.begin(), '1');
  answer(std::move(json_text));
}

void ScriptReply::reject(std::string message) { answer("0" + json_string(message)); }

void ScriptReply::reject_with_kind(std::string, const std::string& failure_json) {
  answer("0" + failure_json);
}

void ScriptReply::answer(std::string text) {
  // exchange tests and marks in one step, so of two threads answering at once one goes on and the
  // other's answer is dropped.
  if (answered_.exchange(true)) return;
  // deliver captures these pointers and not this, because the ScriptReply may be gone before the
  // posted work runs.
  WebKitScriptMessageReply* reply = reply_;
  JSCContext* context = context_;
  auto deliver = [reply, context, text = std::move(text)] {
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  };
  if (on_main_thread()) {
    deliver();
  } else {
    post_to_main(std::move(deliver));
  }
}

std::optional<std::string> jsc_object_string(JSCValue* object, const char* key) {
  if (!jsc_value_is_object(object)) return std::nullopt;
  JSCValue* member = jsc_value_object_get_property(object, key);
  std::optional<std::string> text;
  if (member != nullptr && jsc_value_is_string(member)) {
    char* chars = jsc_value_to_string(member);
    text = chars;
    g_free(chars);
  }
  if (member != nullptr) g_object_unref(member);
  return text;
}

// Bytes that are not valid UTF-8 become replacement characters, where dump would otherwise throw.
std::string json_string(std::string_view text) {
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vellumark::platform::gtk
