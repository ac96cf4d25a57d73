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
