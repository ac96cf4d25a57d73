// The shipped program's window under Xvfb, driven through WebDriver.
#include <gtest/gtest.h>

#include <thread>

#include "loopback_server.h"
#include "support/temp_dir.h"
#include "window_session.h"

namespace vellumark::e2e {
namespace {

using namespace std::chrono_literals;

// Each test starts its own named window session and checks it from outside. The start-up test
// reads window geometry and state through the X client, while the page scripts of all five tests
// run through `in_page`, with raw WebDriver commands for navigation, frames and clicks. A script's
// return value comes back as JSON and a rejected promise comes back as the result's error, so a
// result is asserted before it is dereferenced. Work that finishes on its own time is either
// polled with a limit or given a fixed pause before it is judged.
TEST(RealWindow, SplashFirstThenMainOnceTheInterfaceReleasesIt) {
  WindowSession session("startup");
  XClient& x = session.x();

  // Right after start: the splash screen is the only mapped window, main exists unmapped.
  std::optional<TopLevelWindow> splash = x.window_with_role("splashscreen");
  // The lookup by role must find main while it is still unmapped. Its id is kept from here for the
  // later focus check and screenshot.
  std::optional<TopLevelWindow> main = x.window_with_role("main");
  ASSERT_TRUE(splash.has_value());
  ASSERT_TRUE(main.has_value());
  EXPECT_TRUE(splash->viewable);
  EXPECT_FALSE(main->viewable);
  // Covers top-level windows that have neither role as well, so a stray mapped window fails the
  // test and its role is printed.
  for (const TopLevelWindow& window : x.top_levels()) {
    if (window.id != splash->id) {
      EXPECT_FALSE(window.viewable) << window.role;
    }
  }
  EXPECT_EQ(splash->width, 460);
  EXPECT_EQ(splash->height, 560);
  EXPECT_FALSE(splash->decorated);
  // Not resizable: its size is both its least and its greatest.
  EXPECT_EQ(splash->min_width, 460);
  EXPECT_EQ(splash->min_height, 560);
  EXPECT_EQ(splash->max_width, 460);
  EXPECT_EQ(splash->max_height, 560);
  EXPECT_TRUE(splash->net_wm_state.contains("_NET_WM_STATE_ABOVE"));
  EXPECT_TRUE(splash->net_wm_state.contains("_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_EQ(splash->title, "Vellumark");
  // Centred to within two pixels, which leaves room for rounding in the halves. On a screen 1280
  // wide the middle is 640 and half the splash is 230, so an x from 408 to 412 passes.
  EXPECT_NEAR(splash->x + splash->width / 2, x.screen_width() / 2, 2);
  EXPECT_NEAR(splash->y + splash->height / 2, x.screen_height() / 2, 2);
  // Main already has its full size before it is shown. The same numbers are checked again once it
  // is visible, so showing it must not resize it.
  EXPECT_EQ(main->width, 1440);
  EXPECT_EQ(main->height, 900);
  EXPECT_FALSE(main->decorated);  // setup switched the native frame off

  std::this_thread::sleep_for(800ms);  // let the splash page paint
  EXPECT_TRUE(x.save_png(splash->id, WindowSession::artifacts() / "splash.png"));

  // The interface calls show_main_window after its start-up time.
  ASSERT_TRUE(wait_until(
      [&] {
        // Looked up again on each poll, because the `main` read earlier still holds the state from
        // before the window was shown.
        auto now = x.window_with_role("main");
        return now && now->viewable;
      },
      15s));
  // The splash has to be gone from the window list, not just unmapped. It gets its own wait
  // because main can become visible first.
  EXPECT_TRUE(wait_until([&] { return !x.window_with_role("splashscreen").has_value(); }, 5s));
  EXPECT_TRUE(wait_until([&] { return x.has_focus(main->id); }, 5s));
  // Read again so that the size and limits below are those of the shown window.
  main = x.window_with_role("main");
  ASSERT_TRUE(main.has_value());
  EXPECT_EQ(main->width, 1440);
  EXPECT_EQ(main->height, 900);
  EXPECT_EQ(main->min_width, 1080);
  EXPECT_EQ(main->min_height, 680);
  // No greatest size is set, so unlike the splash this window can grow.
  EXPECT_FALSE(main->max_width.has_value());
  auto url = session.driver().url();
  ASSERT_TRUE(url.has_value()) << url.error();
  EXPECT_EQ(*url, "vellumark://localhost/index.html");

  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(x.save_png(main->id, WindowSession::artifacts() / "main.png"));
  // The page drew its title bar, with the window controls of this platform.
  auto controls = session.in_page(
      "return [...document.querySelectorAll('.window-controls button')].map((b) => "
      "b.getAttribute('aria-label'));");
  ASSERT_TRUE(controls.has_value()) << controls.error();
  // Comparing the whole array checks the labels, their number and their order at once.
  EXPECT_EQ(*controls, Json::array({"Minimize", "Maximize or restore", "Close"}));
}

// Runs a table of calls one after another in a single window. Some rows must resolve with a value
// and the others must reject with an exact message, and a call that is not found is told apart
// from one that is not allowed.
TEST(RealWindow, CallsOverIpcAreAnsweredAsTheBackendAndThePermissionTableSay) {
  WindowSession session("ipc");
  struct Case {
    const char* call;
    const char* args;
    bool resolves;
    // The resolved value when `resolves` is true, otherwise the rejection text, which must then be
    // a string.
    Json answer;
  };
  // The data folder lies under the session's own home, so the expected log path is built at run
  // time.
  std::string data = (session.home() / ".local/share/com.vellumark.desktop").string();
  // In the last row the ten x's and the two quotes of the JSON string make up the 12 bytes asked
  // for.
  const Case cases[] = {
      {"no_such_command", "{}", false, "Command no_such_command not found"},
      {"plugin:window|show", "{}", false, "Command plugin:window|show not allowed by ACL"},
      {"plugin:dialog|message", "{}", false, "Command plugin:dialog|message not allowed by ACL"},
      {"plugin:window|set_focus", "{}", false,
       "Command plugin:window|set_focus not allowed by ACL"},
      {"plugin:app|version", "{}", true, "1.1.3"},
      {"plugin:app|name", "{}", true, "Vellumark"},
      {"plugin:menu|new", "{}", false, "Command plugin:menu|new not found"},
      {"app_diagnostics_log_path", "{}", true, data + "/logs/app-diagnostics.log"},
      {"configure_app_diagnostics", "{\"enabled\": true}", true, false},
      {"record_update_check_diagnostic", "{\"source\": \"manual\", \"outcome\": \"started\"}", true,
       nullptr},
      {"e2e_reply", "{\"bytes\": 12}", true, "xxxxxxxxxx"},
  };
  for (const Case& c : cases) {
    // The name is quoted through JSON, while `args` is pasted in as a JavaScript object literal.
    // The first row becomes `return ipc.invoke("no_such_command", {});`.
    auto answer = session.in_page(std::string("return ipc.invoke(") + Json(c.call).dump() + ", " +
                                  c.args + ");");
    if (c.resolves) {
      // A call that ends the wrong way stops the whole test, since there is no answer to read. A
      // wrong answer is only recorded, and the next row still runs.
      ASSERT_TRUE(answer.has_value()) << c.call << ": " << answer.error();
      EXPECT_EQ(*answer, c.answer) << c.call;
    } else {
      ASSERT_FALSE(answer.has_value()) << c.call << " resolved " << answer->dump();
      EXPECT_EQ(answer.error(), c.answer.get<std::string>()) << c.call;
    }
  }
  // A missing argument is refused by the backend with the arguments message.
  auto missing = session.in_page("return ipc.invoke('configure_app_diagnostics', {});");
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(
      missing.error().starts_with("invalid args `enabled` for command "
                                  "`configure_app_diagnostics`"))
      << missing.error();
  // The rejection value is one plain string, never an object.
  auto kind = session.in_page(
      "try { await ipc.invoke('no_such_command', {}); } catch (e) { return typeof e; }");
  // If the call resolved, the script would return nothing and the comparison below would fail.
  ASSERT_TRUE(kind.has_value()) << kind.error();
  EXPECT_EQ(*kind, "string");
}

TEST(RealWindow, TenThousandEventsFromAWorkerThreadArriveInOrder) {
  WindowSession session("events");
  // The listener is in place before the burst is requested, so no early event is missed. The
  // 15-second timer makes a lost event show up as a short count instead of a script that never
  // returns.
  auto received = session.in_page(R"JS(
    const seen = [];
    let finish;
    const all = new Promise((resolve) => { finish = resolve; });
    const stop = await ipc.listen('e2e-burst', (event) => {
      seen.push(event.payload);
      if (seen.length === 10000) finish();
    });
    await ipc.invoke('e2e_emit_events', { event: 'e2e-burst', count: 10000 });
    await Promise.race([all, new Promise((resolve) => setTimeout(resolve, 15000))]);
    stop();
    let ordered = true;
    for (let i = 0; i < seen.length; i += 1) if (seen[i] !== i) { ordered = false; break; }
    return { count: seen.length, ordered };
  )JS");
  ASSERT_TRUE(received.has_value()) << received.error();
  EXPECT_EQ((*received)["count"], 10000);
  // Payloads count from 0, so each must equal its index. A short or even empty list also passes as
  // ordered, which is why the count is checked too.
  EXPECT_EQ((*received)["ordered"], true);

  // After unlisten nothing more arrives.
  auto after = session.in_page(R"JS(
    let count = 0;
    const stop = await ipc.listen('e2e-late', () => { count += 1; });
    stop();
    await ipc.invoke('e2e_emit_events', { event: 'e2e-late', count: 5 });
    await new Promise((resolve) => setTimeout(resolve, 500));
    return count;
  )JS");
  ASSERT_TRUE(after.has_value()) << after.error();
  // The listener is removed before the five events are sent, and the script waits half a second so
  // that late deliveries would still be counted.
  EXPECT_EQ(*after, 0);
}

TEST(RealWindow, PagesOfOtherOriginsNeverLoadAndNeverReachTheBackend) {
  // Declared before the session, so it is destroyed after it and keeps listening for as long as
  // the window lives.
  LoopbackServer foreign;
  WindowSession session("foreign");
  std::string origin = foreign.origin();

  // A fetch to an origin the policy does not name is refused before it leaves the page.
  auto fetched = session.in_page("try { await fetch(" + Json(origin + "/data").dump() +
                                 "); return 'fetched'; } catch (e) { return 'refused'; }");
  // The script catches the failure itself, so both outcomes arrive as values and an error here
  // means the script did not run properly.
  ASSERT_TRUE(fetched.has_value()) << fetched.error();
  EXPECT_EQ(*fetched, "refused");

  // Navigation elsewhere, a frame of another origin and a new window are all refused.
  auto tried = session.in_page("const frame = document.createElement('iframe'); frame.src = " +
                               Json(origin + "/frame").dump() +
                               "; document.body.appendChild(frame);"
                               "window.open(" +
                               Json(origin + "/popup").dump() +
                               ");"
                               "location.href = " +
                               Json(origin + "/page").dump() +
                               ";"
                               "return true;");
  ASSERT_TRUE(tried.has_value()) << tried.error();
  // The script returns without waiting for any of its three attempts, so they need time to take
  // effect before the address is read.
  std::this_thread::sleep_for(1500ms);
  auto url = session.driver().url();
  ASSERT_TRUE(url.has_value()) << url.error();
  // The address only shows that the page itself did not move. The frame and the new window are
  // covered by the server's request list below.
  EXPECT_EQ(*url, "vellumark://localhost/index.html");
  auto navigated = session.driver().command("POST", "/url", {{"url", origin + "/driven"}}, 15s);
  url = session.driver().url();
  ASSERT_TRUE(url.has_value()) << url.error();
  EXPECT_EQ(*url, "vellumark://localhost/index.html");
  // (WebKit may open a speculative connection to a refused address; it never sends a request.)
  EXPECT_EQ(foreign.request_lines(), std::vector<std::string>{});

  // The bridge lives only in our own top frame: a frame of our own pages has none.
  auto framed = session.in_page(R"JS(
    const frame = document.createElement('iframe');
    frame.id = 'own-frame';
    frame.src = '/pdf-export.html';
    const loaded = new Promise((resolve) => { frame.onload = resolve; });
    document.body.appendChild(frame);
    await loaded;
    return typeof window.__VELLUMARK_IPC__;
  )JS");
  ASSERT_TRUE(framed.has_value()) << framed.error();
  // Shows that the bridge is present in the top frame, so "undefined" inside the child frame means
  // something.
  EXPECT_EQ(*framed, "object");
  auto frame = session.driver().command("POST", "/element",
                                        {{"using", "css selector"}, {"value", "#own-frame"}});
  ASSERT_TRUE(frame.has_value()) << frame.error();
  // The element reference is passed on as it was received, and scripts run through the driver then
  // execute inside that frame.
  ASSERT_TRUE(session.driver().command("POST", "/frame", {{"id", *frame}}).has_value());
  auto inside =
      session.driver().execute("return [location.pathname, typeof window.__VELLUMARK_IPC__];");
  ASSERT_TRUE(inside.has_value()) << inside.error();
  // The path proves that the frame's own document answered, not the top page.
  EXPECT_EQ(*inside, Json::array({"/pdf-export.html", "undefined"}));
  // Without going back to the parent, the link below would be added inside the frame.
  ASSERT_TRUE(session.driver().command("POST", "/frame/parent").has_value());

  // A link the user follows to another origin opens on the desktop instead.
  auto link = session.in_page(
      "const a = document.createElement('a'); a.id = 'outside'; a.textContent = 'outside';"
      "a.href = " +
      Json(origin + "/linked").dump() + "; document.body.prepend(a); return true;");
  ASSERT_TRUE(link.has_value()) << link.error();
  auto element = session.driver().command("POST", "/element",
                                          {{"using", "css selector"}, {"value", "#outside"}});
  ASSERT_TRUE(element.has_value()) << element.error();
  // The reference is an object whose member value is the element's id, and the click command needs
  // that bare id in its path.
  std::string id = element->begin().value().get<std::string>();
  auto clicked = session.driver().command("POST", "/element/" + id + "/click");
  EXPECT_TRUE(clicked.has_value()) << clicked.error();
  EXPECT_TRUE(wait_until(
      [&] {
        // The log is read afresh on each poll, and finding the address anywhere in it is enough.
        return testing::read_file(session.opened_log()).find(origin + "/linked") !=
               std::string::npos;
      },
      5s));
  // Checked again at the end so that it covers the followed link as well: its address was handed
  // over, not loaded by the window.
  EXPECT_EQ(foreign.request_lines(), std::vector<std::string>{});
}

TEST(RealWindow, AssetsAreServedWithTheirTypesAndThePagesPolicy) {
  WindowSession session("assets");
  // `Promise.all` keeps the order of the paths, so the indexes below follow that list whichever
  // response finishes first. A missing header or title becomes null.
  auto served = session.in_page(R"JS(
    const probe = async (path) => {
      const response = await fetch(path);
      const text = await response.text();
      return {
        path,
        status: response.status,
        type: response.headers.get('Content-Type'),
        policy: response.headers.get('Content-Security-Policy'),
        title: (text.match(/<title>([^<]*)<\/title>/) || [])[1] || null,
      };
    };
    const script = document.querySelector('script[type=module]').getAttribute('src');
    return Promise.all(['/', '/splashscreen', '/no/such/page/', '/pdf-export', script,
                        '/third-party-notices.json'].map(probe));
  )JS");
  ASSERT_TRUE(served.has_value()) << served.error();
  ASSERT_EQ(served->size(), 6u);
  const Json& root = (*served)[0];
  const Json& splash = (*served)[1];
  const Json& unknown = (*served)[2];
  const Json& script = (*served)[4];
  const Json& notices = (*served)[5];
  EXPECT_EQ(root["title"], "Vellumark");
  EXPECT_EQ(splash["title"], "Vellumark Starting");
  // A path that matches no page gets the main page, with status 200 as the loop below checks.
  EXPECT_EQ(unknown["title"], "Vellumark");
  EXPECT_EQ((*served)[3]["title"], "Vellumark PDF Export");
  for (const Json& page : {root, splash, unknown}) {
    EXPECT_EQ(page["status"], 200);
    EXPECT_EQ(page["type"], "text/html; charset=utf-8");
    // Must stop here if the header is missing, since null cannot be converted to the string below.
    ASSERT_TRUE(page["policy"].is_string()) << page.dump();
    std::string policy = page["policy"];
    EXPECT_TRUE(policy.starts_with("default-src 'self'; base-uri 'none'")) << policy;
    // The match ends before the hash itself, so a changed script does not break this check.
    EXPECT_NE(policy.find("style-src 'self' 'unsafe-inline'; script-src 'self' 'sha256-"),
              std::string::npos);
  }
  EXPECT_EQ(script["type"], "text/javascript; charset=utf-8");
  // Null means the header is absent: the script and the JSON file carry no policy, unlike the
  // pages.
  EXPECT_TRUE(script["policy"].is_null());
  EXPECT_EQ(notices["type"], "application/json; charset=utf-8");
  EXPECT_TRUE(notices["policy"].is_null());

  // An inline script is refused by the policy in the real window.
  auto inline_script = session.in_page(R"JS(
    window.__inlineRan = false;
    const element = document.createElement('script');
    element.textContent = 'window.__inlineRan = true;';
    document.body.appendChild(element);
    return window.__inlineRan;
  )JS");
  ASSERT_TRUE(inline_script.has_value()) << inline_script.error();
  // An allowed inline script would run during `appendChild`, so the flag can be read straight
  // afterwards without waiting.
  EXPECT_EQ(*inline_script, false);
}

}  // namespace
}  // namespace vellumark::e2e
