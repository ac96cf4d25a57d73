// Terminals under a flood, in the real window under Xvfb: 200 MiB of `yes` and a numbered
// stream of the same size through a terminal session to the page, beside a bare reader of the
// same stream on a pseudo terminal of its own in the same run. Prints the time to the last byte
// on the page and its multiple of the bare reader's (goal at most 3x), events per second, the
// bytes and their order as the page saw them, the p95 keystroke-to-echo time of a second
// terminal typed into during the flood (goal at most 50 ms), Ctrl+C in a flooding shell to its
// prompt, and the p95 frame time during the flood (goal at most 33 ms). Times are taken inside
// the page, so the WebDriver traffic around them does not count. Asserts nothing.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "page_script.h"
#include "platform/pseudo_terminal.h"
#include "scroll_frames.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "window_session.h"

namespace {

using vellumark::e2e::Json;
using vellumark::e2e::WindowSession;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr long long kStreamBytes = 200LL << 20;
// Nine digits and a line break: 20,971,520 numbered lines make the 200 MiB.
constexpr long long kNumberedLines = kStreamBytes / 10;
constexpr vellumark::platform::TerminalSize kSize{32, 120};

struct Stream {
  const char* name;
  std::string script;
  // A program on the terminal turns each "\n" into "\r\n".
  long long terminal_bytes;
};

fs::path write_script(const fs::path& folder, const std::string& name, const std::string& body) {
  fs::path path = folder / name;
  vellumark::testing::write_file(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

struct BareRun {
  double seconds = 0;
  long long bytes = 0;
};

// The floor: the same script on a pseudo terminal, read in 64 KiB pieces until it ends.
BareRun bare_reader(const fs::path& script) {
  auto child = vellumark::platform::PseudoTerminalChild::start(
      vellumark::platform::ChildCommand(script), kSize);
  if (!child) throw std::runtime_error("bare reader: " + child.error());
  std::vector<char> buffer(1 << 16);
  BareRun run;
  auto start = Clock::now();
  if (::write(child->controlling_fd(), "\r", 1) != 1)
    throw std::runtime_error("bare reader: no go");
  for (;;) {
    pollfd ready{child->controlling_fd(), POLLIN, 0};
    if (::poll(&ready, 1, 10000) <= 0) break;
    ssize_t got = ::read(child->controlling_fd(), buffer.data(), buffer.size());
    if (got > 0) {
      run.bytes += got;
    } else if (got == 0 || errno != EAGAIN) {
      break;
    }
  }
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  child->end_session(std::chrono::milliseconds(500));
  return run;
}

// Page helpers: the console's terminal of a backend session, its screen, a new terminal on a
// given program, and a listener of a session's output beside the terminal's own.
const std::string kTerminalHelpers = vellumark::bench::kPageHelpers + R"JS(
  const sessions = () => all(".terminal-session").map((node) => node.dataset.sessionId);
  const screenOf = (id) => [...(el(`.terminal-session[data-session-id='${id}']`)?.querySelectorAll(".xterm-rows > div") ?? [])]
    .map((row) => row.textContent.replace(/\u00a0/g, " ").trimEnd());
  const addTerminal = async (program) => {
    localStorage.setItem("vellumark.terminal-shell-path", program);
    const before = new Set(sessions());
    el("button[aria-label='Add terminal']").click();
    await wait(() => sessions().some((id) => !before.has(id)), 10000);
    return sessions().find((id) => !before.has(id));
  };
  const until = (test, ms) => new Promise((done, failed) => {
    const limit = performance.now() + ms;
    const look = () => test() ? done() : performance.now() > limit ? failed(new Error("timed out: " + String(test))) : setTimeout(look, 1);
    look();
  });
)JS";

// The page's side: a console terminal whose program waits for a line, then floods; the
// terminal's own rendering and, beside it, a listener counting the bytes and checking their
// order as they come. A second terminal, started first and typed into every 20 ms through the
// backend meanwhile, times each keystroke to its echo; frame times from requestAnimationFrame
// throughout. The flood ends when "[process exited]" is on the terminal's screen.
std::string flood_script(const fs::path& flood, const fs::path& echo, const std::string& kind) {
  return "const floodPath = " + Json(flood.string()).dump() +
         ", echoPath = " + Json(echo.string()).dump() + ", kind = " + Json(kind).dump() + R"JS(;
    let bytes = 0, events = 0, last = 0, ordered = true;
    // The order check: "y\r\n" over and over, or numbers counting up from 1, one a line.
    let phase = 0, value = 0, expected = 1;
    const check = (data) => {
      for (let i = 0; i < data.length; i += 1) {
        const c = data.charCodeAt(i);
        if (kind === "yes") {
          if (c !== [121, 13, 10][phase]) ordered = false;
          phase = (phase + 1) % 3;
        } else if (c >= 48 && c <= 57) {
          value = value * 10 + (c - 48);
        } else if (c === 10) {
          if (value !== expected) ordered = false;
          expected += 1;
          value = 0;
        } else if (c !== 13) {
          ordered = false;
        }
      }
    };
    const echoId = await addTerminal(echoPath);
    const pending = [];
    const echoes = [];
    const stopEcho = await ipc.listen(`vellumark:terminal-output:${echoId}`, ({ payload }) => {
      for (const c of payload.data ?? "") {
        if (pending.length && pending[0].c === c) echoes.push(performance.now() - pending.shift().at);
      }
    });
    const floodId = await addTerminal(floodPath);
    let exitedAt = 0;
    const stopFlood = await ipc.listen(`vellumark:terminal-output:${floodId}`, ({ payload }) => {
      if (payload.data) {
        events += 1;
        bytes += payload.data.length;
        check(payload.data);
        last = performance.now();
      }
      if (payload.exited) exitedAt = performance.now();
    });
    await sleep(500);
    const deltas = [];
    let running = true, previous = null;
    const frame = (time) => {
      if (previous !== null) deltas.push(time - previous);
      previous = time;
      if (running) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    let typed = 0;
    const typing = setInterval(() => {
      const c = String.fromCharCode(97 + (typed++ % 26));
      pending.push({ c, at: performance.now() });
      ipc.invoke("write_terminal_input", { sessionId: echoId, input: c }).catch(() => {});
    }, 20);
    // What the emulator says it had to drop: it keeps at most so much unparsed output.
    let discarded = 0;
    const report = console.error;
    console.error = (...parts) => {
      if (String(parts[0]).includes("write data discarded")) discarded += 1;
      else report(...parts);
    };
    const start = performance.now();
    let lastChange = start, seen = "";
    const watching = setInterval(() => {
      const now = screenOf(floodId).join("\n");
      if (now !== seen) {
        seen = now;
        lastChange = performance.now();
      }
    }, 5);
    await ipc.invoke("write_terminal_input", { sessionId: floodId, input: "\r" });
    // The end: "[process exited]" on the screen, or, once the output ended, a screen that
    // stays still for two seconds (the emulator may have dropped the line).
    await until(() => screenOf(floodId).includes("[process exited]") ||
      (exitedAt > 0 && performance.now() - lastChange > 2000), 800000);
    clearInterval(watching);
    console.error = report;
    const shown = lastChange;
    running = false;
    clearInterval(typing);
    stopFlood();
    stopEcho();
    if (kind !== "yes" && expected - 1 !== )JS" +
         std::to_string(kNumberedLines) + R"JS() ordered = false;
    return { seconds: (shown - start) / 1000, received: (last - start) / 1000, exited: (exitedAt - start) / 1000,
             bytes, events, ordered, echoes, typed, deltas, discarded,
             exitShown: screenOf(floodId).includes("[process exited]"), lastLines: screenOf(floodId).filter(Boolean).slice(-3) };
  )JS";
}

// A shell in a console terminal flooding with `yes`, interrupted once the page has seen a few
// megabytes: the time from Ctrl+C to its prompt on the terminal's screen.
std::string interrupt_script(const fs::path& shell) {
  return "const shellPath = " + Json(shell.string()).dump() + R"JS(;
    const id = await addTerminal(shellPath);
    let bytes = 0;
    const stop = await ipc.listen(`vellumark:terminal-output:${id}`, ({ payload }) => { bytes += (payload.data ?? "").length; });
    const prompt = () => (screenOf(id).filter(Boolean).pop() ?? "").endsWith("flood$");
    await until(prompt, 10000);
    await ipc.invoke("write_terminal_input", { sessionId: id, input: "yes\r" });
    await until(() => bytes > 8 << 20 && !prompt(), 20000);
    const sentAt = performance.now();
    await ipc.invoke("write_terminal_input", { sessionId: id, input: "\u0003" });
    await until(prompt, 20000);
    const seconds = (performance.now() - sentAt) / 1000;
    stop();
    return seconds;
  )JS";
}

double p95(const Json& values) {
  std::vector<double> figures;
  for (const Json& value : values) figures.push_back(value.get<double>());
  return vellumark::bench::percentile(figures, 0.95);
}

// A repository with one commit, for the window to open its console in.
void make_repository(const fs::path& folder) {
  fs::create_directories(folder);
  vellumark::testing::write_file(folder / "README.md", "flood\n");
  vellumark::testing::ProgramOptions options;
  options.environment = {
      {"GIT_CONFIG_GLOBAL", "/dev/null"}, {"GIT_CONFIG_NOSYSTEM", "1"},
      {"GIT_AUTHOR_NAME", "Bench"},       {"GIT_AUTHOR_EMAIL", "b@example.invalid"},
      {"GIT_COMMITTER_NAME", "Bench"},    {"GIT_COMMITTER_EMAIL", "b@example.invalid"}};
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"init", "--quiet", "--initial-branch=main"},
        {"add", "--", "README.md"},
        {"commit", "--quiet", "-m", "First commit"}}) {
    std::vector<std::string> argv = {"/usr/bin/git", "-C", folder.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    if (vellumark::testing::run_program(argv, options).exit_status != 0) {
      throw std::runtime_error("could not make the repository");
    }
  }
}

