// What the conversation view asks of the backend and the web view, behind one seam so tests can
// stand in for them: opening and revealing, the file patches and hunk actions of the turn
// changes, attached images and the clipboard.
import { createContext } from "react";
import {
  applyWorkingTreeHunk,
  openExternalUrl,
  queryWorkingTreeFilePatch,
  readAgentClipboardImage,
  revealLocalFile,
  revealWorktreeFile,
  stageWorkingTreePaths,
} from "../../ipc";
import type { CommandWrappers } from "../../ipc/commandWrappers";
import type { FilePatch } from "../../ipc/generated/commandResults";
import { windowDialogs } from "../../common/dialog/windowDialogs";

/**
 * The commands the view calls as they are, and two that it adapts: the patch a card reads (the
 * unstaged side, three lines of context, a generation of its own) and an attached image read
 * into a preview address.
 */
export type ConversationBackend = Pick<CommandWrappers, "openExternalUrl" | "revealLocalFile" | "revealWorktreeFile" | "applyWorkingTreeHunk" | "stageWorkingTreePaths"> & {
  /** The file's unstaged patch with three lines of context. */
  readPatch(repositoryPath: string, filePath: string): Promise<FilePatch["lines"]>;
  /** An attached image's bytes as a preview address, or null when it cannot be read. */
  imagePreview(path: string): Promise<string | null>;
  /** Frees a preview address given by `imagePreview`. */
  releaseImagePreview(url: string): void;
  copyText(text: string): Promise<unknown>;
  confirm(text: string): boolean | Promise<boolean>;
  alert(text: string): void;
};

let patchGeneration = 0;

function imageAddress(reply: unknown): string | null {
  const image = reply as { bytes?: unknown; mimeType?: unknown } | null;
  if (!image || !Array.isArray(image.bytes)) return null;
  const type = typeof image.mimeType === "string" && /^image\/[\w.+-]+$/.test(image.mimeType) ? image.mimeType : "image/png";
  return URL.createObjectURL(new Blob([new Uint8Array(image.bytes as number[])], { type }));
}

export const desktopBackend: ConversationBackend = {
  openExternalUrl,
  revealLocalFile,
  revealWorktreeFile,
  applyWorkingTreeHunk,
  stageWorkingTreePaths,
  readPatch: async (repositoryPath, filePath) => {
    patchGeneration += 1;
    const reply = await queryWorkingTreeFilePatch({ path: repositoryPath, filePath, staged: false, whitespace: "show", contextLines: 3, generation: patchGeneration });
    return reply.patch.lines;
  },
  imagePreview: async (path) => imageAddress(await readAgentClipboardImage({ path })),
  releaseImagePreview: (url) => URL.revokeObjectURL(url),
  copyText: (text) => navigator.clipboard.writeText(text),
  confirm: (text) => windowDialogs.confirm(text, { title: "Revert agent change", okLabel: "Discard change", destructive: true }),
  alert: (text) => void windowDialogs.notice(text),
};

export const ConversationBackendContext = createContext<ConversationBackend>(desktopBackend);
