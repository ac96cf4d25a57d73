/*
 * Writes a shell script that stands in for git and steers it through two files in its folder. The
 * methods append rules to `faults.conf`, one a line, and the script logs the start and end of its
 * runs in `runs`. It counts the start lines to learn which run it is, looks for rules with that
 * number and acts them out around the real git. Emptying both files drops the rules and restarts
 * the counts.
 */
#include "support/fault_git.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace vellumark::testing {
namespace {

// Makes one single-quoted shell word. A quote inside closes the word, adds an escaped quote and
// opens it again, so a'b becomes 'a'\''b'.
std::string quoted(const std::filesystem::path& path) {
  std::string text = "'";
  for (char c : path.native()) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

// The verb is the first argument that is neither an option nor the value of "-c" or "-C".
// Counting runs under flock keeps concurrent runs from reading the same count.
constexpr const char* kScript = R"SH(
real=/usr/bin/git
verb=""; dir=""; skip=""
for a in "$@"; do
  if [ -n "$skip" ]; then [ "$skip" = C ] && dir="$a"; skip=""; continue; fi
  case "$a" in
    -c) skip=c ;;
    -C) skip=C ;;
    -*) ;;
    *) verb="$a"; break ;;
  esac
done
[ -z "$verb" ] && exec "$real" "$@"
exec 9>>"$state/lock"
flock 9
echo "start $verb" >> "$state/runs"
all=$(grep -c '^start ' "$state/runs")
mine=$(grep -cx -- "start $verb" "$state/runs")
flock -u 9
noise=""; fail=""; pretend=""; delay=""; hold=""; before=""
if [ -f "$conf" ]; then
  while read -r kind rverb rrun rseconds; do
    [ "$kind" = noise ] && { noise=1; continue; }
    if [ "$rverb" = "*" ]; then n=$all; elif [ "$rverb" = "$verb" ]; then n=$mine; else continue; fi
    [ "$n" = "$rrun" ] || continue
    case "$kind" in
      fail) fail=1 ;;
      pretend) pretend=1 ;;
      delay) delay="$rseconds" ;;
      hold-index-lock) hold="$rseconds" ;;
      before) before="$rseconds" ;;
    esac
  done < "$conf"
fi
[ -n "$noise" ] && echo "warning: noise from the test git before $verb" >&2
[ -n "$delay" ] && sleep "$delay"
[ -n "$before" ] && sh -c "$before" > /dev/null 2>&1 < /dev/null
if [ -n "$hold" ]; then
  gitdir=$(cd "${dir:-.}" && "$real" rev-parse --absolute-git-dir)
  : > "$gitdir/index.lock"
  setsid sh -c "sleep $hold; rm -f '$gitdir/index.lock'" > /dev/null 2>&1 < /dev/null &
fi
if [ -n "$fail" ]; then
  echo "fatal: injected failure of $verb" >&2
  code=128
elif [ -n "$pretend" ]; then
  code=0
else
  "$real" "$@"
  code=$?
fi
[ -n "$noise" ] && echo "warning: noise from the test git after $verb" >&2
echo "end $verb" >> "$state/runs"
exit $code
)SH";

}  // namespace

FaultGit::FaultGit(const std::filesystem::path& folder)
    : folder_(folder), program_(folder / "git") {
  std::filesystem::create_directories(folder_);
  // The script text reads `conf` and `state` without setting them, so both assignments must stand
  // before it.
  write_file(program_, "#!/bin/sh\nconf=" + quoted(folder_ / "faults.conf") +
                           "\nstate=" + quoted(folder_) + "\n" + kScript);
  ::chmod(program_.c_str(), 0755);
  // Creates both files empty, so runs() has a log to read before the first run.
  clear_faults();
}

// Earlier rules stay in force, but each matches a single count: "fail commit 2" hits the second
// commit and no later one.
void FaultGit::append_rule(const std::string& rule) {
  std::ofstream(folder_ / "faults.conf", std::ios::app) << rule << "\n";
}

void FaultGit::fail(const std::string& verb, int run) {
  append_rule("fail " + verb + " " + std::to_string(run));
}

// A pretended run is still logged and counted. If a fail rule matches the same run, the failure
// wins.
void FaultGit::pretend(const std::string& verb, int run) {
  append_rule("pretend " + verb + " " + std::to_string(run));
}

// The sleep comes after the run is counted and the script's lock released, so other runs can go on
// meanwhile.
void FaultGit::delay(const std::string& verb, int run, double seconds) {
  append_rule("delay " + verb + " " + std::to_string(run) + " " + std::to_string(seconds));
}

// A detached process removes the lock file when the time is up, so the real git starts while it is
// still held.
void FaultGit::hold_index_lock(const std::string& verb, int run, double seconds) {
  append_rule("hold-index-lock " + verb + " " + std::to_string(run) + " " +
              std::to_string(seconds));
}

// The script's `read` puts everything after the third word into its last variable, so the command
// may hold spaces, but a line break would start another rule.
void FaultGit::before(const std::string& verb, int run, const std::string& command) {
  append_rule("before " + verb + " " + std::to_string(run) + " " + command);
}

void FaultGit::add_stderr_noise() { append_rule("noise"); }

void FaultGit::clear_faults() {
  write_file(folder_ / "faults.conf", "");
  write_file(folder_ / "runs", "");
}

// A call without a verb, such as `git --version`, goes straight to the real git and is not logged.
std::vector<std::string> FaultGit::runs(bool with_ends) const {
  std::istringstream lines(read_file(folder_ / "runs"));
  std::vector<std::string> verbs;
  for (std::string line; std::getline(lines, line);) {
    if (with_ends) {
      verbs.push_back(line);
    } else if (line.starts_with("start ")) {
      verbs.push_back(line.substr(6));
    }
  }
  return verbs;
}

}  // namespace vellumark::testing
