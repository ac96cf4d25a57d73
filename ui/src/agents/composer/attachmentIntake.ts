// Takes attachments into a composer's draft: files dropped or pasted in the web view (images
// saved as images, the rest as files), files dropped from the desktop by path, and the native
// clipboard's image on Ctrl/Cmd+V. Every save goes through the backend's store; a failure is
// reported and the draft keeps what it had.
import { inlineFailureText } from "../../ipc/failurePresentation";
import type { AttachmentBackend } from "./attachmentBackend";
import {
  clipboardImageOf,
  isAttachableImage,
  isStoredImage,
  NATIVE_PASTE_WINDOW_MS,
  NO_ATTACHMENTS,
  previewTypeOf,
  storedAttachmentsOf,
  storedPathOf,
  withFile,
  withImage,
  withoutFile,
  withoutImage,
  type DraftAttachments,
} from "./composerAttachments";

/** A file of a web drop or paste, as much of it as the intake reads. */
export interface WebFile {
  name: string;
  type: string;
  bytes(): Promise<ArrayBuffer>;
}

export class AttachmentIntake {
  private current: DraftAttachments = NO_ATTACHMENTS;
  private nativeAsk: { at: number; answer: Promise<boolean> } | null = null;

  constructor(
    private readonly backend: AttachmentBackend,
    private readonly changed: (draft: DraftAttachments) => void,
    private readonly failed: (message: string) => void,
  ) {}

  get draft(): DraftAttachments {
    return this.current;
  }

  /** Web files: images of the four types saved as images, any other file as a file. */
  async addFiles(files: readonly WebFile[]): Promise<void> {
    for (const file of files) {
      try {
        const bytes = Array.from(new Uint8Array(await file.bytes()));
        if (isAttachableImage(file.type)) await this.saveImage(bytes, file.type.toLowerCase());
        else this.addStoredFile(file.name, storedPathOf(await this.backend.saveAgentFileAttachment({ fileName: file.name, bytes, mimeType: file.type || "application/octet-stream" })));
      } catch (failure) {
        this.failed(inlineFailureText(failure));
      }
    }
  }

  /** Files dropped from the desktop: the store copies them; images get previews from its bytes. */
  async addDroppedPaths(paths: readonly string[]): Promise<void> {
    if (paths.length === 0) return;
    try {
      for (const stored of storedAttachmentsOf(await this.backend.saveAgentDroppedAttachments({ paths: [...paths] }))) {
        if (isStoredImage(stored) && stored.bytes) this.addImage(stored.path, stored.bytes, previewTypeOf(stored));
        else this.addStoredFile(stored.name, stored.path);
      }
    } catch (failure) {
      this.failed(inlineFailureText(failure));
    }
  }

  /** Ctrl/Cmd+V: the native clipboard is asked first; the web paste that follows waits for it. */
  pasteShortcut(): Promise<boolean> {
    const answer = this.askNative();
    this.nativeAsk = { at: this.backend.now(), answer };
    return answer;
  }

  /**
   * The web view's paste. Its image (of an item or a file) is saved unless the native clipboard,
   * asked by the shortcut just before, already gave one; without an image the native clipboard is
   * asked. Answers whether the paste held an image (its text is left to the text area otherwise).
   */
  paste(images: readonly WebFile[]): boolean {
    const recent = this.nativeAsk !== null && this.backend.now() - this.nativeAsk.at <= NATIVE_PASTE_WINDOW_MS ? this.nativeAsk.answer : null;
    this.nativeAsk = null;
    const image = images.find((file) => file.type.startsWith("image/"));
    if (!image) {
      if (recent === null) void this.askNative();
      return false;
    }
    const typed: WebFile = { name: image.name, type: image.type || "image/png", bytes: () => image.bytes() };
    void (async () => {
      if (recent !== null && (await recent)) return;
      try {
        await this.saveImage(Array.from(new Uint8Array(await typed.bytes())), typed.type);
      } catch (failure) {
        this.failed(inlineFailureText(failure));
      }
    })();
    return true;
  }

  removeImage(path: string): void {
    const image = this.current.images.find((known) => known.path === path);
    if (image) this.backend.releasePreview(image.previewUrl);
    this.set(withoutImage(this.current, path));
  }

  removeFile(path: string): void {
    this.set(withoutFile(this.current, path));
  }

  /** Sending takes the attachments with the message; their previews stay with it. */
  clear(): void {
    this.set(NO_ATTACHMENTS);
  }

  private async askNative(): Promise<boolean> {
    try {
      const image = clipboardImageOf(await this.backend.attachAgentClipboardImage());
      if (!image) return false;
      this.addImage(image.path, image.bytes, image.mimeType);
      return true;
    } catch (failure) {
      this.failed(inlineFailureText(failure));
      return false;
    }
  }

  private async saveImage(bytes: number[], mimeType: string): Promise<void> {
    const path = storedPathOf(await this.backend.saveAgentClipboardImage({ bytes, mimeType }));
    if (path !== null) this.addImage(path, bytes, mimeType);
  }

  private addImage(path: string, bytes: readonly number[], mimeType: string): void {
    if (this.current.images.some((image) => image.path === path)) return;
    this.set(withImage(this.current, { path, previewUrl: this.backend.preview(bytes, mimeType) }));
  }

  private addStoredFile(name: string, path: string | null): void {
    if (path !== null) this.set(withFile(this.current, { name, path }));
  }

  private set(draft: DraftAttachments): void {
    if (draft === this.current) return;
    this.current = draft;
    this.changed(draft);
  }
}
