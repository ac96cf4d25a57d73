import { afterEach, describe, expect, it } from "vitest";
import { claudeEventName, listenNative, listenRemoteTagsUpdated, terminalOutputEventName } from "./events";
import { setTransport } from "./transport";
import { installTestTransport, settle } from "./testTransport";

afterEach(() => setTransport(undefined));

describe("backend events", () => {
  it("delivers payloads until the subscription ends", async () => {
    const bridge = installTestTransport();
    const seen: unknown[] = [];
    const stop = listenNative("show-about", (payload) => seen.push(payload));
    await settle();
    bridge.emit("show-about", null);
    stop();
    bridge.emit("show-about", 2);
    expect(seen).toEqual([null]);
    expect(bridge.listenerCount("show-about")).toBe(0);
  });

  it("ends a subscription that went away before the shell confirmed it", async () => {
    const bridge = installTestTransport();
    const seen: unknown[] = [];
    const stop = listenNative("check-for-updates", (payload) => seen.push(payload));
    stop();
    await settle();
    expect(bridge.listenerCount("check-for-updates")).toBe(0);
    bridge.emit("check-for-updates", null);
    expect(seen).toEqual([]);
  });

  it("re-queries references only for the active repository, whatever its separators", async () => {
    const bridge = installTestTransport();
    let refreshed = 0;
    listenRemoteTagsUpdated(() => "C:\\src\\repo", () => (refreshed += 1));
    await settle();
    bridge.emit("repository-remote-tags-updated", "C:/src/repo");
    bridge.emit("repository-remote-tags-updated", "C:/src/other");
    bridge.emit("repository-remote-tags-updated", 42);
    expect(refreshed).toBe(1);
  });

  it("says when the subscription stands, or could not be made", async () => {
    const bridge = installTestTransport();
    const order: string[] = [];
    listenNative("show-about", () => undefined, () => order.push(`standing with ${bridge.listenerCount("show-about")} listener`));
    expect(order).toEqual([]);
    await settle();
    expect(order).toEqual(["standing with 1 listener"]);

    setTransport({ inShell: true, invoke: () => Promise.resolve(null), listen: () => Promise.reject(new Error("no events")) });
    let refused = 0;
    listenNative("show-about", () => undefined, () => (refused += 1));
    await settle();
    expect(refused).toBe(1);

    installTestTransport(() => null, false);
    let outside = 0;
    listenNative("show-about", () => undefined, () => (outside += 1));
    expect(outside).toBe(1);
  });

  it("names the per-session events", () => {
    expect(claudeEventName("s1")).toBe("vellumark:claude-event:s1");
    expect(terminalOutputEventName("t")).toBe("vellumark:terminal-output:t");
  });

  it("subscribes to nothing outside the shell", () => {
    installTestTransport(() => null, false);
    expect(() => listenNative("show-about", () => undefined)()).not.toThrow();
  });
});
