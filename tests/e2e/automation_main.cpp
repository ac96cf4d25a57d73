// vellumark-automation: the application as the end-to-end tests run it. The same start-up and
// backend as the shipped program, plus what only a test build may have: WebDriver control of
// the web views (WebKitWebDriver starts it), page console messages on
// standard output, and a launcher that records what the application asked to open instead of
// opening it (in the file VELLUMARK_TEST_OPENED_LOG), and one command of its own:
// "e2e_emit_events" {event, count} emits `count` events numbered from 0 from a worker thread,
// "e2e_reply" {bytes} answers a JSON string of that many bytes from a worker thread.
//
// Native choosers never open. The "dialog open" and "dialog save" calls take their answers from
// the file VELLUMARK_TEST_CHOOSER_QUEUE: one answer per line, consumed in order, the file read
// again at every call (a test may queue more while the program runs). A line is the chosen
// path; an empty line, a missing file or an exhausted queue answers "cancelled" (null). Every
// call appends what the page asked with, as one JSON line, to the same name plus ".asked".
//
// VELLUMARK_TEST_BRIDGE_LOG names a file to which every call of the page is appended before it
// is dispatched, one JSON line {command, args} each: what a test says the page did not call.
//
// VELLUMARK_TEST_PAGE_NEVER_RELEASES=1 swallows the page's "show_main_window" (answered, but
// nothing is shown), as if the page had died before releasing the window.
//
// The update service (docs/update-manifest.md) asks VELLUMARK_TEST_UPDATE_ENDPOINT instead of
// the maker's server, checks signatures with VELLUMARK_TEST_UPDATE_PUBLIC_KEY and the server
// against the certificates of the PEM file VELLUMARK_TEST_UPDATE_CA; the page may then connect
// to the endpoint's origin, and its own requests to the endpoint's host accept every
// certificate of that file. VELLUMARK_TEST_VERSION is the version the program reports and
// compares against; vellumark-automation-next (VELLUMARK_AUTOMATION_VERSION) has one built in.
// Without an endpoint the test program asks a loopback port where nothing listens, never the
// maker's server: a check fails at once with "the server cannot be reached".
#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/helper_modes.h"
#include "app/run.h"
#include "app/setup.h"
#include "platform/gtk/gtk_shell.h"
#include "platform/update/endpoint_url.h"
#include "platform/update/semantic_version.h"

namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto* shell = static_cast<vellumark::platform::gtk::GtkShell*>(data);
  // The session drives the windows the application made; its first context is "main".
  if (WebKitWebView* main = shell->web_view("main")) return main;
  return shell->web_view("splashscreen");
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Vellumark");
  webkit_application_info_set_version(info, 1, 1, 3);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

