// The window's short-lived interface flags: which dialog or popover is open. Opening one
// closes those it would collide with; nothing here outlives the page.

export type SettingsSection = "general" | "tools" | "ssh" | "review" | "developer" | "feedback";

export interface RemoteDialogState {
  open: boolean;
  // The remote being edited, or null for a new one.
  remote: string | null;
}

export interface TransientUiState {
  aboutOpen: boolean;
  shortcutsOpen: boolean;
  settingsOpen: boolean;
  setupOpen: boolean;
  settingsSection: SettingsSection;
  openDialogOpen: boolean;
  cloneDialogOpen: boolean;
  remoteDialog: RemoteDialogState;
  startupSetupPending: boolean;
}

export const INITIAL_TRANSIENT_UI: TransientUiState = {
  aboutOpen: false,
  shortcutsOpen: false,
  settingsOpen: false,
  setupOpen: false,
  settingsSection: "general",
  openDialogOpen: false,
  cloneDialogOpen: false,
  remoteDialog: { open: false, remote: null },
  startupSetupPending: false,
};

export type TransientUiAction =
  | { type: "open-about" }
  | { type: "close-about" }
  | { type: "toggle-shortcuts" }
  | { type: "close-shortcuts" }
  | { type: "open-setup" }
  | { type: "close-setup" }
  | { type: "open-settings"; section: SettingsSection }
  | { type: "toggle-settings" }
  | { type: "close-settings" }
  | { type: "select-settings-section"; section: SettingsSection }
  | { type: "open-open-dialog" }
  | { type: "close-open-dialog" }
  | { type: "open-clone-dialog" }
  | { type: "close-clone-dialog" }
  | { type: "open-remote-dialog"; remote: string | null }
  | { type: "close-remote-dialog" }
  | { type: "startup-setup-pending"; pending: boolean };

export function transientUiReducer(state: TransientUiState, action: TransientUiAction): TransientUiState {
  switch (action.type) {
    case "open-about":
      return { ...state, aboutOpen: true, shortcutsOpen: false };
    case "close-about":
      return { ...state, aboutOpen: false };
    case "toggle-shortcuts":
      return { ...state, shortcutsOpen: !state.shortcutsOpen, settingsOpen: false };
    case "close-shortcuts":
      return { ...state, shortcutsOpen: false };
    case "open-setup":
      return { ...state, settingsOpen: false, shortcutsOpen: false, aboutOpen: false, openDialogOpen: false, setupOpen: true };
    case "close-setup":
      return { ...state, setupOpen: false };
    case "open-settings":
      return { ...state, settingsSection: action.section, settingsOpen: true, setupOpen: false, shortcutsOpen: false };
    case "toggle-settings":
      return { ...state, settingsSection: "general", settingsOpen: !state.settingsOpen, setupOpen: false, shortcutsOpen: false };
    case "close-settings":
      return { ...state, settingsOpen: false };
    case "select-settings-section":
      return { ...state, settingsSection: action.section };
    case "open-open-dialog":
      return { ...state, openDialogOpen: true };
    case "close-open-dialog":
      return { ...state, openDialogOpen: false };
    case "open-clone-dialog":
      return { ...state, cloneDialogOpen: true };
    case "close-clone-dialog":
      return { ...state, cloneDialogOpen: false };
    case "open-remote-dialog":
      return { ...state, remoteDialog: { open: true, remote: action.remote } };
    case "close-remote-dialog":
      return { ...state, remoteDialog: { open: false, remote: null } };
    case "startup-setup-pending":
      return { ...state, startupSetupPending: action.pending };
  }
}

// The Open dialog shows while its flag is set and neither setup (or start-up setup), the settings
// nor the about dialog are open; it comes back when they close.
export function openDialogVisible(state: TransientUiState): boolean {
  return state.openDialogOpen && !state.setupOpen && !state.startupSetupPending && !state.settingsOpen && !state.aboutOpen;
}
