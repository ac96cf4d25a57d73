// The commit graph in the real window on a history of 100,000 commits with many branches:
// the first page is painted on the canvas, and scrolling reaches the root commit at the bottom.
// Then the columns and nodes on a wide history: the clone VELLUMARK_JOURNEY_REPO names when it
// is set (git's own, say), else forty topics side by side, at the top, deep down and at the end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "graph_node_check.h"
#include "page_script.h"
#include "support/fast_import.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "window_session.h"
#include "window_steps.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kGraphCommits = 100'000;
// A topic branch forks every kTopicEvery main-line commits, gathers kTopicLength commits and
// is merged back kTopicLength main-line commits later; every kKeptEvery-th topic keeps its
// branch name, and the last kOpenTopics are never merged.
constexpr int kTopicEvery = 40;
constexpr int kTopicLength = 4;
constexpr int kKeptEvery = 25;
constexpr int kOpenTopics = 6;
constexpr long kFirstDate = 1'704'164'645;

testing::ProgramOptions without_configuration() {
  testing::ProgramOptions options;
  options.environment = {{"GIT_CONFIG_GLOBAL", "/dev/null"}, {"GIT_CONFIG_NOSYSTEM", "1"}};
  return options;
}

testing::ProgramResult succeeded_run(const std::string& what, testing::ProgramResult result) {
  if (result.exit_status != 0) throw std::runtime_error(what + " failed: " + result.err);
  return result;
}

testing::ProgramResult checked(const std::vector<std::string>& argv) {
  return succeeded_run(argv[0], testing::run_program(argv, without_configuration()));
}

testing::ProgramResult run_graph_git(const fs::path& folder,
                                     const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"/usr/bin/git", "-C", folder.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return checked(argv);
}

void fast_import(const fs::path& folder, const fs::path& stream) {
  succeeded_run("git fast-import", testing::fast_import(folder, stream, without_configuration()));
}

struct Generated {
  int commits = 0;
  int branches = 0;
};

// Writes the commits of a fast-import stream, one minute apart, with no files (every commit
// keeps the empty tree); answers each commit's mark.
class StreamCommits {
 public:
  explicit StreamCommits(std::ostream& out) : out_(out) {}
  int operator()(const std::string& ref, int from, int merge, const std::string& subject) {
    ++mark_;
    out_ << "commit " << ref << "\nmark :" << mark_ << "\n";
    out_ << "author Graph Fixture <graph@example.invalid> " << date_ << " +0000\n";
    out_ << "committer Graph Fixture <graph@example.invalid> " << date_ << " +0000\n";
    out_ << "data " << subject.size() << "\n" << subject << "\n";
    if (from > 0) out_ << "from :" << from << "\n";
    if (merge > 0) out_ << "merge :" << merge << "\n";
    date_ += 60;
    return mark_;
  }

 private:
  std::ostream& out_;
  long date_ = kFirstDate;
  int mark_ = 0;
};

// One fast-import stream: the main line with topic branches forking off and merging back.
Generated write_stream(std::ostream& out) {
  Generated made;
  StreamCommits stream_commit(out);
  auto commit = [&](const std::string& ref, int from, int merge, const std::string& subject) {
    ++made.commits;
    return stream_commit(ref, from, merge, subject);
  };

  struct Topic {
    int number;
    int tip;
    int merge_at;
  };
  std::vector<Topic> topics;
  int main_tip = 0;
  int topic_count = 0;
  int step = 0;
  while (made.commits < kGraphCommits) {
    ++step;
    main_tip = commit("refs/heads/main", main_tip, 0, "Main change " + std::to_string(step));
    if (made.commits >= kGraphCommits) break;
    if (step % kTopicEvery == 0) {
      topics.push_back({++topic_count, main_tip, step + kTopicLength + 2});
    }
    for (Topic& topic : topics) {
      if (topic.tip == 0 || made.commits >= kGraphCommits) continue;
      const bool growing = step < topic.merge_at - 1;
      if (growing) {
        topic.tip = commit("refs/heads/topic-" + std::to_string(topic.number), topic.tip, 0,
                           "Topic " + std::to_string(topic.number) + " work");
      } else if (step >= topic.merge_at && made.commits + kOpenTopics * 8 < kGraphCommits) {
        main_tip = commit("refs/heads/main", main_tip, topic.tip,
                          "Merge topic-" + std::to_string(topic.number));
        topic.tip = 0;
      }
    }
    std::erase_if(topics, [](const Topic& topic) { return topic.tip == 0; });
  }
  // Topics that were merged keep a branch name every kKeptEvery-th time; dropping the others
  // leaves their commits reachable through the merges only.
  for (int number = 1; number <= topic_count; ++number) {
    const bool open = number > topic_count - kOpenTopics;
    if (!open && number % kKeptEvery != 0) {
      out << "reset refs/heads/topic-" << number
          << "\nfrom 0000000000000000000000000000000000000000\n\n";
    } else {
      ++made.branches;
    }
  }
  return made;
}

