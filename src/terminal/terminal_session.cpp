#include "terminal/terminal_session.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>

#include "diagnostics/diagnostics_log.h"
#include "platform/descriptor_wait.h"
#include "records/record_fields.h"
#include "terminal/terminal_records.h"
#include "terminal/terminal_text_decoder.h"

namespace vellumark::terminal {
namespace {

using namespace std::chrono_literals;

// How long the processes of a stopped terminal get to leave on their hang-up.
constexpr auto kStopGrace = 500ms;
// How long the sender waits for the page to take an event, or for its emulator to report
// progress, before it sends the next anyway.
constexpr auto kDeliveryWait = 2s;
// What is still read after the program exited while another process holds the terminal.
constexpr std::size_t kFinalDrain = 1 << 20;

void emit(const platform::AppHandle& app, const std::string& channel,
          const TerminalOutputEvent& event) {
  auto payload = records::encode(event);
  // A failed emission is ignored: the page may be gone.
  if (payload && app) (void)app->emit_event(channel, *payload);
}

// Waits until the events sent so far were handed to the page, or the session stops.
void wait_until_delivered(const platform::AppHandle& app, const TerminalOutputBacklog& backlog) {
  struct Delivery {
    std::mutex lock;
    std::condition_variable done;
    bool delivered = false;
  };
  auto delivery = std::make_shared<Delivery>();
  app->after_events_delivered([delivery] {
    {
      std::lock_guard guard(delivery->lock);
      delivery->delivered = true;
    }
    delivery->done.notify_all();
  });
  auto give_up = std::chrono::steady_clock::now() + kDeliveryWait;
  std::unique_lock guard(delivery->lock);
  while (!delivery->delivered && !backlog.abandoned() &&
         std::chrono::steady_clock::now() < give_up) {
    delivery->done.wait_for(guard, 20ms);
  }
}

}  // namespace

std::expected<std::unique_ptr<TerminalSession>, std::string> TerminalSession::start(
    platform::AppHandle app, std::string session_id, const platform::ChildCommand& command) {
  platform::UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake.valid()) return std::unexpected(std::string(std::strerror(errno)));
  auto child = platform::PseudoTerminalChild::start(command, kNewTerminalSize);
  if (!child) return std::unexpected(std::move(child.error()));
  std::unique_ptr<TerminalSession> session(new TerminalSession(
      std::move(app), std::move(session_id), std::move(*child), std::move(wake)));
  session->reader_ = std::thread([raw = session.get()] { raw->read_output(); });
  session->sender_ = std::thread([raw = session.get()] { raw->send_output(); });
  session->writer_ = std::thread([raw = session.get()] { raw->write_input(); });
  return session;
}

TerminalSession::TerminalSession(platform::AppHandle app, std::string session_id,
                                 platform::PseudoTerminalChild child, platform::UniqueFd wake)
    : app_(std::move(app)),
      session_id_(std::move(session_id)),
      channel_("vellumark:terminal-output:" + session_id_),
      pid_(static_cast<std::uint32_t>(child.pid())),
      controlling_fd_(child.controlling_fd()),
      child_(std::move(child)),
      wake_(std::move(wake)) {}

TerminalSession::~TerminalSession() { stop(); }

bool TerminalSession::queue_input(std::string bytes) { return input_.push(std::move(bytes)); }

std::expected<void, std::string> TerminalSession::resize(platform::TerminalSize size) {
  return child_.resize(size);
}

void TerminalSession::stop() {
  if (stopped_) return;
  stopped_ = true;
  {
    std::lock_guard guard(child_lock_);
    child_.end_session(kStopGrace);
  }
  window_.abandon();
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t woken = ::write(wake_.get(), &one, sizeof(one));
  input_.close();
  backlog_.abandon();
  if (reader_.joinable()) reader_.join();
  if (sender_.joinable()) sender_.join();
  if (writer_.joinable()) writer_.join();
}

void TerminalSession::read_output() {
  TerminalTextDecoder decoder;
  char buffer[kOutputReadSize];
  int exit_fd = child_.exit_fd();
  bool leader_ended = false;
  bool stopping = false;
  bool closed = false;
  while (!closed && !leader_ended && !stopping) {
    platform::WatchedDescriptor watched[3] = {{controlling_fd_}, {wake_.get()}, {exit_fd}};
    // Without a descriptor for the shell's end, it is looked for five times a second.
    auto ready = platform::wait_for_descriptors(
        watched, exit_fd >= 0
                     ? std::nullopt
                     : std::optional(platform::WaitClock::now() + std::chrono::milliseconds(200)));
    if (!ready) break;
    stopping = watched[1].ready;
    if (exit_fd >= 0) {
      leader_ended = watched[2].ready;
    } else {
      std::lock_guard guard(child_lock_);
      leader_ended = child_.try_wait().has_value();
    }
    // One read while the program runs; at the end, what is left (up to a bound, since a job
    // may keep writing).
    std::size_t drained = 0;
    do {
      if (!backlog_.wait_for_room()) {
        closed = true;
        break;
      }
      ssize_t n = ::read(controlling_fd_, buffer, sizeof(buffer));
      if (n > 0) {
        backlog_.append(decoder.decode(std::string_view(buffer, static_cast<std::size_t>(n))));
        drained += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // EIO: nothing holds the terminal's other side any more.
      if (n == 0 || errno != EAGAIN) closed = true;
      break;
    } while ((leader_ended || stopping) && drained < kFinalDrain);
  }
  backlog_.append(decoder.finish());
  std::string exit_code = "unknown";
  {
    std::lock_guard guard(child_lock_);
    if (auto status = child_.try_wait()) exit_code = std::to_string(status->code);
  }
  record_app_diagnostic("terminal_exited", "exit_code=" + exit_code);
  backlog_.end();
}

void TerminalSession::send_output() {
  while (auto text = backlog_.take(kOutputPieceBound)) {
    // Counted before it goes out: the page may acknowledge it before emit returns.
    bool paced = app_ && window_.acknowledging();
    if (paced) window_.sent(utf16_length(*text));
    auto sent_at = std::chrono::steady_clock::now();
    emit(app_, channel_, {session_id_, std::move(*text), false});
    if (!app_ || backlog_.abandoned()) continue;
    if (paced) {
      (void)window_.wait_for_room();
    } else {
      wait_until_delivered(app_, backlog_);
    }
    backlog_.gather(kOutputPieceBound, sent_at + kLeastEventInterval);
  }
  emit(app_, channel_, {session_id_, "", true});
}

void TerminalSession::write_input() {
  while (auto piece = input_.pop()) {
    // Woken: the session stops, and what is left is dropped.
    auto written = platform::write_all(controlling_fd_, *piece, {.wake = wake_.get()});
    if (!written || *written == platform::WriteEnd::Woken) return;
  }
}

}  // namespace vellumark::terminal
