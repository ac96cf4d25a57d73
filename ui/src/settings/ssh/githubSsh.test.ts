import { describe, expect, it } from "vitest";
import type { OnboardingState, SshCheckResult } from "../../ipc/generated/commandResults";
import {
  checksAfterLoading,
  createActionGate,
  deriveSshView,
  INITIAL_SSH_VIEW,
  KEY_EXISTS_NOTICE,
  PUBLIC_KEY_CHOSEN,
  missingPublicKeyText,
  SELECTED_KEY_UNAVAILABLE,
  sourceLine,
  sshViewReducer,
  SYSTEM_KEY_UNKNOWN,
  wizardReport,
  type SshViewState,
} from "./githubSsh";

const setup = (patch: Partial<OnboardingState> = {}): OnboardingState => ({
  firstRunEligible: false,
  gitPath: null,
  ghPath: null,
  sshConfigPresent: false,
  systemSshConfigured: false,
  githubSshKey: null,
  githubSshKeyIsAppOwned: false,
  githubPublicKey: null,
  githubAppOwnedSshKeyPath: null,
  ...patch,
});
const passed = (identity: SshCheckResult["systemIdentity"] = null): SshCheckResult => ({
  authenticated: true,
  message: "GitHub SSH authentication works for Vellumark.",
  systemIdentity: identity,
});
const refused: SshCheckResult = { authenticated: false, message: "GitHub did not accept the key.", systemIdentity: null };
const view = (patch: Partial<SshViewState>): SshViewState => ({ ...INITIAL_SSH_VIEW, action: null, setup: setup(), ...patch });
const identity = { publicKey: "ssh-ed25519 AAAA", path: "/home/me/.ssh/id_ed25519" };
const selectedSetup = setup({ githubSshKey: "/k/id", githubPublicKey: "ssh-ed25519 SELECTED" });

describe("derived values", () => {
  it.each([
    ["nothing loaded", { setup: null, action: "load" as const }, { systemIdentity: null, publicKey: null, keySetUp: false, keyOptionsShown: false }],
    ["loaded, nothing set up", {}, { systemIdentity: null, publicKey: null, keySetUp: false, keyOptionsShown: true }],
    ["a selected key", { setup: selectedSetup }, { systemIdentity: null, publicKey: "ssh-ed25519 SELECTED", keySetUp: true, keyOptionsShown: false }],
    ["a selected key while changing it", { setup: selectedSetup, changingKey: true }, { systemIdentity: null, publicKey: "ssh-ed25519 SELECTED", keySetUp: true, keyOptionsShown: true }],
    ["system setup authenticated with its key", { check: passed(identity) }, { systemIdentity: identity, publicKey: "ssh-ed25519 AAAA", keySetUp: true, keyOptionsShown: false }],
    ["a selected key ignores the system identity", { setup: selectedSetup, check: passed(identity) }, { systemIdentity: null, publicKey: "ssh-ed25519 SELECTED", keySetUp: true, keyOptionsShown: false }],
    ["a refused check", { check: refused }, { systemIdentity: null, publicKey: null, keySetUp: false, keyOptionsShown: true }],
    ["options hidden while checking", { action: "ssh-check" as const }, { systemIdentity: null, publicKey: null, keySetUp: false, keyOptionsShown: false }],
    ["options shown while another action runs", { action: "select-key" as const }, { systemIdentity: null, publicKey: null, keySetUp: false, keyOptionsShown: true }],
  ])("%s", (_title, patch, derived) => {
    expect(deriveSshView(view(patch))).toEqual(derived);
  });

  it.each([
    ["a selected key", { setup: selectedSetup }, "Using private key: /k/id"],
    ["the system key", { check: passed(identity) }, "Using system SSH key: /home/me/.ssh/id_ed25519"],
    ["an agent key", { check: passed({ publicKey: "ssh-ed25519 B", path: null }) }, "Using system SSH configuration."],
    ["no check yet", {}, "Using system SSH configuration."],
  ])("source line: %s", (_title, patch, line) => {
    const state = view(patch);
    expect(sourceLine(state, deriveSshView(state))).toBe(line);
  });

  it.each([
    ["selected key without public key", { setup: setup({ githubSshKey: "/k/id" }) }, SELECTED_KEY_UNAVAILABLE],
    ["system setup without identity", { check: passed() }, SYSTEM_KEY_UNKNOWN],
    ["a public key to show", { setup: selectedSetup }, null],
    ["while changing the key", { setup: setup({ githubSshKey: "/k/id" }), changingKey: true }, null],
    ["nothing checked", {}, null],
  ])("missing public key: %s", (_title, patch, text) => {
    const state = view(patch);
    expect(missingPublicKeyText(state, deriveSshView(state))).toBe(text);
  });
});

