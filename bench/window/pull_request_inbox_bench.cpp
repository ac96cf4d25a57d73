// The pull-request tab in the real window under Xvfb while the inbox loads 1,000 pull requests
// in ten pages of 100 from the stand-in gh (each answer 300 ms late): frame times from
// requestAnimationFrame timestamps inside the page while "Load more" is pressed as soon as it is
// offered and the table scrolls, with the page's own work in each frame. Prints its figures;
// asserts nothing.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "hosting/inbox_cursor.h"
#include "hosting/pull_requests/inbox_answers.h"
#include "hosting/pull_requests/inbox_search_query.h"
#include "support/stand_in_gh.h"
#include "window/scroll_frames.h"
#include "window_session.h"

namespace {

using vellumark::e2e::Json;
using vellumark::e2e::WindowSession;

constexpr int kPages = 10;
constexpr int kPageSize = 100;

// The viewer's authored search on page `page` (0-based), the other roles done after the first.
std::vector<std::string> search_argv(int page) {
  vellumark::hosting::InboxSearchCursor cursor;
  if (page > 0) {
    cursor.authored.after = "P" + std::to_string(page);
    cursor.assigned.done = cursor.review.done = cursor.involved.done = true;
  }
  return {"api", "graphql", "-f",
          "query=" + vellumark::hosting::build_pull_request_search_query(cursor, {})};
}

std::string answer(int page) {
  std::vector<nlohmann::json> nodes;
  for (int i = 0; i < kPageSize; ++i) {
    const int number = page * kPageSize + i + 1;
    char updated[32];
    std::snprintf(updated, sizeof updated, "2026-12-%02dT%02d:%02d:00Z", 15 - page, 23 - i / 60,
                  59 - i % 60);
    nodes.push_back(vellumark::testing::pull_request_node(
        number % 3 == 0 ? "acme/tools" : "octo/app", static_cast<std::uint64_t>(number), updated));
  }
  std::map<std::string, vellumark::testing::RoleAnswer> roles{
      {"authored",
       {nodes, page + 1 < kPages ? std::optional<std::string>("P" + std::to_string(page + 1))
                                 : std::nullopt}}};
  if (page == 0) roles.insert({{"assigned", {}}, {"review", {}}, {"involved", {}}});
  return vellumark::testing::inbox_answer("mona", {"octo", "acme"}, roles).dump();
}

}  // namespace

