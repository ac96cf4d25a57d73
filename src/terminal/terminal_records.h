/*
 * Holds two plain records about a terminal, its output events and its process, each with a
 * constexpr overload, chosen by tag type, that ties field names to members for encoding.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "records/record_fields.h"

namespace vellumark::terminal {

// One piece of a terminal's output on its channel; the last one has `exited` set and no data.
struct TerminalOutputEvent {
  std::string sessionId;
  // UTF-8 text cut at character boundaries, at most kOutputPieceBound bytes from the session's
  // sender.
  std::string data;
  bool exited = false;
};

// A member added to the struct must be listed here too, or the description lacks it.
constexpr auto record_description(records::Tag<TerminalOutputEvent>) {
  return records::describe<TerminalOutputEvent>(
      "TerminalOutputEvent", records::field("sessionId", &TerminalOutputEvent::sessionId),
      records::field("data", &TerminalOutputEvent::data),
      records::field("exited", &TerminalOutputEvent::exited));
}

struct TerminalProcessInfo {
  std::string kind = "unknown";
  std::string command;
  std::optional<std::uint32_t> pid;
};

constexpr auto record_description(records::Tag<TerminalProcessInfo>) {
  return records::describe<TerminalProcessInfo>(
      "TerminalProcessInfo", records::field("kind", &TerminalProcessInfo::kind),
      records::field("command", &TerminalProcessInfo::command),
      records::field("pid", &TerminalProcessInfo::pid));
}

}  // namespace vellumark::terminal
