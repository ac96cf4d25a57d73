// Polls of a 40 MiB Claude Code transcript with 20 subagent files, generated under a private
// HOME in /tmp and removed at the end: an unchanged poll (the work, without the IPC) beside one
// stat of the file; the same five polls in a row, the fifth re-checking the 20 subagent files;
// the first load (its last 32 MiB and every subagent file) beside reading and parsing the
// same 32 MiB line by line with the same JSON parser; and a poll after 1 MiB was appended,
// with the bytes it read (from /proc/self/io) against the 1 MiB plus 8 KiB it may read.
// Run: build/bench/agent_transcript_bench. On a shared machine under load 10 (8 cores), 10,540
// items: an unchanged poll 0.45 us beside 0.33 us for the stat (1.34x; 1.36x and 0.97x in
// other runs); five polls 10.9 us, so 2.2 us a poll once the fifth's 20 subagent stats are
// shared out; the first load 231 ms beside 183 ms for parsing the 32 MiB alone (1.27x; 1.21x
// and 1.24x in other runs, one run of 1.58x while the machine was busiest); a 1 MiB increment
// 14 to 20 ms, reading 1,048,700 bytes (the 124 above 1 MiB are the read of /proc/self/io
// itself) of the 1,056,768 it may; peak resident memory 28.9 MiB after the first loads, 44.5
// MiB after the increments (the bench holds a first reply of its own beside the cache).
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "agent_sessions/transcript_lines.h"
#include "agent_sessions/transcript_poll.h"
#include "bench_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vellumark::agent_sessions::TranscriptCache;
using vellumark::agent_sessions::TranscriptClock;
using vellumark::bench::RatioReporter;
using vellumark::bench::report_peak_memory;

constexpr std::uint64_t kTranscriptBytes = 41'943'040;
constexpr int kSubagents = 20;
constexpr std::uint64_t kIncrementBytes = 1'048'576;
const std::string kSession = "3f1e9c2a-7b4d-4e8f-9a61-0c5d2e7b8a14";

// Words for texts that read like prose, so the injected-context test treats them as typed.
std::string prose(std::size_t bytes, int seed) {
  static const char* words[] = {"the",    "test",  "fails", "because", "branch", "merge",
                                "commit", "file",  "we",    "should",  "check",  "first",
                                "then",   "retry", "after", "reading", "output", "again"};
  std::string text;
  for (int i = seed; text.size() < bytes; ++i) {
    text += words[(i * 7) % 18];
    text += ' ';
  }
  return text;
}

std::string timestamp(int second) {
  return fmt::format("2026-12-16T{:02}:{:02}:{:02}.000Z", 8 + second / 3600, second / 60 % 60,
                     second % 60);
}

json base_record(const std::string& type, int turn, bool sidechain) {
  return {{"parentUuid", fmt::format("p-{}", turn)},
          {"isSidechain", sidechain},
          {"userType", "external"},
          {"cwd", "/work/project"},
          {"sessionId", kSession},
          {"version", "2.0.14"},
          {"gitBranch", "main"},
          {"type", type},
          {"uuid", fmt::format("u-{}-{}", type, turn)},
          {"timestamp", timestamp(turn)}};
}

// One turn as Claude Code writes it: a prompt, an answer, a tool call and its output (the last
// two give no item), about 6.5 KB.
std::string turn_lines(int turn, bool sidechain, const std::string& agent_id = "") {
  std::string lines;
  auto add = [&](json record) {
    if (sidechain) record["agentId"] = agent_id;
    lines += record.dump() + "\n";
  };
  json prompt = base_record("user", turn, sidechain);
  prompt["message"] = {{"role", "user"}, {"content", prose(200, turn)}};
  add(prompt);
  json answer = base_record("assistant", turn, sidechain);
  answer["message"] = {{"id", fmt::format("msg_{}", turn)},
                       {"type", "message"},
                       {"role", "assistant"},
                       {"model", "claude-sonnet"},
                       {"content", {{{"type", "text"}, {"text", prose(800, turn + 1)}}}},
                       {"stop_reason", nullptr},
                       {"usage", {{"input_tokens", 1200}, {"output_tokens", 180}}}};
  add(answer);
  json call = base_record("assistant", turn, sidechain);
  call["message"] = {{"id", fmt::format("msg_{}_tool", turn)},
                     {"role", "assistant"},
                     {"content",
                      {{{"type", "tool_use"},
                        {"id", fmt::format("toolu_{}", turn)},
                        {"name", "Bash"},
                        {"input", {{"command", prose(1000, turn + 2)}}}}}}};
  add(call);
  json output = base_record("user", turn, sidechain);
  output["message"] = {{"role", "user"},
                       {"content",
                        {{{"type", "tool_result"},
                          {"tool_use_id", fmt::format("toolu_{}", turn)},
                          {"content", prose(3000, turn + 3)}}}}};
  output["toolUseResult"] = {{"stdout", "ok"}, {"stderr", ""}};
  add(output);
  return lines;
}

struct Store {
  fs::path transcript;
  int turns = 0;
};

