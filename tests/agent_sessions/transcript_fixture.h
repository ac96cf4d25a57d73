#pragma once

// Transcript lines as the agents write them, and a clock the test moves.

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "agent_sessions/session_store_fixture.h"
#include "agent_sessions/transcript_cache.h"
#include "support/json_text.h"
#include "support/temp_dir.h"

namespace vellumark::testing {

namespace fs = std::filesystem;

// A Claude line of one role with a text and a time, as Claude Code writes it.
inline std::string claude_line(const std::string& role, const std::string& text,
                               const std::string& timestamp = "") {
  nlohmann::json record{{"type", role}, {"message", {{"role", role}, {"content", text}}}};
  if (!timestamp.empty()) record["timestamp"] = timestamp;
  return json_text(record) + "\n";
}

// A Codex response item line.
inline std::string codex_line(const std::string& role, const std::string& text,
                              const std::string& timestamp) {
  nlohmann::json record{{"type", "response_item"},
                        {"timestamp", timestamp},
                        {"payload",
                         {{"type", "message"},
                          {"role", role},
                          {"content", {{{"type", "output_text"}, {"text", text}}}}}}};
  return record.dump() + "\n";
}

inline void append_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
}

// The stores of a private home, and a transcript cache on the test's clock.
class TranscriptStoreTest : public SessionStores {
 protected:
  fs::path claude_transcript(const std::string& session_id) const {
    fs::path folder = claude_store() / "-work-project";
    fs::create_directories(folder);
    return folder / (session_id + ".jsonl");
  }
  fs::path codex_folder() const {
    fs::path folder = codex_store() / "2026" / "12" / "16";
    fs::create_directories(folder);
    return folder;
  }
  void advance(std::chrono::milliseconds by) { now_ += by; }

  agent_sessions::TranscriptClock::time_point now_ = agent_sessions::TranscriptClock::now();
  agent_sessions::TranscriptCache cache_{[this] { return now_; }};
};

}  // namespace vellumark::testing