// Forty topics fork from one base and gather one commit each per round, so all forty run side
// by side to the bottom; then one merge per topic into main.
constexpr int kWideTopics = 40;
constexpr int kWideRounds = 520;

void write_wide_stream(std::ostream& out) {
  StreamCommits commit(out);
  int main_tip = commit("refs/heads/main", 0, 0, "Base of every topic");
  std::vector<int> tips(kWideTopics, main_tip);
  for (int round = 0; round < kWideRounds; ++round) {
    for (int topic = 0; topic < kWideTopics; ++topic) {
      tips[topic] =
          commit("refs/heads/wide-" + std::to_string(topic + 1), tips[topic], 0,
                 "Wide topic " + std::to_string(topic + 1) + " round " + std::to_string(round + 1));
    }
  }
  for (int topic = 0; topic < kWideTopics; ++topic) {
    main_tip =
        commit("refs/heads/main", main_tip, tips[topic], "Merge wide-" + std::to_string(topic + 1));
  }
}

std::string graph_page(const std::string& body) {
  return page_script_helpers() + column_layout_facts_script() + R"JS(
    const rowCount = () => Number(el(".commit-graph-scroller")?.dataset.rowCount ?? 0);
    const canvas = () => el(".commit-graph-canvas");
    const cell = (column) => el(".commit-graph-rows [data-row-index='" + Math.ceil(el(".commit-graph-scroller").scrollTop / 30) + "'] .commit-cell-" + column);
    const width = (node) => node ? Math.round(node.getBoundingClientRect().width) : 0;
    // Alpha of the canvas at a point given in CSS pixels.
    const paintedAt = (x, y) => {
      const c = canvas();
      const dpr = c.width / c.clientWidth;
      return c.getContext("2d").getImageData(Math.round(x * dpr), Math.round(y * dpr), 1, 1).data[3];
    };
  )JS" + body;
}

