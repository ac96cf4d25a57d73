import { describe, expect, it } from "vitest";
import {
  INITIAL_TRANSIENT_UI,
  openDialogVisible,
  transientUiReducer,
  type TransientUiAction,
  type TransientUiState,
} from "./transientUi";

// Everything open at once, so that each action shows what it closes and what it leaves.
const ALL_OPEN: TransientUiState = {
  aboutOpen: true,
  shortcutsOpen: true,
  settingsOpen: true,
  setupOpen: true,
  settingsSection: "review",
  openDialogOpen: true,
  cloneDialogOpen: true,
  remoteDialog: { open: true, remote: "origin" },
  startupSetupPending: true,
};

describe("transient interface flags", () => {
  const cases: [string, TransientUiState, TransientUiAction, Partial<TransientUiState>][] = [
    ["open about closes shortcuts", ALL_OPEN, { type: "open-about" }, { aboutOpen: true, shortcutsOpen: false }],
    ["toggle shortcuts closes settings", ALL_OPEN, { type: "toggle-shortcuts" }, { shortcutsOpen: false, settingsOpen: false }],
    ["toggle shortcuts opens them", INITIAL_TRANSIENT_UI, { type: "toggle-shortcuts" }, { shortcutsOpen: true }],
    [
      "open setup closes settings, shortcuts, about and the Open dialog",
      ALL_OPEN,
      { type: "open-setup" },
      { setupOpen: true, settingsOpen: false, shortcutsOpen: false, aboutOpen: false, openDialogOpen: false },
    ],
    [
      "open settings on a section closes setup and shortcuts",
      ALL_OPEN,
      { type: "open-settings", section: "developer" },
      { settingsOpen: true, settingsSection: "developer", setupOpen: false, shortcutsOpen: false },
    ],
    [
      "toggle settings closes them and goes back to general",
      ALL_OPEN,
      { type: "toggle-settings" },
      { settingsOpen: false, settingsSection: "general", setupOpen: false, shortcutsOpen: false },
    ],
    [
      "toggle settings opens them on general",
      { ...INITIAL_TRANSIENT_UI, settingsSection: "ssh" },
      { type: "toggle-settings" },
      { settingsOpen: true, settingsSection: "general" },
    ],
    [
      "open remote dialog for a new remote",
      ALL_OPEN,
      { type: "open-remote-dialog", remote: null },
      { remoteDialog: { open: true, remote: null } },
    ],
    [
      "open remote dialog for an existing remote",
      INITIAL_TRANSIENT_UI,
      { type: "open-remote-dialog", remote: "upstream" },
      { remoteDialog: { open: true, remote: "upstream" } },
    ],
    ["close remote dialog forgets the remote", ALL_OPEN, { type: "close-remote-dialog" }, { remoteDialog: { open: false, remote: null } }],
    ["open the Open dialog touches nothing else", INITIAL_TRANSIENT_UI, { type: "open-open-dialog" }, { openDialogOpen: true }],
    ["open the clone dialog", INITIAL_TRANSIENT_UI, { type: "open-clone-dialog" }, { cloneDialogOpen: true }],
    ["start-up setup settles", ALL_OPEN, { type: "startup-setup-pending", pending: false }, { startupSetupPending: false }],
  ];
  it.each(cases)("%s", (_name, before, action, changed) => {
    expect(transientUiReducer(before, action)).toEqual({ ...before, ...changed });
  });

  it("starts with everything closed on the general section", () => {
    expect(INITIAL_TRANSIENT_UI.settingsSection).toBe("general");
    expect(Object.values(INITIAL_TRANSIENT_UI).filter((value) => value === true)).toEqual([]);
  });
});

describe("when the Open dialog shows", () => {
  const open = { ...INITIAL_TRANSIENT_UI, openDialogOpen: true };
  it.each([
    ["flag set, nothing in the way", open, true],
    ["flag not set", INITIAL_TRANSIENT_UI, false],
    ["setup open", { ...open, setupOpen: true }, false],
    ["start-up setup pending", { ...open, startupSetupPending: true }, false],
    ["settings open", { ...open, settingsOpen: true }, false],
    ["about open (the Open dialog comes back when it closes)", { ...open, aboutOpen: true }, false],
  ] as const)("%s", (_name, state, visible) => {
    expect(openDialogVisible(state)).toBe(visible);
  });
});
