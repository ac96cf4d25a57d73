// The window shell's own commands ("plugin:{group}|{command}"), admitted by its permission
// table for the main window only.
import { CLONE_NEEDS_NATIVE, OPEN_REPOSITORY_NEEDS_NATIVE, WORKTREE_NEEDS_NATIVE } from "./fallbacks";
import { isNativeShell, transport } from "./transport";

function shellCall<T>(group: string, command: string, args: Record<string, unknown> = {}): Promise<T> {
  return transport().invoke(`plugin:${group}|${command}`, args) as Promise<T>;
}

export const appVersion = () => shellCall<string>("app", "version");

export const startWindowDragging = () => shellCall<void>("window", "start_dragging");
export const toggleWindowMaximize = () => shellCall<void>("window", "toggle_maximize");
export const minimizeWindow = () => shellCall<void>("window", "minimize");
export const closeWindow = () => shellCall<void>("window", "close");
export const setWindowTheme = (theme: "dark" | "light" | null) => shellCall<void>("window", "set_theme", { theme });

export interface OpenDialogOptions {
  title: string;
  directory?: boolean;
  multiple?: boolean;
  defaultPath?: string | null;
  filters?: { name: string; extensions: string[] }[];
}

// The native chooser: the chosen path, or null when the user cancelled.
export function openDialog(options: OpenDialogOptions): Promise<string | null> {
  return shellCall<string | null>("dialog", "open", {
    title: options.title,
    directory: options.directory ?? false,
    multiple: false,
    defaultPath: options.defaultPath ?? null,
    filters: options.filters ?? [],
  });
}

export function saveDialog(options: { title: string; defaultPath?: string | null }): Promise<string | null> {
  return shellCall<string | null>("dialog", "save", { title: options.title, defaultPath: options.defaultPath ?? null });
}

async function chooseFolder(title: string, start: string | null | undefined, outside: string): Promise<string | null> {
  if (!isNativeShell()) throw new Error(outside);
  return openDialog({ title, directory: true, defaultPath: start ?? null });
}

export const chooseRepositoryFolder = () => chooseFolder("Open Git repository", null, OPEN_REPOSITORY_NEEDS_NATIVE);
export const chooseCloneParent = (start?: string | null) =>
  chooseFolder("Choose clone destination", start, CLONE_NEEDS_NATIVE);
export const chooseWorktreeParent = (start?: string | null) =>
  chooseFolder("Choose worktree parent folder", start, WORKTREE_NEEDS_NATIVE);

// A file to attach to an agent message, chosen in the native chooser; null when cancelled or
// outside the native shell (the web view offers no chooser of its own there).
export async function chooseAttachmentFile(): Promise<string | null> {
  if (!isNativeShell()) return null;
  return openDialog({ title: "Attach a file", directory: false });
}

// The user's documents folder as the shell resolves it, or null.
export async function defaultCloneFolder(): Promise<string | null> {
  if (!isNativeShell()) return null;
  try {
    const folder = await shellCall<unknown>("path", "resolve_directory", { directory: "document" });
    return typeof folder === "string" && folder.length > 0 ? folder : null;
  } catch {
    return null;
  }
}

// ---- the update service and process control ----

// A newer release the update service found; `rid` is its handle for the install step.
export interface FoundUpdate {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
}

export type UpdateCheckHeader = [name: string, value: string];

function foundUpdateOf(answer: unknown): FoundUpdate | null {
  if (answer === null || answer === undefined || typeof answer !== "object") return null;
  const record = answer as Record<string, unknown>;
  if (typeof record.rid !== "number" || typeof record.version !== "string") return null;
  return {
    rid: record.rid,
    currentVersion: typeof record.currentVersion === "string" ? record.currentVersion : "",
    version: record.version,
    date: typeof record.date === "string" ? record.date : null,
    body: typeof record.body === "string" ? record.body : null,
  };
}

// The newer release, or null when the running version is current. Without any header the
// call carries no header list at all.
export async function checkForUpdate(headers: UpdateCheckHeader[]): Promise<FoundUpdate | null> {
  const answer = await shellCall<unknown>("updater", "check", headers.length > 0 ? { headers } : {});
  return foundUpdateOf(answer);
}

export const downloadAndInstallUpdate = (rid: number) => shellCall<null>("updater", "download_and_install", { rid });
export const restartApplication = () => shellCall<void>("process", "restart");

// The origin usage reports and feedback are sent to ("https://…").
export async function updateServerOrigin(): Promise<string> {
  const answer = await shellCall<unknown>("updater", "server");
  const origin = (answer as { origin?: unknown } | null)?.origin;
  if (typeof origin !== "string" || origin.length === 0) throw new Error("The update server is not configured.");
  return origin.replace(/\/+$/, "");
}