TEST(HistoryGraphJourney, PaintsTheFirstPageAndScrollsAHundredThousandCommits) {
  testing::TempDir place;
  const fs::path repository = place.path() / "wide-history";
  fs::create_directories(repository);
  run_graph_git(repository, {"init", "--quiet", "--initial-branch=main"});
  const auto generation_started = std::chrono::steady_clock::now();
  const fs::path stream_path = place.path() / "history.stream";
  Generated made;
  {
    std::ofstream stream(stream_path, std::ios::binary);
    made = write_stream(stream);
  }
  fast_import(repository, stream_path);
  run_graph_git(repository, {"commit-graph", "write", "--reachable"});
  const auto generation_time = std::chrono::steady_clock::now() - generation_started;
  EXPECT_LT(generation_time, 30s) << "the fixture must take seconds";
  const std::string root = [&] {
    std::string out = run_graph_git(repository, {"rev-list", "--max-parents=0", "main"}).out;
    return out.substr(0, out.find('\n'));
  }();
  ASSERT_EQ(made.commits, kGraphCommits);

  WindowSession session("history-graph");
  wait_for_main_window(session);

  session.queue_chooser_answers({repository.string()});
  auto first = session.in_page(graph_page(R"JS(
    const start = await wait(() => byText("[role='dialog'] button", "From file system") ||
      el(".tab-strip-open"), 15000);
    if (start.classList.contains("tab-strip-open")) click(start);
    click(await wait(() => byText("[role='dialog'] button", "From file system")));
    await wait(() => rowCount() >= 200, 20000, "the first page");
    await wait(() => performance.getEntriesByName("vellumark:history-first-paint").length > 0);
    const c = canvas();
    const firstRow = el(".commit-graph-rows [data-row-index='0']");
    return {
      rows: rowCount(),
      firstRow: firstRow?.dataset.rowId,
      rowHeight: firstRow?.getBoundingClientRect().height,
      ratio: c.width / c.clientWidth,
      dpr: window.devicePixelRatio,
      drawnEnd: Number(c.dataset.drawnEnd),
      // HEAD's node on lane 0 of row 0, and nothing far right of every lane.
      nodePainted: paintedAt(16, 15) > 0,
      emptyPainted: paintedAt(c.clientWidth - 2, 15) > 0,
      viewport: el(".commit-graph-scroller").clientHeight,
    };
  )JS"),
                               40s);
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ((*first)["rows"], 200);
  // The newest commit by date heads the list: a topic branch still open after main's tip.
  EXPECT_EQ((*first)["firstRow"].get<std::string>().size(), 40u);
  EXPECT_EQ((*first)["rowHeight"], 30);
  EXPECT_EQ((*first)["ratio"], (*first)["dpr"]);
  EXPECT_TRUE((*first)["nodePainted"].get<bool>());
  EXPECT_FALSE((*first)["emptyPainted"].get<bool>());
  // Only the viewport and eight rows of overscan below it are drawn.
  const int viewport = (*first)["viewport"].get<int>();
  EXPECT_EQ((*first)["drawnEnd"], (viewport + 29) / 30 + 8);
  screenshot(session, "history-graph-first-page-dark");

  // Every visible row's node lies inside the graph column, by the drawing's calls and pixels,
  // at the top and deep down the history.
  for (const int offset : {0, 30 * 150}) {
    auto nodes = session.in_page(
        graph_page("el('.commit-graph-scroller').scrollTop = " + std::to_string(offset) + ";" +
                   graph_node_check_script()));
    ASSERT_TRUE(nodes.has_value()) << nodes.error();
    EXPECT_GT((*nodes)["checked"].get<int>(), 10) << offset;
    EXPECT_EQ((*nodes)["problems"], Json::array()) << nodes->dump();
  }

  // Scroll to the end again and again: every page the list asks for is appended, until the
  // root commit is the last row. Each script runs for a bounded stretch (the driver's script
  // time-out), reporting how far it got.
  const auto scroll_started = std::chrono::steady_clock::now();
  int loaded = 0;
  while (loaded < kGraphCommits && std::chrono::steady_clock::now() - scroll_started < 200s) {
    auto stretch = session.in_page(graph_page(R"JS(
      const scroller = el(".commit-graph-scroller");
      const until = performance.now() + 15000;
      while (rowCount() < )JS" + std::to_string(kGraphCommits) +
                                              R"JS( && performance.now() < until) {
        scroller.scrollTop = scroller.scrollHeight;
        scroller.dispatchEvent(new Event("scroll"));
        await sleep(30);
      }
      return rowCount();
    )JS"));
    ASSERT_TRUE(stretch.has_value()) << stretch.error();
    const int now = stretch->get<int>();
    ASSERT_GT(now, loaded) << "no page arrived while scrolling";
    loaded = now;
  }
  const double scroll_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - scroll_started).count();
  auto bottom = session.in_page(graph_page(R"JS(
    const scroller = el(".commit-graph-scroller");
    scroller.scrollTop = scroller.scrollHeight;
    scroller.dispatchEvent(new Event("scroll"));
    await sleep(300);
    const rows = all(".commit-graph-rows [data-row-id]");
    const last = rows[rows.length - 1];
    return {
      rows: rowCount(),
      last: last.dataset.rowId,
      lastIndex: Number(last.dataset.rowIndex),
      drawnEnd: Number(canvas().dataset.drawnEnd),
    };
  )JS"));
  ASSERT_TRUE(bottom.has_value()) << bottom.error();
  EXPECT_EQ((*bottom)["rows"], kGraphCommits);
  EXPECT_EQ((*bottom)["last"], root);
  EXPECT_EQ((*bottom)["lastIndex"], kGraphCommits - 1);
  EXPECT_EQ((*bottom)["drawnEnd"], kGraphCommits);
  std::cout << "scrolled to the bottom of " << kGraphCommits << " commits in " << scroll_seconds
            << " s\n";
  screenshot(session, "history-graph-bottom-dark");

  // A search over the whole history finds the root commit by its hash prefix.
  auto searched =
      session.in_page(graph_page(R"JS(
    key(document.body, "f", { ctrlKey: true });
    const input = await wait(() => el("input[aria-label='Find in history']"));
    type(input, )JS" + Json(root.substr(0, 9)).dump() +
                                 R"JS();
    await wait(() => el(".history-search-count")?.textContent === "1/1", 20000, "the search");
    key(input, "Enter");
    await wait(() => all(".commit-graph-rows [aria-selected='true']")
      .some((row) => row.dataset.rowId === )JS" +
                                 Json(root).dump() + R"JS(), 10000, "the selected root");
    key(input, "Escape");
    await wait(() => !el(".history-search"));
    return el(".history-details code")?.textContent;
  )JS"),
                      30s);
  ASSERT_TRUE(searched.has_value()) << searched.error();
  EXPECT_EQ(*searched, root);

  // A message filter narrows the history to the commits that mention a topic (in any case).
  auto filtered = session.in_page(graph_page(R"JS(
    const input = el("input[aria-label='Filter history']");
    type(input, "msg:Topic");
    key(input, "Enter");
    await wait(() => el(".filter-chip"));
    const subjects = () => all(".commit-graph-rows [data-row-id] .commit-subject")
      .map((cell) => cell.textContent);
    try {
      await wait(() => {
        const shown = subjects();
        return shown.length > 0 && shown.every((text) => text.toLowerCase().includes("topic"));
      }, 25000, "the filtered rows");
    } catch (failure) {
      return { failure: String(failure), chips: all(".filter-chip").map((chip) => chip.dataset.term),
               subjects: subjects().slice(0, 5), rows: rowCount(),
               message: el(".filter-message")?.textContent ?? null };
    }
    return { rows: rowCount(), subjects: subjects().length };
  )JS"),
                                  40s);
  ASSERT_TRUE(filtered.has_value()) << filtered.error();
  ASSERT_FALSE(filtered->contains("failure")) << filtered->dump();
  EXPECT_GT((*filtered)["rows"].get<int>(), 0);
  EXPECT_LT((*filtered)["rows"].get<int>(), kGraphCommits);
  screenshot(session, "history-graph-filtered-dark");

  // The light theme redraws the graph with its own colours.
  auto light = session.in_page(graph_page(R"JS(
    const scroller = el(".commit-graph-scroller");
    scroller.scrollTop = 0;
    scroller.dispatchEvent(new Event("scroll"));
    document.documentElement.setAttribute("data-theme", "light");
    await sleep(300);
    return Number(canvas().dataset.drawnStart);
  )JS"));
  ASSERT_TRUE(light.has_value()) << light.error();
  EXPECT_EQ(*light, 0);
  screenshot(session, "history-graph-first-page-light");

  // The smallest window, in both themes: the nodes in view still lie inside the column.
  resize_window(session, 1080, 680);
  auto smallest = session.in_page(graph_page("await sleep(700);" + graph_node_check_script()));
  ASSERT_TRUE(smallest.has_value()) << smallest.error();
  EXPECT_GT((*smallest)["checked"].get<int>(), 10);
  EXPECT_EQ((*smallest)["problems"], Json::array()) << smallest->dump();
  screenshot(session, "history-graph-smallest-light");
  auto dark = session.in_page(graph_page(R"JS(
    document.documentElement.setAttribute("data-theme", "dark");
    await sleep(300);
    return true;
  )JS"));
  ASSERT_TRUE(dark.has_value()) << dark.error();
  screenshot(session, "history-graph-smallest-dark");
}

// Scrolls until `target` rows are loaded (or the history ends), in bounded stretches.
int load_rows(WindowSession& session, int target) {
  int loaded = 0;
  const auto started = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - started < 240s) {
    auto stretch = session.in_page(graph_page(R"JS(
      const scroller = el(".commit-graph-scroller");
      const until = performance.now() + 15000;
      let last = -1, still = 0;
      while (rowCount() < )JS" + std::to_string(target) +
                                              R"JS( && performance.now() < until && still < 40) {
        scroller.scrollTop = scroller.scrollHeight;
        scroller.dispatchEvent(new Event("scroll"));
        await sleep(30);
        if (rowCount() === last) still += 1; else { still = 0; last = rowCount(); }
      }
      return rowCount();
    )JS"));
    if (!stretch.has_value()) throw std::runtime_error(stretch.error());
    const int now = stretch->get<int>();
    if (now >= target || now == loaded) return now;
    loaded = now;
  }
  return loaded;
}

TEST(HistoryGraphJourney, TheColumnsAndEveryNodeOnAWideHistoryAtTheTopDeepDownAndAtTheEnd) {
  testing::TempDir place;
  fs::path repository;
  std::string name = "wide";
  if (const char* named = std::getenv("VELLUMARK_JOURNEY_REPO"); named && *named) {
    repository = fs::absolute(named);
    name = "outside";
  } else {
    repository = place.path() / "forty-topics";
    fs::create_directories(repository);
    run_graph_git(repository, {"init", "--quiet", "--initial-branch=main"});
    const fs::path stream_path = place.path() / "wide.stream";
    {
      std::ofstream stream(stream_path, std::ios::binary);
      write_wide_stream(stream);
    }
    fast_import(repository, stream_path);
    run_graph_git(repository, {"commit-graph", "write", "--reachable"});
  }

  WindowSession session("history-graph-" + name);
  wait_for_main_window(session);
  session.queue_chooser_answers({repository.string()});
  auto opened = session.in_page(graph_page(open_from_file_system_steps() + R"JS(
    await wait(() => rowCount() > 0 && canvas()?.dataset.drawnEnd, 60000, "the first page");
    await document.fonts.ready;
    return rowCount();
  )JS"),
                                90s);
  ASSERT_TRUE(opened.has_value()) << opened.error();

  // At each depth: the graph column at its default width whatever the lanes, headings over
  // their cells, no cut id, every node in view whole inside the drawing or marked and reached
  // by the sideways scroll; then the same at the largest text size.
  auto check_here = [&](const std::string& where) {
    auto facts = session.in_page(graph_page("await sleep(700);" + graph_node_check_script()));
    ASSERT_TRUE(facts.has_value()) << facts.error();
    EXPECT_GT((*facts)["rows"].get<int>(), 0) << where << facts->dump();
    EXPECT_EQ((*facts)["reached"], (*facts)["rows"]) << where << facts->dump();
    EXPECT_EQ((*facts)["problems"], Json::array()) << where << facts->dump();
    auto layout = session.in_page(graph_page("return layoutFacts();"));
    ASSERT_TRUE(layout.has_value()) << layout.error();
    EXPECT_EQ((*layout)["merged"], 320) << where;
    EXPECT_EQ((*layout)["misplaced"], Json::array()) << where << layout->dump();
    EXPECT_EQ((*layout)["cut"], Json::array()) << where << layout->dump();
    screenshot(session, "history-graph-" + name + "-" + where + "-dark");
  };
  check_here("top");

  const int deep = load_rows(session, 20'000);
  auto to_depth = session.in_page(graph_page(R"JS(
    const scroller = el(".commit-graph-scroller");
    scroller.scrollTop = Math.min(20000, rowCount() - 1) * 30 - 300;
    scroller.dispatchEvent(new Event("scroll"));
    await sleep(300);
    return rowCount();
  )JS"));
  ASSERT_TRUE(to_depth.has_value()) << to_depth.error();
  std::cout << "loaded " << deep << " rows for the depth of 20,000\n";
  check_here("deep");

  const int total = load_rows(session, 10'000'000);
  auto to_end = session.in_page(graph_page(R"JS(
    const scroller = el(".commit-graph-scroller");
    scroller.scrollTop = scroller.scrollHeight;
    scroller.dispatchEvent(new Event("scroll"));
    await sleep(300);
    return !el(".commit-graph-loading-more");
  )JS"));
  ASSERT_TRUE(to_end.has_value()) << to_end.error();
  std::cout << "loaded " << total << " rows to the end\n";
  check_here("end");

  // The largest text size at the end of the history: the same, nothing cut.
  auto xl = session.in_page(graph_page(R"JS(
    click(el("button[aria-label='Settings']"));
    click(await wait(() => el("button[title='Extra large text size']")));
    await wait(() => document.documentElement.classList.contains("ui-size-xl"));
    click(el("button[aria-label='Close settings']") ?? document.body);
    await sleep(300);
    return true;
  )JS"));
  ASSERT_TRUE(xl.has_value()) << xl.error();
  check_here("end-xl");
}

}  // namespace
}  // namespace vellumark::e2e
