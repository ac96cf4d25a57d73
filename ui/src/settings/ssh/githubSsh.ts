// The state of the GitHub SSH settings and the rules that derive what they show, kept apart
// from the view so that every rule can be tried on its own.
import type { OnboardingState, SshCheckResult, SshIdentity } from "../../ipc/generated/commandResults";

export const GITHUB_SSH_HOST = "github.com";
export const GITHUB_ADD_KEY_URL = "https://github.com/settings/ssh/new";
export const GITHUB_SSH_TEST_URL =
  "https://docs.github.com/en/authentication/connecting-to-github-with-ssh/testing-your-ssh-connection";
export const GITHUB_SSH_LOGIN = `git@${GITHUB_SSH_HOST}`;

// Information, not a failure: shown in a neutral frame.
export const KEY_EXISTS_NOTICE = "A Vellumark key already exists. You can select it or remove it below.";
export const PUBLIC_KEY_CHOSEN = "That's the public key; pick the file without .pub.";
const PATH_REFUSED = "Choose an existing private key using its full path";
export const COPY_NOTICE = "Public key copied.";
export const COPY_FAILED = "Could not copy the public key. Try clicking the field again.";
export const SYSTEM_KEY_UNKNOWN =
  "Could not identify the public key used by system SSH. Select a key with Change key to make its public key available here.";
export const SELECTED_KEY_UNAVAILABLE = "The public key for the selected private key is unavailable.";

export type SshAction = "load" | "ssh-check" | "generate-key" | "remove-key" | "browse-key" | "select-key" | "clear-key" | "copy-key";
export type KeyOption = "create" | "existing" | null;

export interface SshViewState {
  setup: OnboardingState | null;
  os: string;
  action: SshAction | null;
  error: string | null;
  // What the screen explains without anything having gone wrong (an existing key found).
  info: string | null;
  notice: string | null;
  check: SshCheckResult | null;
  keyPath: string;
  openOption: KeyOption;
  changingKey: boolean;
}

export const INITIAL_SSH_VIEW: SshViewState = {
  setup: null,
  os: "",
  action: "load",
  error: null,
  info: null,
  notice: null,
  check: null,
  keyPath: "",
  openOption: "create",
  changingKey: false,
};

export interface SshDerived {
  systemIdentity: SshIdentity | null;
  publicKey: string | null;
  keySetUp: boolean;
  keyOptionsShown: boolean;
}

export function deriveSshView(state: SshViewState): SshDerived {
  const selected = state.setup?.githubSshKey ?? null;
  const authenticated = state.check?.authenticated === true;
  const systemIdentity = selected === null && authenticated ? (state.check?.systemIdentity ?? null) : null;
  const publicKey = selected !== null ? (state.setup?.githubPublicKey ?? null) : (systemIdentity?.publicKey ?? null);
  const keySetUp = selected !== null || authenticated;
  const keyOptionsShown =
    state.setup !== null && state.action !== "load" && state.action !== "ssh-check" && (state.changingKey || !keySetUp);
  return { systemIdentity, publicKey, keySetUp, keyOptionsShown };
}

// The line under the status message that says which key is in use.
export function sourceLine(state: SshViewState, derived: SshDerived): string {
  const selected = state.setup?.githubSshKey ?? null;
  if (selected !== null) return `Using private key: ${selected}`;
  if (derived.systemIdentity?.path) return `Using system SSH key: ${derived.systemIdentity.path}`;
  return "Using system SSH configuration.";
}

// What the screen says about the public key when it has none to show.
export function missingPublicKeyText(state: SshViewState, derived: SshDerived): string | null {
  if (derived.publicKey !== null || state.changingKey) return null;
  if ((state.setup?.githubSshKey ?? null) !== null) return SELECTED_KEY_UNAVAILABLE;
  if (state.check?.authenticated === true) return SYSTEM_KEY_UNKNOWN;
  return null;
}

