#include "app/run.h"

#include <pthread.h>

#include <csignal>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "app/launch_handoff.h"
#include "app/setup.h"
#include "app/window_events.h"
#include "commands/command_dispatcher.h"
#include "commands/command_modules.h"
#include "git_command/operation_log.h"
#include "platform/app_folders.h"
#include "platform/child_groups.h"
#include "platform/gtk/gtk_shell.h"
#include "platform/gtk/main_thread.h"
#include "platform/termination_signals.h"
#include "records/json_writer.h"

namespace vellumark {
namespace {

constexpr int kStartupFailed = 101;

struct ContextThread {
  const std::function<context::GeneratedContext()>* build;
  std::optional<context::GeneratedContext> result;
};

void* generated_context_thread_main(void* data) {
  auto* thread = static_cast<ContextThread*>(data);
  try {
    thread->result = (*thread->build)();
  } catch (...) {
    thread->result.reset();
  }
  return nullptr;
}

// What lives from setup until the event loop has ended.
struct RunningApplication {
  LaunchArguments launch;
  std::shared_ptr<AppState> state;
  std::unique_ptr<BlockingPool> pool;
  std::unique_ptr<CommandDispatcher> dispatcher;
  std::unique_ptr<LaunchListener> launches;

  ~RunningApplication() {
    launches.reset();
    dispatcher.reset();
    pool.reset();  // lets running commands finish before the state goes
  }
};

// Every command the page invokes that is not the shell's own.
bool invoke_command_dispatch(RunningApplication& application, platform::gtk::ShellCall call) {
  auto reply = call.reply;
  if (!application.dispatcher) {
    reply->reject("the application is not set up");
    return true;
  }
  auto payload = records::CommandPayload::from_text(call.payload_json);
  if (!payload) {
    reply->reject(payload.error());
    return true;
  }
  return application.dispatcher->dispatch({std::move(call.name), std::move(*payload), reply});
}

// A later launch's path goes to the page, which opens it as its Open does; the window comes to
// the front either way.
void take_later_launch(const std::string& path) {
  platform::gtk::post_to_main([path] {
    platform::AppHandle handle = global_app_handle();
    if (!handle) return;
    records::JsonWriter writer(records::JsonWriter::Style::Compact);
    writer.path(path);
    auto payload = std::move(writer).finish();
    if (payload) (void)handle->emit_event(kLaterLaunchEvent, *payload);
    (void)handle->show_window("main");
    (void)handle->focus_window("main");
  });
}

}  // namespace

std::expected<context::GeneratedContext, std::string> build_context_on_thread(
    std::size_t stack_bytes, const std::function<context::GeneratedContext()>& build) {
  ContextThread thread{&build, std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int failure = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t handle{};
  if (failure == 0) {
    failure = pthread_create(&handle, &attributes, generated_context_thread_main, &thread);
  }
  pthread_attr_destroy(&attributes);
  if (failure != 0) {
    return std::unexpected(
        fmt::format("unable to create thread with 8MiB stack: {}", std::strerror(failure)));
  }
  pthread_join(handle, nullptr);
  if (!thread.result) {
    return std::unexpected("the generated application context failed during its creation");
  }
  return std::move(*thread.result);
}

int run_application(int argc, char** argv, StartupOptions options) {
  // A closed pipe to a child is an error value of the write, never a reason to die.
  std::signal(SIGPIPE, SIG_IGN);
  // Before any thread and before GTK: the guard that ends the children when the process is
  // killed outright is a copy of the process as it is now.
  platform::end_children_with_program();
  RunningApplication application;
  application.launch.argv.assign(argv, argv + argc);
  // A window already open on this data folder takes the launch: no second window.
  std::optional<std::filesystem::path> launch_socket;
  if (auto data_dir = platform::default_app_data_dir()) {
    launch_socket = launch_socket_path(*data_dir);
    std::string handed = handed_launch_text(launch_path_argument(application.launch.argv));
    if (hand_launch_to_running_window(*launch_socket, handed)) return 0;
  }

  using platform::gtk::ShellService;
  platform::gtk::ShellBuilder builder;
  builder.add_service(ShellService::Dialogs);
  builder.add_service(ShellService::ProcessControl);
  builder.add_service(ShellService::Updater);
  builder.window_event = [&application](std::string_view label, platform::WindowEvent event) {
    handle_window_event(label, event, application.state.get());
  };
  builder.menu_event = [](platform::WindowShell& shell, std::string_view id) {
    handle_menu_event(shell, id);
  };
  builder.setup = [&application, &options, &launch_socket](
                      const platform::AppHandle& app) -> std::expected<void, std::string> {
    auto state = setup_app(app, application.launch);
    if (!state) return std::unexpected(state.error());
    arm_main_window_watchdog(app, options.main_window_watchdog, platform::gtk::post_to_main_after);
    application.state = *state;
    if (launch_socket)
      application.launches = listen_for_launches(*launch_socket, take_later_launch);
    application.pool = std::make_unique<BlockingPool>();
    application.dispatcher = std::make_unique<CommandDispatcher>(
        CommandContext{app, application.state}, all_command_handlers(), *application.pool);
    return {};
  };
  builder.command = [&application, &options](platform::gtk::ShellCall call) {
    if (options.before_dispatch && options.before_dispatch(call)) return true;
    return invoke_command_dispatch(application, std::move(call));
  };

  auto context = build_context_on_thread(kContextThreadStackBytes, options.build_context);
  if (!context) {
    std::fprintf(options.errors, "%s\n", context.error().c_str());
    return kStartupFailed;
  }
  auto status =
      platform::gtk::run_shell(std::move(builder), std::move(*context), std::move(options.hooks));
  application.launches.reset();
  // The loop has ended: a command still waiting on a child (a fetch from a server that never
  // answers) must not hold the exit, and nothing new is started.
  platform::end_child_groups(platform::kProcessTreeKillGrace);
  end_app_background_work();
  // The log is written behind the operations; what they last wrote must reach the file.
  flush_git_operation_log();
  if (!status) {
    std::fprintf(options.errors, "error while running Vellumark: %s\n", status.error().c_str());
    return kStartupFailed;
  }
  return *status;
}

int run(int argc, char** argv) { return run_application(argc, argv, {}); }

}  // namespace vellumark