Store& store() {
  static Store made = [] {
    Store generated;
    const char* home = std::getenv("HOME");
    fs::path project = fs::path(home) / ".claude" / "projects" / "-work-project";
    fs::create_directories(project / kSession / "subagents");
    generated.transcript = project / (kSession + ".jsonl");
    std::ofstream out(generated.transcript, std::ios::binary);
    std::uint64_t written = 0;
    while (written < kTranscriptBytes) {
      std::string lines = turn_lines(generated.turns++, false);
      out << lines;
      written += lines.size();
    }
    for (int agent = 0; agent < kSubagents; ++agent) {
      std::ofstream sub(project / kSession / "subagents" / fmt::format("agent-{}.jsonl", agent),
                        std::ios::binary);
      std::string id = fmt::format("a{:02}f3c9e1d", agent);
      for (int turn = 0; turn < 15; ++turn) sub << turn_lines(agent * 100 + turn, true, id);
    }
    return generated;
  }();
  return made;
}

void BM_StatTranscript(benchmark::State& state) {
  const fs::path& file = store().transcript;
  for (auto _ : state) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) std::abort();
    benchmark::DoNotOptimize(status);
  }
}

// Polls that are not the fifth: the interface has the revision, nothing changed.
void BM_UnchangedPoll(benchmark::State& state) {
  store();
  TranscriptCache cache;
  auto first = vellumark::agent_sessions::read_agent_session_transcript(&cache, "claude", kSession,
                                                                        {}, false);
  if (first.revision != 1) std::abort();
  for (auto _ : state) {
    auto reply = vellumark::agent_sessions::read_agent_session_transcript(
        &cache, "claude", kSession, first.revision, false);
    if (!reply.messages.empty()) std::abort();
    // Keeps the fifth poll from coming; one more lock, timed with the poll.
    (void)cache.with_entries([](auto& entries) { return entries.begin()->second.polls = 0; });
  }
  state.counters["items"] = static_cast<double>(first.messages.size());
}

// Five polls in a row, the fifth comparing the 20 subagent files' size and time.
void BM_FiveUnchangedPolls(benchmark::State& state) {
  store();
  TranscriptCache cache;
  auto first = vellumark::agent_sessions::read_agent_session_transcript(&cache, "claude", kSession,
                                                                        {}, false);
  for (auto _ : state) {
    for (int i = 0; i < 5; ++i) {
      auto reply = vellumark::agent_sessions::read_agent_session_transcript(
          &cache, "claude", kSession, first.revision, false);
      if (!reply.messages.empty()) std::abort();
    }
  }
}

void BM_FirstLoad(benchmark::State& state) {
  store();
  std::size_t items = 0;
  for (auto _ : state) {
    TranscriptCache cache;
    auto reply = vellumark::agent_sessions::read_agent_session_transcript(&cache, "claude",
                                                                          kSession, {}, false);
    if (reply.revision != 1) std::abort();
    items = reply.messages.size();
  }
  state.counters["items"] = static_cast<double>(items);
  report_peak_memory(state);
}

// The floor: the same last 32 MiB, line by line, each parsed, nothing else.
void BM_ParseLast32MiB(benchmark::State& state) {
  const fs::path& file = store().transcript;
  std::uint64_t size = fs::file_size(file);
  for (auto _ : state) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(vellumark::agent_sessions::first_read_offset(size)));
    std::string line;
    std::getline(in, line);  // the partial line
    std::size_t parsed = 0;
    while (std::getline(in, line)) {
      auto record = json::parse(line, nullptr, false);
      parsed += record.is_discarded() ? 0 : 1;
    }
    benchmark::DoNotOptimize(parsed);
  }
}

std::uint64_t bytes_read_so_far() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

// 1 MiB of whole turns appended, then the poll that reads them.
void BM_OneMiBIncrement(benchmark::State& state) {
  Store& generated = store();
  TranscriptClock::time_point now = TranscriptClock::now();
  TranscriptCache cache([&] { return now; });
  auto first = vellumark::agent_sessions::read_agent_session_transcript(&cache, "claude", kSession,
                                                                        {}, false);
  std::string increment;
  for (int turn = generated.turns; increment.size() < kIncrementBytes; ++turn) {
    increment += turn_lines(turn, false);
  }
  std::uint64_t most_read = 0;
  std::uint64_t revision = first.revision;
  for (auto _ : state) {
    state.PauseTiming();
    {
      std::ofstream out(generated.transcript, std::ios::binary | std::ios::app);
      out << increment.substr(0, kIncrementBytes - 1) << '\n';
    }
    now += std::chrono::seconds(3);
    std::uint64_t before = bytes_read_so_far();
    state.ResumeTiming();
    auto reply = vellumark::agent_sessions::read_agent_session_transcript(
        &cache, "claude", kSession, revision, false);
    state.PauseTiming();
    most_read = std::max(most_read, bytes_read_so_far() - before);
    if (reply.revision != revision + 1) std::abort();
    revision = reply.revision;
    state.ResumeTiming();
  }
  state.counters["most_bytes_read"] = static_cast<double>(most_read);
  state.counters["allowed_bytes"] = static_cast<double>(kIncrementBytes + 8'192);
  report_peak_memory(state);
}

BENCHMARK(BM_StatTranscript)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnchangedPoll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FiveUnchangedPolls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseLast32MiB)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FirstLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OneMiBIncrement)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
  vellumark::bench::BenchWorkspace workspace;  // a private HOME, removed at the end
  ::unsetenv("CODEX_HOME");
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter({{"BM_UnchangedPoll", "BM_StatTranscript"},
                          {"BM_FirstLoad/iterations:5", "BM_ParseLast32MiB/iterations:5"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
