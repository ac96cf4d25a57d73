// Where a composer's attachments are saved and read: the backend's attachment store and the
// native clipboard, and the web view's preview addresses. Tests hand in a fake.
import { attachAgentClipboardImage, saveAgentClipboardImage, saveAgentDroppedAttachments, saveAgentFileAttachment } from "../../ipc";
import type { CommandWrappers } from "../../ipc/commandWrappers";

/**
 * The store's commands (an image's or a file's bytes saved, files dropped from the desktop
 * copied in, the native clipboard's image saved) and the web view's side of a preview.
 */
export type AttachmentBackend = Pick<CommandWrappers, "saveAgentClipboardImage" | "saveAgentFileAttachment" | "saveAgentDroppedAttachments" | "attachAgentClipboardImage"> & {
  /** A preview address for bytes; freed with `releasePreview`. */
  preview(bytes: readonly number[], mimeType: string): string;
  releasePreview(url: string): void;
  now(): number;
};

export const windowAttachmentBackend: AttachmentBackend = {
  saveAgentClipboardImage,
  saveAgentFileAttachment,
  saveAgentDroppedAttachments,
  attachAgentClipboardImage,
  preview: (bytes, mimeType) => URL.createObjectURL(new Blob([new Uint8Array(bytes)], { type: mimeType })),
  releasePreview: (url) => URL.revokeObjectURL(url),
  now: () => Date.now(),
};
