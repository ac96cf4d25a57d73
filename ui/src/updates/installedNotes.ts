// The notes of an installed update survive the restart in local storage and are shown once:
// the first read after the restart removes them.
import { PREFERENCE_KEYS, storageGet, storageGetJson, storageRemove, storageSetJson } from "../preferences/preferences";
import type { InstalledUpdateNotes } from "./updateTexts";

const KEY = PREFERENCE_KEYS.installedUpdateNotes;

export function takeInstalledUpdateNotes(): InstalledUpdateNotes | null {
  const stored = storageGetJson(KEY);
  if (storageGet(KEY) !== null) storageRemove(KEY);
  if (stored === null || typeof stored !== "object" || Array.isArray(stored)) return null;
  const record = stored as Record<string, unknown>;
  if (typeof record.label !== "string" || record.label.trim() === "") return null;
  return {
    body: typeof record.body === "string" ? record.body : null,
    label: record.label,
    version: typeof record.version === "string" ? record.version : null,
  };
}

export function storeInstalledUpdateNotes(notes: InstalledUpdateNotes): void {
  storageSetJson(KEY, { body: notes.body, label: notes.label, version: notes.version });
}
