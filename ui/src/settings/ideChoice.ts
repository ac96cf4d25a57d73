// The rules of the "Open in IDE" field: what it shows for the stored command, which installed
// applications it offers, and what a typed text stores.
import type { IdeApplication } from "../ipc/generated/commandResults";

// A Linux example: the command on the PATH or the full path of the launcher.
export const IDE_FIELD_PLACEHOLDER = "code, cursor, or /usr/bin/code";
export const IDE_LIST_LIMIT = 8;

// While a list loads again, the one before it still names the stored command.
export interface IdeListState {
  loading: boolean;
  applications: IdeApplication[];
}

export function ideHelpText(state: IdeListState): string {
  if (state.loading) return "Looking for installed applications...";
  return state.applications.length > 0 ? "Pick an installed app or enter a command." : "Command or app path launched with the repository folder.";
}

// The application the stored command names: by its path or by one of its aliases.
export function storedApplication(stored: string, applications: readonly IdeApplication[]): IdeApplication | undefined {
  if (stored === "") return undefined;
  return applications.find((application) => application.path === stored || (application.aliases ?? []).includes(stored));
}

export function ideShownValue(stored: string, applications: readonly IdeApplication[]): string {
  return storedApplication(stored, applications)?.name ?? stored;
}

// Up to eight applications whose name and path, joined by a blank, hold the typed text.
export function ideSuggestions(applications: readonly IdeApplication[], typed: string): IdeApplication[] {
  const needle = typed.toLocaleLowerCase();
  return applications.filter((application) => `${application.name} ${application.path}`.toLocaleLowerCase().includes(needle)).slice(0, IDE_LIST_LIMIT);
}

// What committing the typed text stores: nothing when it is what the field showed, an
// application's path when the text names one, else the text itself ("" removes the key).
export function ideCommittedValue(typed: string, shown: string, applications: readonly IdeApplication[]): string | null {
  const text = typed.trim();
  if (text === shown) return null;
  const lower = text.toLowerCase();
  const named = applications.find((application) => application.name.toLowerCase() === lower || application.path.toLowerCase() === lower);
  return named ? named.path : text;
}
