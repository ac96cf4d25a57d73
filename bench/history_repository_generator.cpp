#include "history_repository_generator.h"
#include "kept_heap.h"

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

  // A commit whose file commands the caller wrote.
  std::uint64_t commit_files(const std::string& ref, const std::vector<std::uint64_t>& parents,
                             const std::string& message, const std::string& file_commands) {
    std::uint64_t mark = ++commits_;
    std::int64_t time = kFirstCommitTime + static_cast<std::int64_t>(mark) * 60;
    out_ << "commit " << ref << "\nmark :" << mark << "\nauthor Bench Author " << mark % 17
         << " <author" << mark % 17 << "@example.invalid> " << time
         << " +0000\ncommitter Bench <bench@example.invalid> " << time << " +0000\ndata "
         << message.size() << "\n"
         << message;
    if (!parents.empty()) out_ << "from :" << parents.front() << "\n";
    for (std::size_t i = 1; i < parents.size(); ++i) out_ << "merge :" << parents[i] << "\n";
    out_ << file_commands << "\n";
    return mark;
  }

  void reference(const std::string& full_name, std::uint64_t mark) {
    out_ << "reset " << full_name << "\nfrom :" << mark << "\n\n";
  }

  void annotated_tag(const std::string& name, std::uint64_t mark) {
    std::int64_t time = kFirstCommitTime + static_cast<std::int64_t>(mark) * 60 + 30;
    std::string message = "Release " + name + "\n";
    out_ << "tag " << name << "\nfrom :" << mark
         << "\ntagger Release Manager <release@example.invalid> " << time << " +0000\ndata "
         << message.size() << "\n"
         << message << "\n";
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

// The realistic shape's tree: each file's lines and the revision each line was last changed in,
// so that a change rewrites a few lines of a file of its real size.
class RealisticTree {
 public:
  explicit RealisticTree(StreamWriter& writer) : writer_(writer) {
    auto add = [&](std::string path, std::size_t lines) {
      files_.push_back(File{std::move(path), std::vector<std::uint32_t>(lines, 0)});
    };
    for (int module = 0; module < 30; ++module)
      for (int part = 0; part < 5; ++part)
        for (int file = 0; file < 12; ++file) {
          std::string folder =
              "src/mod" + std::to_string(module) + "/part" + std::to_string(part) + "/";
          add(folder + "file" + std::to_string(file) + (file < 10 ? ".c" : ".h"), size_pick());
        }
    for (int test = 0; test < 400; ++test)
      add("t/t" + std::to_string(4000 + test) + ".sh", size_pick());
    for (int page = 0; page < 300; ++page)
      add("Documentation/" + std::string(page % 3 == 0 ? "howto/" : "") + "page" +
              std::to_string(page) + ".adoc",
          size_pick());
    for (int image = 0; image < 40; ++image)
      binaries_.push_back("assets/img" + std::to_string(image) + ".png");
  }

  // The whole tree as the root commit's file commands.
  std::string all_files() {
    std::string commands =
        inline_file(".gitattributes",
                    "* whitespace=trail,space\n*.[ch] diff=cpp\n*.sh text eol=lf\n*.png binary\n") +
        inline_file("Documentation/.gitattributes", "*.adoc text eol=lf whitespace=trail\n") +
        inline_file("Documentation/howto/.gitattributes", "*.adoc -whitespace\n") +
        inline_file("t/.gitattributes", "t[0-9]*.sh eol=lf\n");
    for (std::size_t i = 0; i < files_.size(); ++i) commands += file_command(i);
    for (const std::string& image : binaries_)
      commands += inline_file(image, binary_bytes(image, 0));
    return commands;
  }

  // The file commands of one change of `count` files, most of them among the small and middle
  // sized ones; now and then an image changes or a file grows.
  std::string change(std::uint64_t mark, std::uint64_t count) {
    std::string commands;
    for (std::uint64_t n = 0; n < count; ++n) {
      if (writer_.pick(50) == 0) {
        const std::string& image = binaries_[writer_.pick(binaries_.size())];
        commands += inline_file(image, binary_bytes(image, mark));
        continue;
      }
      std::size_t index = writer_.pick(files_.size());
      File& file = files_[index];
      // Big files change less often: a second pick keeps the change with odds 200 / lines.
      if (file.lines.size() > 200 && writer_.pick(file.lines.size()) >= 200) {
        index = writer_.pick(files_.size());
      }
      File& changed = files_[index];
      std::uint64_t edits = 1 + writer_.pick(6);
      for (std::uint64_t e = 0; e < edits; ++e)
        changed.lines[writer_.pick(changed.lines.size())] = static_cast<std::uint32_t>(mark);
      if (writer_.pick(4) == 0)
        changed.lines.insert(
            changed.lines.begin() + static_cast<std::ptrdiff_t>(writer_.pick(changed.lines.size())),
            static_cast<std::uint32_t>(mark));
      commands += file_command(index);
    }
    return commands;
  }

 private:
  struct File {
    std::string path;
    std::vector<std::uint32_t> lines;
  };

  // Seven files in ten of 20 to 80 lines, a quarter up to 400, the rest up to 3,000.
  std::size_t size_pick() {
    std::uint64_t roll = writer_.pick(100);
    if (roll < 70) return 20 + writer_.pick(60);
    if (roll < 95) return 80 + writer_.pick(320);
    return 400 + writer_.pick(2'600);
  }

  static std::string inline_file(const std::string& path, const std::string& bytes) {
    return "M 100644 inline " + path + "\ndata " + std::to_string(bytes.size()) + "\n" + bytes +
           "\n";
  }

  static std::string binary_bytes(const std::string& path, std::uint64_t mark) {
    std::string bytes = "\x89PNG\r\n\x1a\n";
    bytes += std::string(1, '\0');
    for (std::uint64_t i = 0; i < 512; ++i)
      bytes += static_cast<char>((i * 31 + mark * 7 + path.size()) & 0xff);
    return bytes;
  }

  std::string file_command(std::size_t index) {
    const File& file = files_[index];
    std::string text;
    text.reserve(file.lines.size() * 48);
    for (std::size_t line = 0; line < file.lines.size(); ++line) {
      text += "    value_" + std::to_string(index) + "_" + std::to_string(line) + " = compute(" +
              std::to_string(file.lines[line]) + ");\n";
    }
    return inline_file(file.path, text);
  }

  StreamWriter& writer_;
  std::vector<File> files_;
  std::vector<std::string> binaries_;
};

struct RealisticTopic {
  std::uint64_t tip = 0;
  std::uint64_t commits = 0;
  std::uint64_t length = 0;  // the commits it gathers before it is merged
};

// Topic lengths: half of one to four commits, four in ten up to forty, the rest up to 150.
std::uint64_t topic_length(StreamWriter& writer) {
  std::uint64_t roll = writer.pick(10);
  if (roll < 5) return 1 + writer.pick(4);
  if (roll < 9) return 5 + writer.pick(36);
  return 41 + writer.pick(110);
}

void write_realistic(StreamWriter& writer, const HistoryRepositoryPlan& plan) {
  RealisticTree tree(writer);
  std::uint64_t main_tip =
      writer.commit_files("refs/heads/main", {}, "Initial import\n", tree.all_files());
  std::vector<std::uint64_t> main_line{main_tip};
  std::uint32_t slots = std::max<std::uint32_t>(plan.open_topics, 1);
  std::vector<RealisticTopic> topics(slots, RealisticTopic{main_tip, 0, topic_length(writer)});
  std::uint32_t kept = 0;
  while (writer.commits() < plan.commits) {
    std::size_t slot = writer.pick(slots);
    RealisticTopic& topic = topics[slot];
    if (topic.commits >= topic.length) {
      std::uint64_t mark = writer.commits() + 1;
      main_tip = writer.commit_files("refs/heads/main", {main_tip, topic.tip},
                                     "Merge branch 'topic-" + std::to_string(mark) + "'\n", "");
      main_line.push_back(main_tip);
      if (kept + slots + 1 < plan.branches && writer.pick(20) == 0)
        writer.branch("merged-" + std::to_string(kept++), topic.tip);
      topic = RealisticTopic{main_tip, 0, topic_length(writer)};
    } else if (writer.pick(10) < 6) {
      std::uint64_t mark = writer.commits() + 1;
      topic.tip = writer.commit_files("refs/heads/topic-" + std::to_string(slot), {topic.tip},
                                      "topic: change " + std::to_string(mark) + "\n",
                                      tree.change(mark, 1 + writer.pick(4)));
      ++topic.commits;
    } else {
      std::uint64_t mark = writer.commits() + 1;
      main_tip = writer.commit_files("refs/heads/main", {main_tip},
                                     "Fix " + std::to_string(mark) + "\n\nA body line.\n",
                                     tree.change(mark, 1 + writer.pick(3)));
      main_line.push_back(main_tip);
    }
  }
  writer.branch("main", main_tip);
  for (std::uint32_t slot = 0; slot < slots; ++slot)
    if (topics[slot].commits > 0) writer.branch("topic-" + std::to_string(slot), topics[slot].tip);
  // Remote-tracking branches: origin's main a little behind, and some of the open topics.
  for (std::uint32_t r = 0; r < plan.remote_branches; ++r) {
    std::uint64_t back = std::min<std::uint64_t>(main_line.size() - 1, std::uint64_t{r} * 3);
    writer.reference(
        "refs/remotes/origin/" + (r == 0 ? std::string("main") : "topic-" + std::to_string(r)),
        r == 0 || topics[r % slots].commits == 0 ? main_line[main_line.size() - 1 - back]
                                                 : topics[r % slots].tip);
  }
  // Release tags spread evenly over the main line, oldest first.
  for (std::uint32_t t = 0; t < plan.annotated_tags && !main_line.empty(); ++t) {
    std::size_t at = main_line.size() * (t + 1) / (plan.annotated_tags + 1);
    writer.annotated_tag("v" + std::to_string(t / 100) + "." + std::to_string(t % 100) + ".0",
                         main_line[at]);
  }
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
  switch (shape) {
    case HistoryShape::Linear:
      return "linear";
    case HistoryShape::MergeHeavy:
      return "merge-heavy";
    case HistoryShape::Realistic:
      return "realistic";
  }
  return "unknown";
}

void write_history_fast_import_stream(const HistoryRepositoryPlan& plan, std::ostream& out) {
  StreamWriter writer(plan, out);
  if (plan.shape == HistoryShape::Linear) {
    write_linear(writer, plan);
  } else if (plan.shape == HistoryShape::MergeHeavy) {
    write_merge_heavy(writer, plan);
  } else {
    write_realistic(writer, plan);
  }
  out << "done\n";
}

bool generate_history_repository(const std::string& git, const std::filesystem::path& folder,
                                 const HistoryRepositoryPlan& plan) {
  std::string at = shell_quoted(folder.string());
  std::string program = shell_quoted(git);
  if (std::system((program + " init -q -b main " + at).c_str()) != 0) return false;
  std::string import =
      kKeptHeapPrefix + program + " -C " + at +
      " fast-import --quiet --done --active-branches=" + std::to_string(plan.open_topics + 2);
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
