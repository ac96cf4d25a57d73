import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { installTestTransport, settle } from "../ipc/testTransport";
import { setTransport } from "../ipc/transport";
import { installMemoryStorage, type MemoryStorage } from "../preferences/memoryStorage";
import { PREFERENCE_KEYS as K } from "../preferences/preferences";
import { FEEDBACK_NOT_SENT, feedbackPayload, sendFeedback, type FeedbackInput } from "./feedback";
import { feedbackFormReducer, INITIAL_FEEDBACK_FORM, type FeedbackFormState } from "./feedbackForm";
import { startRecordingServer, type RecordingServer } from "./recordingServer";
import { forgetReportEndpoints } from "./reportServer";
import { sendAppStartTelemetry, sendTelemetryEvent, sendUpdateTelemetry } from "./telemetry";

// The window shell as the reports see it: the platform, the version and the report origin.
function shellAnswering(origin: string | null) {
  return installTestTransport((command) => {
    if (command === "runtime_platform") return { os: "linux", arch: "x86_64" };
    if (command === "plugin:app|version") return "1.1.3";
    if (command === "plugin:updater|server") return origin === null ? Promise.reject("no update server") : { origin };
    return null;
  });
}

let server: RecordingServer;
let storage: MemoryStorage;
beforeAll(async () => {
  server = await startRecordingServer();
});
afterAll(() => server.close());
beforeEach(() => {
  storage = installMemoryStorage();
  forgetReportEndpoints();
  server.requests.length = 0;
  server.answerWith(204);
});
afterEach(() => setTransport(undefined));

describe("usage reports reach the update server", () => {
  it.each([
    { name: "no stored flag", flag: null, sent: 1 },
    { name: "flag \"false\"", flag: "false", sent: 1 },
    { name: "flag \"true\"", flag: "true", sent: 0 },
  ])("app_start with $name", async ({ flag, sent }) => {
    if (flag !== null) storage.setItem(K.analyticsOptOut, flag);
    shellAnswering(server.origin);
    await sendAppStartTelemetry("install-1", flag === "true");
    expect(server.requests).toHaveLength(sent);
  });

  it("posts the report's members in their order as JSON", async () => {
    shellAnswering(server.origin);
    await sendUpdateTelemetry("install-1", false);
    const [request] = server.requests;
    expect(request).toMatchObject({ method: "POST", path: "/telemetry/ping" });
    expect(request.headers["content-type"]).toBe("application/json");
    const report = JSON.parse(request.body) as Record<string, unknown>;
    expect(Object.keys(report)).toEqual(["appVersion", "arch", "date", "event", "installId", "platform"]);
    expect(report).toMatchObject({ appVersion: "1.1.3", arch: "x86_64", event: "update", installId: "install-1", platform: "linux" });
    expect(report.date).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });

  it("an opt-out stored while the facts are asked keeps the report home", async () => {
    installTestTransport((command) => {
      if (command === "runtime_platform") {
        storage.setItem(K.analyticsOptOut, "true");
        return { os: "linux", arch: "x86_64" };
      }
      if (command === "plugin:app|version") return "1.1.3";
      if (command === "plugin:updater|server") return { origin: server.origin };
      return null;
    });
    await sendTelemetryEvent("app_start", "install-1", false);
    expect(server.requests).toEqual([]);
  });

  it.each([
    { name: "a server error", prepare: () => server.answerWith(500), origin: () => server.origin },
    { name: "no report origin", prepare: () => undefined, origin: () => null },
    { name: "an unreachable server", prepare: () => undefined, origin: () => "http://127.0.0.1:9" },
  ])("$name is never seen and never retried", async ({ prepare, origin }) => {
    prepare();
    shellAnswering(origin());
    await expect(sendAppStartTelemetry("install-1", false)).resolves.toBeUndefined();
    expect(server.requests.length).toBeLessThanOrEqual(1);
  });

  it("asks the shell for the report origin once", async () => {
    const shell = shellAnswering(server.origin);
    await sendAppStartTelemetry("install-1", false);
    await sendAppStartTelemetry("install-1", false);
    expect(shell.calls.filter((call) => call.command === "plugin:updater|server")).toHaveLength(1);
    expect(server.requests).toHaveLength(2);
  });
});

describe("feedback", () => {
  const input = (change: Partial<FeedbackInput> = {}): FeedbackInput => ({
    contact: "",
    installId: "install-1",
    message: "  The graph flickers  ",
    repositoryState: null,
    screenshot: null,
    ...change,
  });

  it("posts the trimmed message without contact and screenshot members when there are none", async () => {
    shellAnswering(server.origin);
    await sendFeedback(input());
    const [request] = server.requests;
    expect(request).toMatchObject({ method: "POST", path: "/feedback" });
    expect(request.headers["content-type"]).toBe("application/json");
    expect(request.body).toBe(
      '{"appVersion":"1.1.3","arch":"x86_64","installId":"install-1","message":"The graph flickers","platform":"linux","repositoryState":null}',
    );
  });

  it("is sent whatever the usage-report opt-out says", async () => {
    storage.setItem(K.analyticsOptOut, "true");
    shellAnswering(server.origin);
    await sendFeedback(input());
    expect(server.requests).toHaveLength(1);
  });

  it("carries contact, repository state and screenshot in their places", () => {
    const screenshot = { byteCount: 3, contentBase64: "AAEC", contentType: "image/png", filename: "shot.png" };
    const payload = feedbackPayload(input({ contact: " me@example.com ", repositoryState: "repository-open", screenshot }), { os: "linux", arch: "x86_64", version: "1.1.3" });
    expect(Object.keys(payload)).toEqual(["appVersion", "arch", "contact", "installId", "message", "platform", "repositoryState", "screenshot"]);
    expect(payload).toMatchObject({ contact: "me@example.com", repositoryState: "repository-open", screenshot });
  });

  it.each([
    { name: "a server error", prepare: () => server.answerWith(500), origin: () => server.origin, failure: FEEDBACK_NOT_SENT },
    { name: "no report origin", prepare: () => undefined, origin: () => null, failure: FEEDBACK_NOT_SENT },
  ])("$name fails with the form's text", async ({ prepare, origin, failure }) => {
    prepare();
    shellAnswering(origin());
    await expect(sendFeedback(input())).rejects.toThrow(failure);
  });

  it("an unreachable server fails with the network's own error", async () => {
    shellAnswering("http://127.0.0.1:9");
    const failure = await sendFeedback(input()).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).not.toBe(FEEDBACK_NOT_SENT);
  });

  it("a 500 leaves the form filled with \"Could not send.\", and editing the message clears the status", async () => {
    server.answerWith(500);
    shellAnswering(server.origin);
    const screenshot = { byteCount: 3, contentBase64: "AAEC", contentType: "image/png", filename: "shot.png" };
    let form: FeedbackFormState = { ...INITIAL_FEEDBACK_FORM, message: "Crash on open", contact: "me", screenshot };
    form = feedbackFormReducer(form, { type: "sending" });
    try {
      await sendFeedback(input({ message: form.message, contact: form.contact, screenshot: form.screenshot }));
      form = feedbackFormReducer(form, { type: "sent" });
    } catch {
      form = feedbackFormReducer(form, { type: "send-failed" });
    }
    await settle();
    expect(form).toEqual({ message: "Crash on open", contact: "me", screenshot, screenshotError: null, phase: "error" });
    expect(server.requests).toHaveLength(1);
    expect(feedbackFormReducer(form, { type: "message", text: "Crash on open!" }).phase).toBe("idle");
  });
});