// The first queued answer, removed from the queue: a path, or null for cancelled.
nlohmann::json take_chooser_answer(const std::string& queue) {
  std::ifstream input(queue);
  if (!input) return nullptr;
  std::string first;
  if (!std::getline(input, first)) return nullptr;
  std::ostringstream rest;
  rest << input.rdbuf();
  input.close();
  std::ofstream(queue, std::ios::trunc) << rest.str();
  if (first.empty()) return nullptr;
  return first;
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// A loopback port where nothing listens.
constexpr const char* kNowhere =
    "https://127.0.0.1:9/updates/latest.json?version={{current_version}}&platform={{target}}"
    "&arch={{arch}}";

// The update settings and version this run was given in place of the shipped ones.
struct TestUpdate {
  std::string endpoint = environment("VELLUMARK_TEST_UPDATE_ENDPOINT");
  std::string public_key = environment("VELLUMARK_TEST_UPDATE_PUBLIC_KEY");
  std::string ca_file = environment("VELLUMARK_TEST_UPDATE_CA");
#ifdef VELLUMARK_AUTOMATION_VERSION
  std::string version = VELLUMARK_AUTOMATION_VERSION;
#else
  std::string version = environment("VELLUMARK_TEST_VERSION");
#endif

  void apply(vellumark::context::AppConfig& config) const {
    if (auto parts = vellumark::platform::update::parse_semantic_version(version)) {
      config.version = version;
      config.version_parts = {static_cast<unsigned>(parts->major),
                              static_cast<unsigned>(parts->minor),
                              static_cast<unsigned>(parts->patch)};
    }
    if (!public_key.empty()) config.update_public_key = public_key;
    if (!ca_file.empty()) config.update_ca_file = ca_file;
    if (endpoint.empty()) {
      // A test run never asks the maker's server: a check fails at once.
      config.update_endpoint = kNowhere;
      return;
    }
    config.update_endpoint = endpoint;
    for (vellumark::context::CspDirective& directive : config.content_security_policy) {
      if (directive.name == "connect-src") {
        directive.sources.push_back(vellumark::platform::update::origin_of(endpoint));
      }
    }
  }

  // The page's reports and feedback go to the test server, whose certificate the system does
  // not know.
  void trust_for_page(WebKitWebContext* context) const {
    if (endpoint.empty() || ca_file.empty()) return;
    std::string origin = vellumark::platform::update::origin_of(endpoint);
    std::string host = origin.substr(origin.find("://") + 3);
    host = host.substr(0, host.rfind(':') == std::string::npos ? host.size() : host.rfind(':'));
    GList* certificates = g_tls_certificate_list_new_from_file(ca_file.c_str(), nullptr);
    for (GList* item = certificates; item != nullptr; item = item->next) {
      webkit_web_context_allow_tls_certificate_for_host(context, G_TLS_CERTIFICATE(item->data),
                                                        host.c_str());
    }
    g_list_free_full(certificates, g_object_unref);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // The test harness may be killed; the application must not outlive it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (std::optional<int> status = vellumark::run_helper_mode_of_main(argc, argv)) return *status;
  vellumark::StartupOptions options;
  TestUpdate update;
  options.build_context = [update] {
    vellumark::context::GeneratedContext context = vellumark::context::build_generated_context();
    update.apply(context.config);
    return context;
  };
  options.hooks.console_to_stdout = true;
  options.hooks.views_controlled_by_automation = true;
  options.hooks.configure_context = [update](WebKitWebContext* context,
                                             vellumark::platform::gtk::GtkShell& shell) {
    update.trust_for_page(context);
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &shell);
  };
  if (const char* log = std::getenv("VELLUMARK_TEST_OPENED_LOG")) {
    std::string path = log;
    options.hooks.open_with_default_app =
        [path](std::string_view target) -> vellumark::platform::ShellResult {
      std::ofstream(path, std::ios::app) << target << '\n';
      return {};
    };
  }
  if (const char* queue = std::getenv("VELLUMARK_TEST_CHOOSER_QUEUE")) {
    std::string path = queue;
    options.hooks.choose_file = [path](
                                    std::string_view kind, const nlohmann::json& asked,
                                    const std::shared_ptr<vellumark::platform::CallReply>& reply) {
      nlohmann::json record = {{"kind", std::string(kind)}, {"options", asked}};
      std::ofstream(path + ".asked", std::ios::app) << record.dump() << '\n';
      reply->resolve(take_chooser_answer(path).dump());
    };
  }
  const char* never_releases = std::getenv("VELLUMARK_TEST_PAGE_NEVER_RELEASES");
  bool swallow_release = never_releases != nullptr && std::string_view(never_releases) == "1";
  const char* bridge_log = std::getenv("VELLUMARK_TEST_BRIDGE_LOG");
  std::string bridge_log_path = bridge_log != nullptr ? bridge_log : "";
  options.before_dispatch = [swallow_release,
                             bridge_log_path](vellumark::platform::gtk::ShellCall& call) {
    if (!bridge_log_path.empty()) {
      nlohmann::json record = {{"command", call.name},
                               {"args", nlohmann::json::parse(call.payload_json, nullptr, false)}};
      std::ofstream(bridge_log_path, std::ios::app) << record.dump() << '\n';
    }
    if (swallow_release && call.name == "show_main_window") {
      call.reply->resolve("null");
      return true;
    }
    auto args = nlohmann::json::parse(call.payload_json, nullptr, false);
    if (call.name == "e2e_reply") {
      std::size_t bytes = args.value("bytes", std::size_t{0});
      std::thread([reply = call.reply, bytes] {
        std::string text(bytes >= 2 ? bytes : 2, 'x');
        text.front() = text.back() = '"';
        reply->resolve(std::move(text));
      }).detach();
      return true;
    }
    if (call.name != "e2e_emit_events") return false;
    std::string event = args.value("event", std::string("e2e-burst"));
    int count = args.value("count", 0);
    std::thread([event, count] {
      vellumark::platform::AppHandle app = vellumark::global_app_handle();
      for (int i = 0; i < count; ++i) (void)app->emit_event(event, std::to_string(i));
    }).detach();
    call.reply->resolve("null");
    return true;
  };
  return vellumark::run_application(argc, argv, options);
}