// A window of its own with the repository open and a longer script time-out than the driver's
// usual one, which a flood outlasts.
std::unique_ptr<WindowSession> open_window(const fs::path& repository) {
  auto session = std::make_unique<WindowSession>("bench-terminal-flood");
  auto timeouts = session->driver().command("POST", "/timeouts", {{"script", 900000}});
  if (!timeouts) throw std::runtime_error("time-outs: " + timeouts.error());
  session->queue_chooser_answers({repository.string()});
  auto opened = session->in_page(
      vellumark::e2e::page_script_helpers() + vellumark::e2e::open_from_file_system_steps() + R"JS(
    await wait(() => document.querySelector("button[aria-label='Add terminal']"), 30000, "the console");
  )JS",
      std::chrono::seconds(60));
  if (!opened) throw std::runtime_error("opening the repository: " + opened.error());
  return session;
}

}  // namespace

int main() try {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  vellumark::testing::TempDir folder;
  fs::path repository = folder.path() / "flood";
  make_repository(repository);
  // Each stream waits for a line (not echoed), so the page is listening before it begins.
  const std::string wait_for_go = "stty -echo\nread go\n";
  const Stream streams[] = {
      {"yes",
       write_script(folder.path(), "yes.sh",
                    wait_for_go + "yes | head -c " + std::to_string(kStreamBytes) + "\n")
           .string(),
       kStreamBytes / 2 * 3},
      {"numbered",
       write_script(folder.path(), "numbered.sh",
                    wait_for_go + "seq -f %09.0f 1 " + std::to_string(kNumberedLines) + "\n")
           .string(),
       kNumberedLines * 11},
  };
  fs::path echo = write_script(folder.path(), "echo.sh", "exec cat > /dev/null\n");
  fs::path shell =
      write_script(folder.path(), "shell.sh", "PS1='flood$ ' exec bash --norc --noprofile -i\n");

  std::printf("terminal_flood_bench: %lld MiB a stream, the bare reader's terminal %dx%d\n",
              kStreamBytes >> 20, kSize.cols, kSize.rows);
  for (const Stream& stream : streams) {
    BareRun bare = bare_reader(stream.script);
    auto session = open_window(repository);
    auto measured =
        session->in_page(kTerminalHelpers + flood_script(stream.script, echo, stream.name),
                         std::chrono::minutes(15));
    if (!measured) {
      std::fprintf(stderr, "%s: %s\n", stream.name, measured.error().c_str());
      return 1;
    }
    const Json& page = *measured;
    double seconds = page["seconds"].get<double>();
    long long bytes = page["bytes"].get<long long>();
    std::printf(
        "  %s: bare reader %.2f s (%lld bytes); last change of the terminal's screen %.2f s, "
        "%.2fx the bare reader (goal at most 3x); last event at the page %.2f s\n",
        stream.name, bare.seconds, bare.bytes, seconds, seconds / bare.seconds,
        page["received"].get<double>());
    std::printf(
        "  %s: %lld events, %.0f events/s, %.1f MiB/s; bytes %s (%lld of %lld), order %s; "
        "screen ends %s\n",
        stream.name, page["events"].get<long long>(), page["events"].get<double>() / seconds,
        static_cast<double>(bytes) / seconds / (1 << 20),
        bytes == stream.terminal_bytes ? "complete" : "WRONG", bytes, stream.terminal_bytes,
        page["ordered"].get<bool>() ? "kept" : "BROKEN", page["lastLines"].dump().c_str());
    std::printf(
        "  %s: keystroke to echo p95 %.1f ms over %zu of %d keystrokes (goal at most 50 ms); "
        "frame time p95 %.1f ms over %zu frames (goal at most 33 ms)\n",
        stream.name, p95(page["echoes"]), page["echoes"].size(), page["typed"].get<int>(),
        p95(page["deltas"]), page["deltas"].size());
    std::printf(
        "  %s: the emulator dropped %d writes%s\n", stream.name, page["discarded"].get<int>(),
        page["exitShown"].get<bool>() ? "" : "; \"[process exited]\" never reached the screen");
  }
  auto session = open_window(repository);
  for (int run = 0; run < 3; ++run) {
    auto interrupted =
        session->in_page(kTerminalHelpers + interrupt_script(shell), std::chrono::minutes(2));
    if (!interrupted) {
      std::fprintf(stderr, "interrupt: %s\n", interrupted.error().c_str());
      return 1;
    }
    std::printf("  Ctrl+C in a flood to the prompt on the screen: %.0f ms (goal at most 1000 ms)\n",
                interrupted->get<double>() * 1000);
  }
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "terminal flood benchmark: %s\n", error.what());
  return 1;
}
