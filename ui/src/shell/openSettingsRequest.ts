// Other views ask the shell to open its settings with a window event naming the section
// (OPEN_SETTINGS_EVENT), or its setup screen (OPEN_SETUP_EVENT).
import type { FailureContext } from "../ipc/failurePresentation";
import type { SettingsSection } from "./transientUi";
import { OPEN_SETTINGS_EVENT } from "./windowEvents";

const SECTIONS: readonly SettingsSection[] = ["general", "tools", "ssh", "review", "developer", "feedback"];

// The section an event's detail asks for; an unknown or missing section opens "general".
export function requestedSettingsSection(detail: unknown): SettingsSection {
  const section = typeof detail === "object" && detail !== null ? (detail as { section?: unknown }).section : undefined;
  return SECTIONS.find((known) => known === section) ?? "general";
}

/** An IDE that could not be started: the way out is the Tools settings where it is chosen. */
export const ideFailureContext: FailureContext = {
  waysOut: (failure) =>
    failure === "notStarted"
      ? [{ label: "Open Settings", run: () => void window.dispatchEvent(new CustomEvent(OPEN_SETTINGS_EVENT, { detail: { section: "tools" } })) }]
      : [],
};
