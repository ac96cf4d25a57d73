#include "history_repository_generator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <streambuf>
#include <vector>

namespace vellumark::bench {
namespace {

constexpr std::int64_t kFirstCommitTime = 1'600'000'000;

// Marks are the commits' numbers, from 1; the stream never names a commit any other way.
class StreamWriter {
 public:
  StreamWriter(const HistoryRepositoryPlan& plan, std::ostream& out)
      : out_(out), random_(plan.seed) {}

  // mt19937_64 is fixed by the standard, and so is this reduction: the same seed gives the
  // same history everywhere (the standard distributions are not).
  std::uint64_t pick(std::uint64_t count) { return random_() % count; }

  std::uint64_t commit(const std::string& ref, const std::vector<std::uint64_t>& parents) {
    std::uint64_t mark = ++commits_;
    std::int64_t time = kFirstCommitTime + static_cast<std::int64_t>(mark) * 60;
    std::string message = (parents.size() > 1 ? "Merge topic into main\n\nCommit " : "Change ") +
                          std::to_string(mark) + "\n";
    std::string path =
        "d" + std::to_string(mark % 100) + "/f" + std::to_string(mark / 100 % 10) + ".txt";
    std::string content = "commit " + std::to_string(mark) + "\n";
    out_ << "commit " << ref << "\nmark :" << mark << "\nauthor Bench Author " << mark % 17
         << " <author" << mark % 17 << "@example.invalid> " << time
         << " +0000\ncommitter Bench <bench@example.invalid> " << time << " +0000\ndata "
         << message.size() << "\n"
         << message;
    if (!parents.empty()) out_ << "from :" << parents.front() << "\n";
    for (std::size_t i = 1; i < parents.size(); ++i) out_ << "merge :" << parents[i] << "\n";
    out_ << "M 100644 inline " << path << "\ndata " << content.size() << "\n" << content << "\n";
    return mark;
  }

  void branch(const std::string& name, std::uint64_t mark) {
    out_ << "reset refs/heads/" << name << "\nfrom :" << mark << "\n\n";
    ++branches_;
  }

  std::uint64_t commits() const { return commits_; }
  std::uint32_t branches() const { return branches_; }

