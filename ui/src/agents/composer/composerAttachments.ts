// What a composer's draft carries besides its text: images with their previews and other files,
// each already saved in the attachment store. The pure rules of taking them in (which dropped
// files are images, what the store's answers hold, which dropped addresses are local files) and
// of handing them to an agent as "[Attached image: …]" and "[Attached file: …]" lines.
import type { ImageAttachment } from "../conversation/conversationTypes";

export interface FileAttachment {
  name: string;
  path: string;
}

export interface DraftAttachments {
  images: readonly ImageAttachment[];
  files: readonly FileAttachment[];
}

export const NO_ATTACHMENTS: DraftAttachments = { images: [], files: [] };

/** The image types the store keeps as images; any other dropped file is attached as a file. */
export const IMAGE_TYPES = ["image/png", "image/jpeg", "image/webp", "image/gif"] as const;

/** How long after Ctrl/Cmd+V the web view's own paste event is left to the native clipboard. */
export const NATIVE_PASTE_WINDOW_MS = 100;

export const isAttachableImage = (mimeType: string): boolean => (IMAGE_TYPES as readonly string[]).includes(mimeType.toLowerCase());

export const hasAttachments = (draft: DraftAttachments): boolean => draft.images.length > 0 || draft.files.length > 0;

/** The draft with the image added once (a path already attached keeps its first preview). */
export function withImage(draft: DraftAttachments, image: ImageAttachment): DraftAttachments {
  if (draft.images.some((known) => known.path === image.path)) return draft;
  return { ...draft, images: [...draft.images, image] };
}

export function withFile(draft: DraftAttachments, file: FileAttachment): DraftAttachments {
  if (draft.files.some((known) => known.path === file.path)) return draft;
  return { ...draft, files: [...draft.files, file] };
}

export const withoutImage = (draft: DraftAttachments, path: string): DraftAttachments => ({ ...draft, images: draft.images.filter((image) => image.path !== path) });
export const withoutFile = (draft: DraftAttachments, path: string): DraftAttachments => ({ ...draft, files: draft.files.filter((file) => file.path !== path) });

/** The draft's image paths, for a provider that sends images apart from the text (Codex). */
export const imagePathsOf = (draft: DraftAttachments): string[] => draft.images.map((image) => image.path);

export const imageMarker = (path: string): string => `[Attached image: ${path}]`;
export const fileMarker = (path: string): string => `[Attached file: ${path}]`;

/**
 * The message an agent receives: the text, then a line per attachment (images first unless the
 * provider takes them apart, as Codex does with its image paths).
 */
export function messageWithAttachments(text: string, draft: DraftAttachments, { images = true }: { images?: boolean } = {}): string {
  const lines = [...(images ? draft.images.map((image) => imageMarker(image.path)) : []), ...draft.files.map((file) => fileMarker(file.path))];
  if (lines.length === 0) return text;
  const body = text.trimEnd();
  return body === "" ? lines.join("\n") : `${body}\n\n${lines.join("\n")}`;
}

/** A file's name as the user knows it: its path's last segment. */
export const fileNameOf = (path: string): string => path.split(/[\\/]/).filter(Boolean).pop() ?? path;

/** The path the store answers for a saved attachment (a path text, or a record with a path). */
export function storedPathOf(reply: unknown): string | null {
  if (typeof reply === "string") return reply === "" ? null : reply;
  const path = (reply as { path?: unknown } | null)?.path;
  return typeof path === "string" && path !== "" ? path : null;
}

export interface StoredImage {
  path: string;
  bytes: readonly number[];
  mimeType: string;
}

/** A `ClipboardImage` answer ({path, bytes, mimeType}), or null for none (or a malformed one). */
export function clipboardImageOf(reply: unknown): StoredImage | null {
  const image = reply as { path?: unknown; bytes?: unknown; mimeType?: unknown } | null;
  if (typeof image !== "object" || image === null || typeof image.path !== "string" || image.path === "" || !Array.isArray(image.bytes)) return null;
  const mimeType = typeof image.mimeType === "string" && image.mimeType !== "" ? image.mimeType : "image/png";
  return { path: image.path, bytes: image.bytes as number[], mimeType };
}

export interface StoredAttachment {
  path: string;
  name: string;
  /** "image" or "file" as the store tells them apart. */
  kind: string;
  mimeType: string;
  /** An image's bytes for its preview; absent for other files. */
  bytes: readonly number[] | null;
}

/** The rows of a `save_agent_dropped_attachments` answer. */
export function storedAttachmentsOf(reply: unknown): StoredAttachment[] {
  if (!Array.isArray(reply)) return [];
  return (reply as unknown[]).flatMap((row): StoredAttachment[] => {
    const path = storedPathOf(row);
    if (path === null) return [];
    const { name, kind, mimeType, bytes } = row as { name?: unknown; kind?: unknown; mimeType?: unknown; bytes?: unknown };
    return [
      {
        path,
        name: typeof name === "string" && name !== "" ? name : fileNameOf(path),
        kind: typeof kind === "string" ? kind : "file",
        mimeType: typeof mimeType === "string" ? mimeType : "",
        bytes: Array.isArray(bytes) ? (bytes as number[]) : null,
      },
    ];
  });
}

/** An image comes with its bytes, for its preview; its type is one of the four, else PNG is assumed. */
export const isStoredImage = (attachment: StoredAttachment): boolean => attachment.bytes !== null && (attachment.kind === "image" || isAttachableImage(attachment.mimeType));

export const previewTypeOf = (attachment: StoredAttachment): string => (isAttachableImage(attachment.mimeType) ? attachment.mimeType : "image/png");

/** The local paths of a drop's "text/uri-list" (file: addresses only, comments skipped). */
export function droppedFilePaths(uriList: string): string[] {
  return uriList
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== "" && !line.startsWith("#"))
    .flatMap((line) => {
      try {
        const url = new URL(line);
        if (url.protocol !== "file:" || (url.host !== "" && url.host !== "localhost")) return [];
        return [decodeURIComponent(url.pathname)];
      } catch {
        return [];
      }
    });
}

/** Files from the desktop dropped on the window, as the shell reports them. */
export interface WindowFileDrop {
  paths: string[];
  /** Device pixels from the window's top left corner. */
  x: number;
  y: number;
}

/** The shell's drop payload ({paths, position: {x, y}}), or null for a malformed one. */
export function windowFileDropOf(payload: unknown): WindowFileDrop | null {
  const drop = payload as { paths?: unknown; position?: { x?: unknown; y?: unknown } } | null;
  if (typeof drop !== "object" || drop === null || !Array.isArray(drop.paths)) return null;
  const paths = (drop.paths as unknown[]).filter((path): path is string => typeof path === "string" && path !== "");
  const x = drop.position?.x;
  const y = drop.position?.y;
  if (paths.length === 0 || typeof x !== "number" || typeof y !== "number" || !Number.isFinite(x) || !Number.isFinite(y)) return null;
  return { paths, x, y };
}

interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** Whether a window drop lands inside a box of the page (its position divided by the pixel ratio). */
export function dropLandsIn(drop: WindowFileDrop, box: Box, pixelRatio: number): boolean {
  const ratio = Number.isFinite(pixelRatio) && pixelRatio > 0 ? pixelRatio : 1;
  const x = drop.x / ratio;
  const y = drop.y / ratio;
  return box.right > box.left && box.bottom > box.top && x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}
