// The texts the update views derive from the updater's state.

export type UpdaterStatus = "idle" | "checking" | "available" | "not-available" | "error" | "installing";

export interface InstalledUpdateNotes {
  body: string | null;
  label: string;
  version: string | null;
}

export function updateLabel(update: { version?: string | null } | null): string | null {
  if (!update) return null;
  return update.version ? `Vellumark ${update.version}` : "A new version";
}

export function installedUpdateNotesTitle(notes: InstalledUpdateNotes): string {
  return notes.version ? `Updated to Vellumark ${notes.version}` : notes.label;
}

// The settings screen's status line under the version.
export function updateStatusLine(status: UpdaterStatus, label: string | null, error: string | null): string {
  switch (status) {
    case "available":
      return `${label ?? "An update"} is available.`;
    case "not-available":
      return "Vellumark is up to date.";
    case "error":
      return error || "Update check failed.";
    case "checking":
      return "Checking for updates...";
    case "installing":
      return "Installing update...";
    case "idle":
      return "Automatic update checks are enabled.";
  }
}
