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
#include <string>
#include <vector>

#include "platform/pseudo_terminal.h"
#include "scroll_frames.h"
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

// The page's side: a terminal on `flood` read to its end, its bytes counted and their order
// checked as they come; a second terminal on `echo` typed into every 20 ms meanwhile, each
// keystroke timed to its echo; frame times from requestAnimationFrame throughout.
std::string flood_script(const fs::path& flood, const fs::path& echo, const fs::path& cwd,
                         const std::string& kind) {
  return "const floodPath = " + Json(flood.string()).dump() +
         ", echoPath = " + Json(echo.string()).dump() + ", cwd = " + Json(cwd.string()).dump() +
         ", kind = " + Json(kind).dump() + R"JS(;
    const stamp = Date.now();
    const floodId = `flood-${stamp}`, echoId = `echo-${stamp}`;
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
    let ended;
    const finished = new Promise((done) => { ended = done; });
    const stopFlood = await ipc.listen(`vellumark:terminal-output:${floodId}`, ({ payload }) => {
      if (payload.data) {
        events += 1;
        bytes += payload.data.length;
        check(payload.data);
        last = performance.now();
      }
      if (payload.exited) ended();
    });
    const pending = [];
    const echoes = [];
    const stopEcho = await ipc.listen(`vellumark:terminal-output:${echoId}`, ({ payload }) => {
      for (const c of payload.data ?? "") {
        if (pending.length && pending[0].c === c) echoes.push(performance.now() - pending.shift().at);
      }
    });
    await ipc.invoke("start_terminal_session", { sessionId: echoId, cwd, shellPath: echoPath });
    await new Promise((done) => setTimeout(done, 300));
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
    const start = performance.now();
    await ipc.invoke("start_terminal_session", { sessionId: floodId, cwd, shellPath: floodPath });
    await finished;
    running = false;
    clearInterval(typing);
    stopFlood();
    stopEcho();
    await ipc.invoke("stop_terminal_session", { sessionId: floodId });
    await ipc.invoke("stop_terminal_session", { sessionId: echoId });
    if (kind !== "yes" && expected - 1 !== )JS" +
         std::to_string(kNumberedLines) + R"JS() ordered = false;
    return { seconds: (last - start) / 1000, bytes, events, ordered, echoes, typed, deltas };
  )JS";
}

// A shell flooding with `yes`, interrupted once the page has seen a few megabytes: the time
// from Ctrl+C to the prompt after it.
std::string interrupt_script(const fs::path& shell, const fs::path& cwd) {
  return "const shellPath = " + Json(shell.string()).dump() +
         ", cwd = " + Json(cwd.string()).dump() + R"JS(;
    const id = `interrupt-${Date.now()}`;
    let text = "", bytes = 0, sentAt = 0;
    const stop = await ipc.listen(`vellumark:terminal-output:${id}`, ({ payload }) => {
      bytes += (payload.data ?? "").length;
      if (sentAt) text = (text + (payload.data ?? "")).slice(-64);
    });
    await ipc.invoke("start_terminal_session", { sessionId: id, cwd, shellPath });
    const until = (test, ms) => new Promise((done, failed) => {
      const limit = performance.now() + ms;
      const look = () => test() ? done() : performance.now() > limit ? failed(new Error("timed out")) : setTimeout(look, 1);
      look();
    });
    await until(() => bytes > 0, 10000);
    await ipc.invoke("write_terminal_input", { sessionId: id, input: "yes\r" });
    await until(() => bytes > 8 << 20, 20000);
    sentAt = performance.now();
    await ipc.invoke("write_terminal_input", { sessionId: id, input: "\u0003" });
    await until(() => text.endsWith("flood$ "), 20000);
    const seconds = (performance.now() - sentAt) / 1000;
    stop();
    await ipc.invoke("stop_terminal_session", { sessionId: id });
    return seconds;
  )JS";
}

double p95(const Json& values) {
  std::vector<double> figures;
  for (const Json& value : values) figures.push_back(value.get<double>());
  return vellumark::bench::percentile(figures, 0.95);
}

}  // namespace

int main() try {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  vellumark::testing::TempDir folder;
  const Stream streams[] = {
      {"yes",
       write_script(folder.path(), "yes.sh", "yes | head -c " + std::to_string(kStreamBytes) + "\n")
           .string(),
       kStreamBytes / 2 * 3},
      {"numbered",
       write_script(folder.path(), "numbered.sh",
                    "seq -f %09.0f 1 " + std::to_string(kNumberedLines) + "\n")
           .string(),
       kNumberedLines * 11},
  };
  fs::path echo = write_script(folder.path(), "echo.sh", "exec cat > /dev/null\n");
  fs::path shell =
      write_script(folder.path(), "shell.sh", "PS1='flood$ ' exec bash --norc --noprofile -i\n");

  WindowSession session("bench-terminal-flood");
  // A flood runs longer than the driver's usual script time-out.
  auto timeouts = session.driver().command("POST", "/timeouts", {{"script", 600000}});
  if (!timeouts) throw std::runtime_error("time-outs: " + timeouts.error());
  std::printf("terminal_flood_bench: %lld MiB a stream, terminal %dx%d\n", kStreamBytes >> 20,
              kSize.cols, kSize.rows);
  for (const Stream& stream : streams) {
    BareRun bare = bare_reader(stream.script);
    auto measured =
        session.in_page(vellumark::bench::kPageHelpers +
                            flood_script(stream.script, echo, folder.path(), stream.name),
                        std::chrono::minutes(10));
    if (!measured) {
      std::fprintf(stderr, "%s: %s\n", stream.name, measured.error().c_str());
      return 1;
    }
    const Json& page = *measured;
    double seconds = page["seconds"].get<double>();
    long long bytes = page["bytes"].get<long long>();
    std::printf(
        "  %s: bare reader %.2f s (%lld bytes); page %.2f s, %.2fx the bare reader (goal "
        "at most 3x)\n",
        stream.name, bare.seconds, bare.bytes, seconds, seconds / bare.seconds);
    std::printf("  %s: %lld events, %.0f events/s, %.0f MiB/s; bytes %s (%lld of %lld), order %s\n",
                stream.name, page["events"].get<long long>(),
                page["events"].get<double>() / seconds,
                static_cast<double>(bytes) / seconds / (1 << 20),
                bytes == stream.terminal_bytes ? "complete" : "WRONG", bytes, stream.terminal_bytes,
                page["ordered"].get<bool>() ? "kept" : "BROKEN");
    std::printf(
        "  %s: keystroke to echo p95 %.1f ms over %zu of %d keystrokes (goal at most 50 ms); "
        "frame time p95 %.1f ms over %zu frames (goal at most 33 ms)\n",
        stream.name, p95(page["echoes"]), page["echoes"].size(), page["typed"].get<int>(),
        p95(page["deltas"]), page["deltas"].size());
  }
  for (int run = 0; run < 3; ++run) {
    auto interrupted =
        session.in_page(vellumark::bench::kPageHelpers + interrupt_script(shell, folder.path()),
                        std::chrono::minutes(2));
    if (!interrupted) {
      std::fprintf(stderr, "interrupt: %s\n", interrupted.error().c_str());
      return 1;
    }
    std::printf("  Ctrl+C in a flood to the prompt: %.0f ms (goal at most 1000 ms)\n",
                interrupted->get<double>() * 1000);
  }
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "terminal flood benchmark: %s\n", error.what());
  return 1;
}
