#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "lib/set_once.h"

namespace vellumark {

inline constexpr std::uintmax_t kDiagnosticsRotationBytes = 2'588'672;
inline constexpr std::size_t kDiagnosticsMaxLineBytes = 16'384;

// The opt-in diagnostics log: one line per record ("{UTC time} {kind} {detail}") in
// "logs/app-diagnostics.log" of the data folder, on while "app-diagnostics-enabled" says
// "true" or the program was started with "-v". It never reports a failure to its caller.
// The process has one (DiagnosticsLog::process()); tests make their own.
class DiagnosticsLog {
 public:
  static DiagnosticsLog& process();

  // The first call wins for the folder; `verbose` is whether "-v" was on the command line.
  void init(const std::filesystem::path& data_dir, bool verbose);
  void record(std::string_view kind, std::string_view detail);
  void record_at(std::int64_t unix_seconds, std::string_view kind, std::string_view detail);
  // Persists the switch (once the log folder is known); returns whether "-v" forces it on.
  bool set_enabled(bool enabled);
  bool enabled() const { return enabled_.load(std::memory_order_relaxed); }
  std::optional<std::filesystem::path> log_path() const;

 private:
  SetOnce<std::filesystem::path> log_dir_;
  std::atomic<bool> verbose_{false};
  std::atomic<bool> enabled_{false};
  std::mutex lock_;
};

// The line of one record as written, without its line feed (cut to the size limit).
std::string format_diagnostic_line(std::int64_t unix_seconds, std::string_view kind,
                                   std::string_view detail);

// True when any element of the command line, the program path included, is exactly "-v".
bool command_line_has_verbose_flag(int argc, const char* const* argv);

// The process-wide log, by the names the rest of the backend uses.
inline void init_app_diagnostics(const std::filesystem::path& data_dir, bool verbose) {
  DiagnosticsLog::process().init(data_dir, verbose);
}
inline void record_app_diagnostic(std::string_view kind, std::string_view detail) {
  DiagnosticsLog::process().record(kind, detail);
}
inline bool set_app_diagnostics_enabled(bool enabled) {
  return DiagnosticsLog::process().set_enabled(enabled);
}
inline std::optional<std::filesystem::path> app_diagnostics_log_path() {
  return DiagnosticsLog::process().log_path();
}

}  // namespace vellumark

namespace vellumark {

// Whether slow git commands are recorded: false at start, then whatever the last
// configure_app_diagnostics made the diagnostics switch.
void set_slow_git_command_logging(bool on);
bool slow_git_command_logging();

}  // namespace vellumark
