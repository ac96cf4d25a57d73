#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <optional>
#include <string>

#include "platform/gtk/shell_builder.h"

namespace vellumark::platform::gtk {

// The answer to one script message. The page receives "1" + the result's JSON, or "0" + the
// rejection: its message as a JSON string, or the object that gives the failure's kind beside
// its message. Answered exactly once: a reply dropped unanswered rejects the call; answers from
// other threads are carried to the main thread.
class ScriptReply : public CallReply {
 public:
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context);
  ~ScriptReply() override;
  ScriptReply(const ScriptReply&) = delete;
  ScriptReply& operator=(const ScriptReply&) = delete;

  void resolve(std::string json_text) override;
  void reject(std::string message) override;
  void reject_with_kind(std::string message, const std::string& failure_json) override;

 private:
  void answer(std::string text);

  std::atomic<bool> answered_{false};
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

// The string member `key` of a message object, or nullopt.
std::optional<std::string> jsc_object_string(JSCValue* object, const char* key);

// A message as the JSON string the page receives.
std::string json_string(std::string_view text);

}  // namespace vellumark::platform::gtk