describe("the view's events", () => {
  const existing =
    "A Vellumark key already exists at /home/me/.ssh/vellumark/github_ed25519. Select that private key instead; setup will not overwrite it.";

  it("a generated key that already exists opens the existing-key card with its path", () => {
    const next = sshViewReducer(view({ keyPath: "typed" }), { type: "failed", action: "generate-key", message: existing });
    expect(next).toMatchObject({ error: null, info: KEY_EXISTS_NOTICE, keyPath: "/home/me/.ssh/vellumark/github_ed25519", openOption: "existing" });
  });

  it.each([
    ["a .pub file", "/home/me/.ssh/id_ed25519.pub", PUBLIC_KEY_CHOSEN],
    ["a relative path", "id_ed25519", "Choose an existing private key using its full path"],
  ])("a refused path: %s", (_title, keyPath, error) => {
    const message = "Choose an existing private key using its full path";
    const next = sshViewReducer(view({ keyPath }), { type: "failed", action: "select-key", message });
    expect(next).toMatchObject({ error, keyPath });
  });

  it.each([
    ["another action with the same text", "select-key" as const, existing],
    ["another failure of the generation", "generate-key" as const, "OpenSSH ssh-keygen was not found"],
  ])("%s shows the text as it is and keeps the field", (_title, action, message) => {
    const next = sshViewReducer(view({ keyPath: "/typed/key.pub" }), { type: "failed", action, message });
    expect(next).toMatchObject({ error: message, keyPath: "/typed/key.pub", openOption: "create" });
  });

  it("an applied setup state clears the check and ends key changing", () => {
    const before = view({ check: passed(), changingKey: true, openOption: "existing", keyPath: "x" });
    const next = sshViewReducer(before, { type: "setup-applied", setup: selectedSetup });
    expect(next).toMatchObject({ check: null, changingKey: false, openOption: "create", keyPath: "/k/id", setup: selectedSetup });
  });

  it.each([
    ["authenticated", passed(), { openOption: "create", changingKey: false, keyPath: "/k/id" }],
    ["refused", refused, { openOption: "existing", changingKey: true, keyPath: "typed" }],
  ])("a %s check", (_title, result, expected) => {
    const before = view({ setup: selectedSetup, changingKey: true, openOption: "existing", keyPath: "typed" });
    expect(sshViewReducer(before, { type: "checked", result })).toMatchObject({ check: result, ...expected });
  });

  it("starting an action clears the error and the notice", () => {
    expect(sshViewReducer(view({ error: "e", notice: "n" }), { type: "started", action: "copy-key" })).toMatchObject({
      action: "copy-key",
      error: null,
      notice: null,
    });
  });

  it.each([
    ["create", "create", null],
    ["create", "existing", "existing"],
    [null, "create", "create"],
  ] as const)("card %s, click %s", (open, clicked, result) => {
    expect(sshViewReducer(view({ openOption: open }), { type: "option-toggled", option: clicked }).openOption).toBe(result);
  });

  it.each([
    ["standalone", setup(), true],
    ["wizard", setup(), false],
    ["wizard", setup({ githubSshKey: "/k" }), true],
    ["wizard", setup({ systemSshConfigured: true }), true],
  ] as const)("%s form checks after loading", (form, state, checks) => {
    expect(checksAfterLoading(form, state)).toBe(checks);
  });

  it.each([
    ["busy while loading", view({ action: "load" }), { busy: true, authenticated: false, checked: false }],
    ["checked, refused", view({ check: refused }), { busy: false, authenticated: false, checked: true }],
    ["checked, authenticated", view({ check: passed() }), { busy: false, authenticated: true, checked: true }],
  ])("wizard report %s", (_title, state, report) => {
    expect(wizardReport(state)).toEqual(report);
  });
});

describe("one action at a time", () => {
  it("two quick presses run one action", async () => {
    const gate = createActionGate();
    let runs = 0;
    let release: () => void = () => undefined;
    const work = () =>
      new Promise<void>((resolve) => {
        runs += 1;
        release = resolve;
      });
    const first = gate.run(work);
    const second = gate.run(work);
    expect(await second).toBe(false);
    release();
    expect(await first).toBe(true);
    expect(runs).toBe(1);
    expect(await gate.run(async () => undefined)).toBe(true);
  });

  it("loading holds the gate and a failed action releases it", async () => {
    const gate = createActionGate();
    const release = gate.hold();
    expect(await gate.run(async () => undefined)).toBe(false);
    release();
    await expect(gate.run(async () => Promise.reject(new Error("failed")))).rejects.toThrow("failed");
    expect(gate.running).toBe(false);
  });
});
