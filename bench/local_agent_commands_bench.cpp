// What listing the local agent commands costs when a skill's Markdown file is small and when it
// is 100 MB: only its front matter is read, so the two should cost the same. Run:
// build/bench/local_agent_commands_bench.
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "agent_sessions/local_agent_commands.h"

namespace {

namespace fs = std::filesystem;

// A working folder whose one skill file is followed by `size` bytes of body.
class SkillFolder {
 public:
  explicit SkillFolder(std::uintmax_t size) {
    char pattern[] = "/tmp/vellumark-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    root_ = pattern;
    fs::path skill = root_ / ".claude" / "skills" / "large" / "SKILL.md";
    fs::create_directories(skill.parent_path());
    {
      std::ofstream out(skill, std::ios::binary);
      out << "---\nname: large\ndescription: A large skill\n---\n";
    }
    fs::resize_file(skill, fs::file_size(skill) + size);
  }
  ~SkillFolder() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  SkillFolder(const SkillFolder&) = delete;
  SkillFolder& operator=(const SkillFolder&) = delete;
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

void BM_ListLocalAgentCommands(benchmark::State& state) {
  SkillFolder folder(static_cast<std::uintmax_t>(state.range(0)));
  for (auto _ : state) {
    auto found = vellumark::agent_sessions::list_local_agent_commands("claude", folder.root(),
                                                                      folder.root());
    if (found.size() != 3) std::abort();
    benchmark::DoNotOptimize(found);
  }
}

BENCHMARK(BM_ListLocalAgentCommands)
    ->Arg(1024)
    ->Arg(100L * 1024 * 1024)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
