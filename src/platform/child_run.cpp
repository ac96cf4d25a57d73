/*
 * Runs a child to its end in one poll loop that feeds its input, collects its output and notices
 * its exit. Runner::run alternates between a timed tick, which may cancel the run or find it out
 * of time, and poll, whose events service passes to the read and write steps; a closed descriptor
 * drops out of the next poll. Once the exit is noticed, the loop goes on only to drain the pipes,
 * for a bounded time. The child has a status before a result or error is returned, and a Runner
 * serves one run, as the collected bytes are moved out.
 */
#include "platform/child_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <thread>

#include "platform/sigpipe_block.h"

namespace vellumark::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 65536;
// The most an unprivileged process may ask for by default (/proc/sys/fs/pipe-max-size).
constexpr int kGatheredPipeBytes = 1 << 20;

// The read and write steps loop until the pipe has no more to give or take, so a blocking
// descriptor would stall the whole loop, ticks included.
void set_nonblocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

struct OutputStream {
  UniqueFd fd;
  std::string bytes;
  bool truncated = false;
};

// Reads what is there into a sink; false at end of file or once the sink declines (then
// `declined` is set). A read error is its errno.
std::expected<bool, int> read_into_sink(OutputStream& stream, const ChildStdoutSink& sink,
                                        bool& declined) {
  std::array<char, kReadChunk> chunk;
  for (;;) {
    std::size_t want = sink.room ? std::min(chunk.size(), sink.room()) : chunk.size();
    if (want == 0) return true;
    ssize_t n = ::read(stream.fd.get(), chunk.data(), want);
    if (n > 0) {
      auto got = static_cast<std::size_t>(n);
      if (!sink.take(std::string_view(chunk.data(), got))) {
        declined = true;
        return false;
      }
      // A short read means the pipe was emptied; returning saves a read that would only give
      // EAGAIN. An end of file is picked up after the next poll.
      if (got < want) return true;
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    return std::unexpected(errno);
  }
}

// Reads what is there; false at end of file. A read error is its errno.
std::expected<bool, int> read_available(OutputStream& stream, std::size_t limit) {
  std::array<char, kReadChunk> chunk;
  for (;;) {
    ssize_t n = ::read(stream.fd.get(), chunk.data(), chunk.size());
    if (n > 0) {
      // Beyond the limit, bytes are still read but dropped, so the child does not block on a full
      // pipe. With a limit of 100000 and two full chunks, the first keeps 65536 bytes, the second
      // 34464, and truncated is set.
      std::size_t room = limit > stream.bytes.size() ? limit - stream.bytes.size() : 0;
      std::size_t kept = std::min(room, static_cast<std::size_t>(n));
      stream.bytes.append(chunk.data(), kept);
      if (kept < static_cast<std::size_t>(n)) stream.truncated = true;
      if (static_cast<std::size_t>(n) < chunk.size()) return true;
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    return std::unexpected(errno);
  }
}

int millis_until(Clock::time_point when) {
  // Rounded up, so that 0.3 ms becomes 1 and poll does not return just before the deadline. A past
  // deadline gives 0, and the one-minute cap keeps the value within an int.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, 60'000));
}

class Runner {
 public:
  Runner(Child child, const ChildRunOptions& options)
      : child_(std::move(child)), options_(options), started_(Clock::now()) {
    // The pipe ends are taken out of the child so that each can be closed on its own here, while
    // child_ keeps the process.
    stdin_ = std::move(child_.stdin_pipe());
    out_.fd = std::move(child_.stdout_pipe());
    err_.fd = std::move(child_.stderr_pipe());
    for (UniqueFd* fd : {&stdin_, &out_.fd, &err_.fd}) {
      if (fd->valid()) set_nonblocking(fd->get());
    }
    // With nothing to send, stdin is closed at once; a child that reads it would otherwise wait
    // for an end of file.
    if (stdin_.valid() && options_.input.empty()) stdin_.reset();
    // A view into the caller's options, which must therefore outlive the run.
    pending_input_ = options_.input;
    // Best effort: a pipe kept at its default size only makes the child wait sooner.
    if (options_.gather_output.count() > 0 && out_.fd.valid())
      (void)::fcntl(out_.fd.get(), F_SETPIPE_SZ, kGatheredPipeBytes);
  }

  std::expected<ChildRunResult, ChildRunError> run() {
    // The first tick is due immediately, so a run cancelled beforehand ends before any output is
    // read.
    Clock::time_point next_tick = started_;
    std::optional<Clock::time_point> drain_until;
    for (;;) {
      Clock::time_point now = Clock::now();
      // Ticks stop once the child has exited: a cancel or time limit no longer changes the ending,
      // and drain_until bounds what remains.
      if (!ended() && now >= next_tick) {
        if (auto ending = tick(now)) return end_tree(*ending);
        next_tick = now + options_.tick_interval;
      }
      if (ended()) {
        bool drained = !out_.fd.valid() && !err_.fd.valid();
        // A descendant may still hold a write end, so end of file may never come; the drain
        // deadline ends the wait then.
        if (drained || (drain_until && now >= *drain_until)) return finish(ChildEnding::Exited);
      }

      // Room for the most that can be watched: stdout, stderr, stdin and the exit descriptor.
      std::array<pollfd, 4> fds{};
      std::size_t count = 0;
      auto watch = [&](int fd, short events) {
        if (fd >= 0) fds[count++] = pollfd{fd, events, 0};
      };
      watch(out_.fd.get(), POLLIN);
      watch(err_.fd.get(), POLLIN);
      watch(stdin_.get(), POLLOUT);
      bool watch_exit = !ended() && child_.exit_fd() >= 0;
      if (watch_exit) watch(child_.exit_fd(), POLLIN);

      int timeout;
      if (ended()) {
        // drain_until is set in the same pass that first notices the exit, so it has a value
        // whenever ended() is true here.
        timeout = millis_until(*drain_until);
      } else {
        timeout = millis_until(next_tick);
        // No descriptor announces the exit, so the child is looked at again every 5 ms at most.
        if (!watch_exit) timeout = std::min(timeout, 5);
      }
      int ready = ::poll(fds.data(), count, timeout);
      // An interrupted poll leaves every revents at zero, so service then does nothing and the
      // loop goes round.
      if (ready < 0 && errno != EINTR) return fail(ChildRunError::Stage::Wait, errno);

      if (auto error = service(fds, count)) return fail(error->stage, error->error_number);
      if (declined_) return stop();
      // stdout is watched first, so it is at index 0 while open. If service has just closed it,
      // get() no longer matches and the pause is skipped.
      const bool output_read =
          ready > 0 && count > 0 && fds[0].fd == out_.fd.get() && (fds[0].revents & POLLIN) != 0;
      // The pause lets output pile up in the enlarged pipe, so that one wake-up reads more. It
      // also delays ticks and the noticing of the exit by the same time.
      if (options_.gather_output.count() > 0 && output_read && !ended())
        std::this_thread::sleep_for(options_.gather_output);

      if (!ended()) {
        auto gone = noticed_exit();
        if (!gone) return fail(ChildRunError::Stage::Wait, gone.error());
        if (*gone) {
          // Nobody is left to read the input that the child did not take.
          stdin_.reset();
          drain_until = Clock::now() + options_.drain_after_exit;
        }
      }
    }
  }

 private:
  // Covers both ways of noticing the exit: reaped by try_wait, or seen by has_ended and still
  // unreaped.
  bool ended() const { return child_.reaped() || exited_in_group_; }

  // Whether the child has exited; with end_group_after_exit it is left unreaped, so that its
  // group id stays ours until what is left of the group has been ended.
  std::expected<bool, int> noticed_exit() {
    if (options_.end_group_after_exit) {
      auto gone = child_.has_ended();
      if (gone && *gone) exited_in_group_ = true;
      return gone;
    }
    auto status = child_.try_wait();
    if (!status) return std::unexpected(status.error());
    return status->has_value();
  }

  // Progress, then cancellation, then the time limit.
  std::optional<ChildEnding> tick(Clock::time_point now) {
    if (options_.on_tick) options_.on_tick(ChildProgress{out_.bytes, err_.bytes, now - started_});
    // Cancellation is asked first, so a run that is both cancelled and out of time reports
    // Cancelled.
    if (options_.cancel_requested && options_.cancel_requested()) return ChildEnding::Cancelled;
    if (options_.time_limit && now - started_ >= *options_.time_limit) return ChildEnding::TimedOut;
    return std::nullopt;
  }

  std::optional<ChildRunError> service(const std::array<pollfd, 4>& fds, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      // Hang-ups and errors count as well as readiness: the read or write that follows turns them
      // into an end of file or an errno.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == out_.fd.get() || fds[i].fd == err_.fd.get()) {
        OutputStream& stream = fds[i].fd == out_.fd.get() ? out_ : err_;
        auto more = read_stream(stream);
        if (!more) return ChildRunError{ChildRunError::Stage::Read, more.error()};
        if (!*more) stream.fd.reset();
        // Skips the remaining descriptors; run() checks declined_ right after this call and stops.
        if (declined_) return std::nullopt;
      } else if (fds[i].fd == stdin_.get()) {
        if (auto error = write_input()) return error;
      }
    }
    return std::nullopt;
  }

  std::expected<bool, int> read_stream(OutputStream& stream) {
    // With a sink, stdout goes only there: out_.bytes stays empty in progress reports and in the
    // result, and output_limit does not apply.
    if (&stream == &out_ && options_.stdout_sink != nullptr) {
      return read_into_sink(stream, *options_.stdout_sink, declined_);
    }
    return read_available(stream, options_.output_limit);
  }

  // The sink took all it wanted: nothing more is read, and the child learns it from its
  // closed pipes before it is ended.
  std::expected<ChildRunResult, ChildRunError> stop() {
    stdin_.reset();
    out_.fd.reset();
    err_.fd.reset();
    // A child that exited but is unreaped takes this path too, so its remaining group is ended as
    // well.
    if (!child_.reaped()) child_.end_tree(options_.kill_grace);
    return result(ChildEnding::Stopped);
  }

  std::optional<ChildRunError> write_input() {
    while (!pending_input_.empty()) {
      ssize_t n = ::write(stdin_.get(), pending_input_.data(), pending_input_.size());
      if (n > 0) {
        pending_input_.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // The pipe is full; pending_input_ keeps the unsent rest for the next time poll reports
      // room.
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return std::nullopt;
      if (n < 0 && errno == EPIPE) {
        // The child stopped reading (it failed early, or needed less): what it says about
        // that is worth more than "Broken pipe", so the run goes on without the rest.
        sigpipe_.note_raised();
        pending_input_ = {};
        break;
      }
      // A write that returns 0 sets no errno, so it is reported as EIO.
      int error = n < 0 ? errno : EIO;
      stdin_.reset();
      return ChildRunError{ChildRunError::Stage::Input, error};
    }
    // All input is sent or given up; closing the pipe is what tells the child that its input has
    // ended.
    stdin_.reset();
    return std::nullopt;
  }

  // Ends the tree while the pipes are still drained, so a child that writes on its way out
  // cannot block on a full pipe during the grace period.
  std::expected<ChildRunResult, ChildRunError> end_tree(ChildEnding ending) {
    stdin_.reset();
    child_.signal_tree(SIGTERM);
    Clock::time_point give_up = Clock::now() + options_.kill_grace;
    while (Clock::now() < give_up) {
      // Looks without reaping, so the group id is still valid for the SIGKILL after the loop.
      auto gone = child_.has_ended();
      if (!gone || *gone) break;
      std::array<pollfd, 4> fds{};
      std::size_t count = 0;
      for (int fd : {out_.fd.get(), err_.fd.get()}) {
        if (fd >= 0) fds[count++] = pollfd{fd, POLLIN, 0};
      }
      int exit_fd = child_.exit_fd();
      if (exit_fd >= 0) fds[count++] = pollfd{exit_fd, POLLIN, 0};
      // If both pipes are closed and there is no exit descriptor, poll watches nothing and serves
      // as a sleep of up to 5 ms.
      int timeout = exit_fd >= 0 ? millis_until(give_up) : std::min(millis_until(give_up), 5);
      if (::poll(fds.data(), count, timeout) > 0) {
        for (std::size_t i = 0; i < count; ++i) {
          if (fds[i].revents == 0 || fds[i].fd == exit_fd) continue;
          OutputStream& stream = fds[i].fd == out_.fd.get() ? out_ : err_;
          // Once the sink has declined, it must not be called again, so the stream is closed
          // instead of read. Read errors close it too, since the ending is already decided.
          auto more = declined_ ? std::expected<bool, int>(false) : read_stream(stream);
          if (!more || !*more) stream.fd.reset();
        }
      }
    }
    child_.signal_tree(SIGKILL);
    auto status = child_.wait();
    if (!status) return fail(ChildRunError::Stage::Wait, status.error());
    // Collects what was still in the pipes at the kill. The bound matters because a process that
    // left the group survives the signal and may hold a write end.
    drain_for(options_.drain_after_exit);
    return result(ending);
  }

  void drain_for(std::chrono::milliseconds bound) {
    Clock::time_point until = Clock::now() + bound;
    while (out_.fd.valid() || err_.fd.valid()) {
      int timeout = millis_until(until);
      std::array<pollfd, 2> fds{};
      std::size_t count = 0;
      for (int fd : {out_.fd.get(), err_.fd.get()}) {
        if (fd >= 0) fds[count++] = pollfd{fd, POLLIN, 0};
      }
      int ready = ::poll(fds.data(), count, timeout);
      if (ready <= 0) {
        if (ready < 0 && errno == EINTR) continue;
        return;
      }
      for (std::size_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0) continue;
        OutputStream& stream = fds[i].fd == out_.fd.get() ? out_ : err_;
        auto more = declined_ ? std::expected<bool, int>(false) : read_stream(stream);
        if (!more || !*more) stream.fd.reset();
      }
    }
  }

  std::expected<ChildRunResult, ChildRunError> finish(ChildEnding ending) {
    // An open stream here means the drain time ran out before its end of file, so the output may
    // be incomplete.
    bool held_open = out_.fd.valid() || err_.fd.valid();
    if (exited_in_group_ && !child_.reaped()) {
      // The tool has finished; whatever it left behind in its group goes with it.
      child_.signal_tree(SIGKILL);
      auto status = child_.wait();
      if (!status) return fail(ChildRunError::Stage::Wait, status.error());
    }
    ChildRunResult finished = result(ending);
    finished.output_held_open = held_open;
    return finished;
  }

  // Needs a reaped child, since the status is dereferenced unchecked; each caller has waited for
  // it or ended its tree first.
  ChildRunResult result(ChildEnding ending) {
    return ChildRunResult{*child_.status(),      ending,         std::move(out_.bytes),
                          std::move(err_.bytes), out_.truncated, err_.truncated};
  }

  std::unexpected<ChildRunError> fail(ChildRunError::Stage stage, int error_number) {
    // The pipes are closed before the grace period, so a child blocked on writing gets an error
    // instead of using up that time.
    stdin_.reset();
    out_.fd.reset();
    err_.fd.reset();
    child_.end_tree(options_.kill_grace);
    return std::unexpected(ChildRunError{stage, error_number});
  }

  // Declared first, so it is constructed before the other members and destroyed after them, which
  // spans every write to the child's stdin.
  SigpipeBlock sigpipe_;
  Child child_;
  const ChildRunOptions& options_;
  Clock::time_point started_;
  UniqueFd stdin_;
  OutputStream out_;
  OutputStream err_;
  std::string_view pending_input_;
  bool declined_ = false;
  bool exited_in_group_ = false;
};

}  // namespace

std::expected<ChildRunResult, ChildRunError> run_child(const ChildCommand& command,
                                                       const ChildRunOptions& options) {
  auto child = Child::spawn(command);
  if (!child) return std::unexpected(ChildRunError{ChildRunError::Stage::Start, child.error()});
  // The options are held by reference only, which is enough because run() finishes within this
  // call.
  return Runner(std::move(*child), options).run();
}

}  // namespace vellumark::platform
