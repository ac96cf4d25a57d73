// Where a composer's attachments are saved and read: the backend's attachment store and the
// native clipboard, and the web view's preview addresses. Tests hand in a fake.
import { attachAgentClipboardImage, saveAgentClipboardImage, saveAgentDroppedAttachments, saveAgentFileAttachment } from "../../ipc";

export interface AttachmentBackend {
  /** Saves an image's bytes; answers what the store answers (the stored path). */
  saveImage(bytes: number[], mimeType: string): Promise<unknown>;
  saveFile(fileName: string, bytes: number[], mimeType: string): Promise<unknown>;
  /** Copies files dropped from the desktop into the store; answers the stored attachments. */
  saveDropped(paths: string[]): Promise<unknown>;
  /** The image on the native clipboard, saved, or null. */
  nativeClipboardImage(): Promise<unknown>;
  /** A preview address for bytes; freed with `releasePreview`. */
  preview(bytes: readonly number[], mimeType: string): string;
  releasePreview(url: string): void;
  now(): number;
}

export const windowAttachmentBackend: AttachmentBackend = {
  saveImage: (bytes, mimeType) => saveAgentClipboardImage({ bytes, mimeType }),
  saveFile: (fileName, bytes, mimeType) => saveAgentFileAttachment({ fileName, bytes, mimeType }),
  saveDropped: (paths) => saveAgentDroppedAttachments({ paths }),
  nativeClipboardImage: () => attachAgentClipboardImage(),
  preview: (bytes, mimeType) => URL.createObjectURL(new Blob([new Uint8Array(bytes)], { type: mimeType })),
  releasePreview: (url) => URL.revokeObjectURL(url),
  now: () => Date.now(),
};