const KEY_EXISTS = /^An? Vellumark key already exists at (.*)\. Select that private key instead; setup will not overwrite it\.$/s;

export type SshEvent =
  | { type: "loaded"; setup: OnboardingState; os: string }
  | { type: "started"; action: SshAction }
  | { type: "finished" }
  | { type: "failed"; action: SshAction; message: string }
  | { type: "check-cleared" }
  | { type: "checked"; result: SshCheckResult }
  | { type: "setup-applied"; setup: OnboardingState }
  | { type: "notice"; text: string }
  | { type: "key-path"; text: string }
  | { type: "option-toggled"; option: "create" | "existing" }
  | { type: "change-key-toggled" };

export function sshViewReducer(state: SshViewState, event: SshEvent): SshViewState {
  switch (event.type) {
    case "loaded":
      return { ...state, setup: event.setup, os: event.os, keyPath: event.setup.githubSshKey ?? "" };
    case "started":
      return { ...state, action: event.action, error: null, info: null, notice: null };
    case "finished":
      return { ...state, action: null };
    case "failed": {
      const existing = event.action === "generate-key" ? KEY_EXISTS.exec(event.message) : null;
      if (existing) return { ...state, keyPath: existing[1], openOption: "existing", info: KEY_EXISTS_NOTICE };
      // The refusal names no reason; a path ending in .pub is the usual one, so say so.
      const publicKey = event.action === "select-key" && event.message === PATH_REFUSED && /\.pub\s*$/.test(state.keyPath);
      return { ...state, error: publicKey ? PUBLIC_KEY_CHOSEN : event.message };
    }
    case "check-cleared":
      return { ...state, check: null };
    case "checked":
      if (!event.result.authenticated) return { ...state, check: event.result };
      return {
        ...state,
        check: event.result,
        keyPath: state.setup?.githubSshKey ?? "",
        openOption: "create",
        changingKey: false,
      };
    case "setup-applied":
      return {
        ...state,
        setup: event.setup,
        keyPath: event.setup.githubSshKey ?? "",
        check: null,
        openOption: "create",
        changingKey: false,
      };
    case "notice":
      return { ...state, notice: event.text };
    case "key-path":
      return { ...state, keyPath: event.text };
    case "option-toggled":
      return { ...state, openOption: state.openOption === event.option ? null : event.option };
    case "change-key-toggled":
      return {
        ...state,
        changingKey: !state.changingKey,
        keyPath: state.setup?.githubSshKey ?? "",
        openOption: "create",
        notice: null,
      };
  }
}

// One action at a time: the flag is taken before the first await, so a second press that
// comes before the screen has updated runs nothing.
export function createActionGate() {
  let running = false;
  return {
    get running() {
      return running;
    },
    async run(work: () => Promise<void>): Promise<boolean> {
      if (running) return false;
      running = true;
      try {
        await work();
      } finally {
        running = false;
      }
      return true;
    },
    // Loading holds the gate too: no action starts before the first state is known.
    hold() {
      running = true;
      return () => {
        running = false;
      };
    },
  };
}

// Whether the view checks by itself after loading.
export function checksAfterLoading(form: "standalone" | "wizard", setup: OnboardingState): boolean {
  return form === "standalone" || setup.githubSshKey !== null || setup.systemSshConfigured;
}

export interface WizardSshReport {
  busy: boolean;
  authenticated: boolean;
  checked: boolean;
}

export function wizardReport(state: SshViewState): WizardSshReport {
  return {
    busy: state.action !== null,
    authenticated: state.check?.authenticated === true,
    checked: state.check !== null,
  };
}

export function removeConfirmation(path: string): string {
  return `Remove the Vellumark SSH key files at ${path} from this device? If the key may have been exposed, remove it from your GitHub SSH keys too.`;
}

export function browserFailure(url: string): string {
  return `Could not open your browser. Open ${url} manually.`;
}

export function firstConnectionShell(os: string): string {
  return os === "windows" ? " PowerShell" : " Terminal";
}
