#pragma once

// What the window scroll benchmarks share: the page script that scrolls a list frame by frame
// and times it from requestAnimationFrame timestamps inside the page, and the percentile of the
// figures it gives.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vellumark::bench {

// Waiting and finding in the page, before a benchmark's own helpers.
inline const std::string kPageHelpers = R"JS(
  const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
  const wait = async (test, ms) => {
    const until = Date.now() + ms;
    while (!test()) {
      if (Date.now() > until) throw new Error("timed out waiting for " + String(test));
      await sleep(20);
    }
  };
  const el = (selector) => document.querySelector(selector);
  const all = (selector) => [...document.querySelectorAll(selector)];
)JS";

// How a scroll goes on at the end of a list: it stays there (a long list that loads more as it
// nears its end), or goes back to the top, so a short list keeps moving every frame.
enum class AtTheEnd { Stay, BackToTop };

// Scrolls the element `scroller` (a page expression) by 240 px per frame for 7 s; answers
// { deltas, work, ...extra } with the frame times and the page's own work in each frame, from
// the frame's callback until the next task after it (style, layout and paint run between).
// `extra` holds further members of the answer, as page code.
inline std::string scroll_frames_script(const std::string& scroller, const std::string& extra = "",
                                        AtTheEnd at_the_end = AtTheEnd::Stay) {
  return "const scroller = " + scroller + ";" +
         "const backToTop = " + (at_the_end == AtTheEnd::BackToTop ? "true" : "false") + ";" +
         R"JS(
    const deltas = [];
    const work = [];
    let previous = null;
    const until = performance.now() + 7000;
    const channel = new MessageChannel();
    let started = 0;
    channel.port1.onmessage = () => work.push(performance.now() - started);
    await new Promise((done) => {
      const step = (time) => {
        if (previous !== null) deltas.push(time - previous);
        previous = time;
        started = performance.now();
        if (backToTop && scroller.scrollTop + 240 > scroller.scrollHeight - scroller.clientHeight) scroller.scrollTop = 0;
        else scroller.scrollTop += 240;
        scroller.dispatchEvent(new Event("scroll"));
        channel.port2.postMessage(0);
        if (time < until) requestAnimationFrame(step); else done();
      };
      requestAnimationFrame(step);
    });
    return { deltas, work, )JS" +
         extra + "};";
}

inline double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index =
      static_cast<std::size_t>(std::lround(p * static_cast<double>(values.size() - 1)));
  return values[std::min(index, values.size() - 1)];
}

}  // namespace vellumark::bench
