#include "accessibility_check.h"

#include <fstream>
#include <iterator>

#include "built_programs.h"

namespace vellumark::e2e {
namespace {

const std::string& engine_source() {
  static const std::string source = [] {
    std::ifstream in(accessibility_engine_script(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return source;
}

// Runs the engine in the theme the screen shows, then in the other one, applied as the
// interface applies it, and puts the page back as it was. Transitions are held still while it
// measures, so no colour is read halfway through a fade.
//
// A journey often saves one screen in both themes, one right after the other; the engine has
// then already checked that page in both. A page whose markup (less the theme), window size and
// scroll offsets are those of the page checked last gets that check's results again, marked
// with the screen they came from. The engine is asked for violations only: the passing and
// undecided rules are listed by name, without the selectors of every element they looked at,
// which cost most of a check's time on a long page.
constexpr const char* check_script = R"JS(
  const rules = ["color-contrast", "label", "button-name", "select-name", "input-button-name",
    "aria-input-field-name", "aria-toggle-field-name", "aria-command-name", "link-name"];
  const root = document.documentElement;
  const before = { theme: root.getAttribute("data-theme"), scheme: root.style.colorScheme };
  const shown = before.theme === "light" ? "light" : "dark";
  const signature = (() => {
    const copy = root.cloneNode(true);
    copy.removeAttribute("data-theme");
    copy.style.colorScheme = "";
    const scrolled = [];
    document.querySelectorAll("*").forEach((element, index) => {
      if (element.scrollTop || element.scrollLeft) scrolled.push([index, element.scrollTop, element.scrollLeft]);
    });
    return JSON.stringify([copy.outerHTML, innerWidth, innerHeight, scrollX, scrollY, scrolled]);
  })();
  const last = window.__vellumarkLastAccessibilityCheck;
  if (last && last.signature === signature) {
    return last.report.map((theme) => ({ ...theme, sameAs: last.screen }));
  }
  const frames = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  const still = document.createElement("style");
  still.textContent = "*, *::before, *::after { transition: none !important; }";
  document.head.append(still);
  const report = [];
  try {
    for (const theme of [shown, shown === "light" ? "dark" : "light"]) {
      root.setAttribute("data-theme", theme);
      root.style.colorScheme = theme;
      await frames();
      const result = await window.axe.run(document, {
        runOnly: { type: "rule", values: rules }, resultTypes: ["violations"] });
      // What the engine could not decide (text over an image or a gradient, say) is listed
      // for a reader of the report; only violations count.
      report.push({ theme,
        passed: result.passes.map((rule) => rule.id),
        undecided: result.incomplete.map((rule) => rule.id),
        violations: result.violations.map((rule) => ({
        rule: rule.id, impact: rule.impact, help: rule.help,
        nodes: rule.nodes.map((node) => ({
          target: node.target.join(" "), html: node.html.slice(0, 240),
          summary: (node.failureSummary || "").replace(/\s+/g, " ").trim() })) })) });
    }
  } finally {
    if (before.theme === null) root.removeAttribute("data-theme");
    else root.setAttribute("data-theme", before.theme);
    root.style.colorScheme = before.scheme;
    still.remove();
    await frames();
  }
  window.__vellumarkLastAccessibilityCheck = { signature, screen, report };
  return report;
)JS";

void save_report(const std::string& screen, const Json& report) {
  std::ofstream(WindowSession::artifacts() / (screen + ".axe.json")) << report.dump(2) << '\n';
}

}  // namespace

AccessibilityReport check_accessibility(WindowSession& session, const std::string& screen) {
  AccessibilityReport report;
  // The driver would dismiss a native prompt to run a script: leave the page alone then.
  if (session.driver().command("GET", "/alert/text").has_value()) {
    report.prompt_open = true;
    report.problem = "a native prompt is open";
    save_report(screen, {{"skipped", report.problem}});
    return report;
  }
  auto loaded = session.driver().execute("return typeof window.axe === 'object';");
  if (loaded && *loaded != true) {
    if (engine_source().empty()) {
      report.problem = "the engine is missing: " + accessibility_engine_script().string();
      return report;
    }
    loaded = session.driver().execute(engine_source());
  }
  if (!loaded) {
    report.problem = "the engine could not be loaded: " + loaded.error();
    return report;
  }
  const std::string script = "const screen = " + Json(screen).dump() + ";\n" + check_script;
  auto result = session.in_page(script, std::chrono::seconds(60));
  if (!result) {
    report.problem = "the check did not run: " + result.error();
    save_report(screen, {{"skipped", report.problem}});
    return report;
  }
  report.checked = true;
  for (const Json& theme : *result) {
    for (const Json& rule : theme["violations"]) {
      for (const Json& node : rule["nodes"]) {
        report.violations.push_back(
            theme["theme"].get<std::string>() + " " + rule["rule"].get<std::string>() + " " +
            node["target"].get<std::string>() + ": " + node["summary"].get<std::string>());
      }
    }
  }
  save_report(screen, {{"screen", screen}, {"themes", *result}});
  return report;
}

std::string describe(const AccessibilityReport& report) {
  std::string text = report.problem;
  for (const std::string& line : report.violations) text.append("\n  ").append(line);
  return text;
}

}  // namespace vellumark::e2e
