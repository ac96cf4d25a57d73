#pragma once

#include <string>

namespace vellumark::e2e {

// The helpers the journeys' page scripts share: waiting for a condition, finding, clicking,
// typing into inputs and pressing keys. A journey appends its own helpers and its body.
inline std::string page_script_helpers() {
  return R"JS(
    const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
    const wait = async (test, ms = 10000, what = String(test)) => {
      const until = Date.now() + ms;
      for (;;) {
        const value = test();
        if (value) return value;
        if (Date.now() > until) throw new Error("timed out waiting for " + what);
        await sleep(50);
      }
    };
    const el = (selector) => document.querySelector(selector);
    const all = (selector) => [...document.querySelectorAll(selector)];
    const byText = (selector, text) => all(selector).find((node) => node.textContent.trim() === text);
    const click = (node) => { if (!node) throw new Error("nothing to click"); node.click(); };
    const type = (input, text) => {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
      setter.call(input, text);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    };
    const key = (target, name, extra = {}) =>
      target.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true, cancelable: true, ...extra }));
  )JS";
}

// Steps after the helpers above: "From file system" in the start dialog, or in the dialog the
// tab strip's open button shows once a repository is open. The chooser's answer is queued first.
inline std::string open_from_file_system_steps() {
  return R"JS(
    const start = await wait(() => byText("[role='dialog'] button", "From file system") ||
      el(".tab-strip-open"), 15000);
    if (start.classList.contains("tab-strip-open")) click(start);
    click(await wait(() => byText("[role='dialog'] button", "From file system")));
  )JS";
}

}  // namespace vellumark::e2e