int main() try {
  vellumark::testing::StandInGh gh;
  for (int page = 0; page < kPages; ++page) {
    gh.respond(search_argv(page), vellumark::testing::GhResponse().delay(300).out(answer(page)));
  }
  const char* path = std::getenv("PATH");
  WindowSession session("pull-request-inbox-bench",
                        {{"PATH", gh.bin().string() + ":" + (path ? path : "/usr/bin:/bin")}});
  auto opened = session.in_page(vellumark::bench::kPageHelpers + R"JS(
    await wait(() => all("[role='dialog'] button").some((b) => b.textContent.trim() === "Pull requests"), 30000);
    all("[role='dialog'] button").find((b) => b.textContent.trim() === "Pull requests").click();
    await wait(() => all(".pr-row").length > 0, 20000);
    return true;
  )JS",
                                std::chrono::seconds(40));
  if (!opened) {
    std::fprintf(stderr, "first page: %s\n", opened.error().c_str());
    return 1;
  }

  // Frames while the pages arrive: "Load more" pressed whenever offered, the table scrolled.
  auto measured = session.in_page(vellumark::bench::kPageHelpers + R"JS(
    const scroller = el(".pr-table-area");
    const total = () => Number(/of (\d+)$/.exec(el(".pr-pages span")?.textContent ?? "")?.[1] ?? 0);
    const deltas = [];
    const work = [];
    let previous = null;
    let started = 0;
    let doneAt = null;
    const channel = new MessageChannel();
    channel.port1.onmessage = () => work.push(performance.now() - started);
    const until = performance.now() + 40000;
    await new Promise((done) => {
      const step = (time) => {
        if (previous !== null) deltas.push(time - previous);
        previous = time;
        started = performance.now();
        const more = all(".pr-load-more").find((button) => !button.disabled);
        if (more) more.click();
        scroller.scrollTop = scroller.scrollTop + 240 >= scroller.scrollHeight - scroller.clientHeight ? 0 : scroller.scrollTop + 240;
        channel.port2.postMessage(0);
        if (doneAt === null && total() >= 1000 && !el(".pr-load-more")) doneAt = time;
        if (time < until && (doneAt === null || time - doneAt < 500)) requestAnimationFrame(step); else done();
      };
      requestAnimationFrame(step);
    });
    return { deltas, work, rows: total() };
  )JS",
                                  std::chrono::seconds(60));
  if (!measured) {
    std::fprintf(stderr, "loading: %s\n", measured.error().c_str());
    return 1;
  }
  std::vector<double> frames;
  std::vector<double> work;
  for (const Json& delta : (*measured)["deltas"]) frames.push_back(delta.get<double>());
  for (const Json& spent : (*measured)["work"]) work.push_back(spent.get<double>());

  // From here on each scroll goes back to the top at its end, so every frame moves: a scroll
  // that stayed at the end of this short table would time frames with nothing to draw.
  const auto frames_of = [&](const std::string& script) {
    std::vector<double> deltas;
    auto answer =
        session.in_page(vellumark::bench::kPageHelpers + script, std::chrono::seconds(20));
    if (answer) {
      for (const Json& delta : (*answer)["deltas"]) deltas.push_back(delta.get<double>());
    } else {
      std::fprintf(stderr, "scroll: %s\n", answer.error().c_str());
    }
    return deltas;
  };
  const auto back_to_top = vellumark::bench::AtTheEnd::BackToTop;
  // The same table scrolled once every page is in, for the share that loading adds.
  const std::vector<double> settled_frames =
      frames_of(vellumark::bench::scroll_frames_script(R"(el(".pr-table-area"))", "", back_to_top));
  // The floors of this window, over the table, with no application code: a copy of the rows'
  // markup; a plain list of text lines as tall as the table; and no scroll at all (an element
  // that cannot scroll), the frames of a window with nothing to draw.
  const std::string clear_floors = R"(all(".bench-floor").forEach((floor) => floor.remove());)";
  const std::string overlay = clear_floors + R"JS(
    const area = el(".pr-table-area");
    const plain = document.createElement("div");
    const box = area.getBoundingClientRect();
    plain.style.cssText = `position:fixed;left:${box.left}px;top:${box.top}px;width:${box.width}px;height:${box.height}px;overflow:auto;background:var(--bg, #fff);z-index:1000;font-size:12px`;
    plain.className = "bench-floor";
    document.body.appendChild(plain);
  )JS";
  const std::vector<double> floor_frames =
      frames_of(overlay + "plain.innerHTML = area.innerHTML;" +
                vellumark::bench::scroll_frames_script("plain", "", back_to_top));
  const std::vector<double> plain_list_frames = frames_of(overlay + R"JS(
    plain.innerHTML = Array.from({ length: Math.ceil(area.scrollHeight / 20) },
      (_, i) => `<div style="height:20px">Line ${i} of a plain list as tall as the table</div>`).join("");
  )JS" + vellumark::bench::scroll_frames_script("plain", "", back_to_top));
  const std::vector<double> idle_frames = frames_of(
      clear_floors + vellumark::bench::scroll_frames_script(R"(document.createElement("div"))"));
  std::printf("pull_request_inbox_bench: %d pages of %d pull requests, rows loaded %d\n", kPages,
              kPageSize, (*measured)["rows"].get<int>());
  std::printf(
      "  frames: %zu, frame time p50 %.1f ms, p95 %.1f ms, max %.1f ms (goal p95 <= 16 ms)\n",
      frames.size(), vellumark::bench::percentile(frames, 0.5),
      vellumark::bench::percentile(frames, 0.95), vellumark::bench::percentile(frames, 1.0));
  std::printf("  page work per frame p50 %.1f ms, p95 %.1f ms, max %.1f ms\n",
              vellumark::bench::percentile(work, 0.5), vellumark::bench::percentile(work, 0.95),
              vellumark::bench::percentile(work, 1.0));
  std::printf("  scrolling after the last page: frame time p50 %.1f ms, p95 %.1f ms\n",
              vellumark::bench::percentile(settled_frames, 0.5),
              vellumark::bench::percentile(settled_frames, 0.95));
  const auto print_floor = [](const char* what, const std::vector<double>& deltas) {
    std::printf("  %s: frame time p50 %.1f ms, p95 %.1f ms\n", what,
                vellumark::bench::percentile(deltas, 0.5),
                vellumark::bench::percentile(deltas, 0.95));
  };
  print_floor("a copy of the rows as plain markup, scrolled alike", floor_frames);
  print_floor("a plain list of text lines as tall as the table, scrolled alike", plain_list_frames);
  print_floor("no scroll, nothing drawn", idle_frames);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "pull request inbox benchmark: %s\n", error.what());
  return 1;
}