 private:
  std::ostream& out_;
  std::mt19937_64 random_;
  std::uint64_t commits_ = 0;
  std::uint32_t branches_ = 0;
};

// Branches at commits picked along the history until the plan's count is reached, most of them
// near the tip as in a kept repository, a few deep down (the depth is the cube of a uniform pick).
void add_scattered_branches(StreamWriter& writer, const HistoryRepositoryPlan& plan) {
  constexpr std::uint64_t kSteps = 1 << 20;
  for (std::uint32_t i = 0; writer.branches() < plan.branches; ++i) {
    double share = static_cast<double>(writer.pick(kSteps)) / kSteps;
    auto depth = static_cast<std::uint64_t>(share * share * share *
                                            static_cast<double>(writer.commits() - 1));
    writer.branch("branch-" + std::to_string(i), writer.commits() - depth);
  }
}

void write_linear(StreamWriter& writer, const HistoryRepositoryPlan& plan) {
  std::uint64_t tip = writer.commit("refs/heads/main", {});
  while (writer.commits() < plan.commits) tip = writer.commit("refs/heads/main", {tip});
  writer.branch("main", tip);
  add_scattered_branches(writer, plan);
}

struct Topic {
  std::uint64_t tip = 0;  // the commit the topic started from until it has commits of its own
  bool has_commits = false;
};

// Four in ten commits on main, four on a topic, two merge a topic back; a merged topic starts
// again from main, and merged topics stay behind as branches at an even rate over the history.
void write_merge_heavy(StreamWriter& writer, const HistoryRepositoryPlan& plan) {
  std::uint64_t main_tip = writer.commit("refs/heads/main", {});
  std::uint32_t slots = std::max<std::uint32_t>(plan.open_topics, 1);
  std::vector<Topic> topics(slots, Topic{main_tip, false});
  std::uint32_t kept = 0;
  std::uint32_t keep_budget = plan.branches > slots + 1 ? plan.branches - slots - 1 : 0;
  // About one commit in eight is a merge; half the branches are kept merged topics.
  std::uint64_t keep_one_in = std::max<std::uint64_t>(1, plan.commits / 8 / (keep_budget / 2 + 1));
  while (writer.commits() < plan.commits) {
    std::uint64_t roll = writer.pick(10);
    std::size_t slot = writer.pick(slots);
    Topic& topic = topics[slot];
    std::string topic_ref = "refs/heads/topic-" + std::to_string(slot);
    if (roll >= 4 && roll < 8) {
      topic.tip = writer.commit(topic_ref, {topic.tip});
      topic.has_commits = true;
    } else if (roll >= 8 && topic.has_commits) {
      main_tip = writer.commit("refs/heads/main", {main_tip, topic.tip});
      if (kept < keep_budget / 2 && writer.pick(keep_one_in) == 0) {
        writer.branch("merged-" + std::to_string(kept++), topic.tip);
      }
      topic = Topic{main_tip, false};
    } else {
      main_tip = writer.commit("refs/heads/main", {main_tip});
    }
  }
  writer.branch("main", main_tip);
  for (std::uint32_t slot = 0; slot < slots; ++slot) {
    if (topics[slot].has_commits) writer.branch("topic-" + std::to_string(slot), topics[slot].tip);
  }
  add_scattered_branches(writer, plan);
}

// An output buffer that empties into a stdio stream.
class PipeBuffer : public std::streambuf {
 public:
  explicit PipeBuffer(FILE* pipe) : pipe_(pipe) { setp(bytes_, bytes_ + sizeof bytes_); }
  bool failed() const { return failed_; }

 protected:
  int_type overflow(int_type c) override {
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    std::size_t size = static_cast<std::size_t>(pptr() - pbase());
    if (size > 0 && std::fwrite(pbase(), 1, size, pipe_) != size) failed_ = true;
    setp(bytes_, bytes_ + sizeof bytes_);
    return failed_ ? -1 : 0;
  }

 private:
  FILE* pipe_;
  char bytes_[1 << 16];
  bool failed_ = false;
};

std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

const char* history_shape_name(HistoryShape shape) {
  return shape == HistoryShape::Linear ? "linear" : "merge-heavy";
}

void write_history_fast_import_stream(const HistoryRepositoryPlan& plan, std::ostream& out) {
  StreamWriter writer(plan, out);
  if (plan.shape == HistoryShape::Linear) {
    write_linear(writer, plan);
  } else {
    write_merge_heavy(writer, plan);
  }
  out << "done\n";
}

bool generate_history_repository(const std::string& git, const std::filesystem::path& folder,
                                 const HistoryRepositoryPlan& plan) {
  std::string at = shell_quoted(folder.string());
  std::string program = shell_quoted(git);
  if (std::system((program + " init -q -b main " + at).c_str()) != 0) return false;
  std::string import = program + " -C " + at + " fast-import --quiet --done --active-branches=" +
                       std::to_string(plan.open_topics + 2);
  FILE* pipe = ::popen(import.c_str(), "w");
  if (pipe == nullptr) return false;
  // Written straight into the pipe, so a million commits never sit in memory at once.
  PipeBuffer buffer(pipe);
  std::ostream out(&buffer);
  write_history_fast_import_stream(plan, out);
  out.flush();
  bool written = !buffer.failed();
  if (::pclose(pipe) != 0 || !written) return false;
  if (std::system((program + " -C " + at + " reset -q --hard main").c_str()) != 0) return false;
  return !plan.commit_graph ||
         std::system((program + " -C " + at + " commit-graph write --reachable").c_str()) == 0;
}

}  // namespace vellumark::bench
