// A composer's attachments as React state, with the handlers its text area and drop area take:
// Ctrl/Cmd+V asks the native clipboard, a paste or a drop saves its files, files dragged from the
// desktop arrive as paths. Errors go where the provider shows them.
import { useEffect, useMemo, useRef, useState, type ClipboardEvent, type DragEvent, type KeyboardEvent, type RefObject } from "react";
import { inlineFailureText } from "../../ipc";
import { FILE_DROP_EVENT, listenNative } from "../../ipc/events";
import { chooseAttachmentFile } from "../../ipc/shell";
import type { AttachmentBackend } from "./attachmentBackend";
import { AttachmentIntake, type WebFile } from "./attachmentIntake";
import { dropLandsIn, droppedFilePaths, NO_ATTACHMENTS, windowFileDropOf, type DraftAttachments } from "./composerAttachments";

const webFile = (file: File): WebFile => ({ name: file.name, type: file.type, bytes: () => file.arrayBuffer() });

export interface ComposerAttachmentsState {
  attachments: DraftAttachments;
  intake: AttachmentIntake;
  /** For the text area: Ctrl/Cmd+V (without Shift or Alt) asks the native clipboard; the key goes on. */
  onKeyDown(event: KeyboardEvent<HTMLTextAreaElement>): void;
  onPaste(event: ClipboardEvent<HTMLTextAreaElement>): void;
  onDragOver(event: DragEvent<HTMLElement>): void;
  onDrop(event: DragEvent<HTMLElement>): void;
  /** The native chooser: the chosen file is attached as a file dropped from the desktop would be. */
  chooseFile(): Promise<void>;
}

/**
 * `box` is the composer: files from the desktop dropped on the window are taken when the drop
 * lands inside it (a hidden composer has no box and takes none).
 */
export function useComposerAttachments(backend: AttachmentBackend, onError: (message: string) => void, box: RefObject<HTMLElement | null>): ComposerAttachmentsState {
  const [attachments, setAttachments] = useState<DraftAttachments>(NO_ATTACHMENTS);
  const reportError = useRef(onError);
  useEffect(() => {
    reportError.current = onError;
  });
  const intake = useMemo(() => new AttachmentIntake(backend, setAttachments, (message) => reportError.current(message)), [backend]);
  useEffect(
    () =>
      listenNative<unknown>(FILE_DROP_EVENT, (payload) => {
        const drop = windowFileDropOf(payload);
        const element = box.current;
        if (drop === null || element === null) return;
        if (dropLandsIn(drop, element.getBoundingClientRect(), window.devicePixelRatio)) void intake.addDroppedPaths(drop.paths);
      }),
    [intake, box],
  );
  return {
    attachments,
    intake,
    onKeyDown: (event) => {
      if (event.key.toLowerCase() === "v" && (event.ctrlKey || event.metaKey) && !event.shiftKey && !event.altKey) void intake.pasteShortcut();
    },
    onPaste: (event) => {
      const data = event.clipboardData;
      const images = [...Array.from(data.files), ...Array.from(data.items).flatMap((item) => (item.kind === "file" ? [item.getAsFile()].filter((file): file is File => file !== null) : []))];
      if (intake.paste(images.map(webFile))) event.preventDefault();
    },
    onDragOver: (event) => {
      if (!Array.from(event.dataTransfer.types).some((type) => type === "Files" || type === "text/uri-list")) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = "copy";
    },
    onDrop: (event) => {
      const files = Array.from(event.dataTransfer.files);
      const paths = files.length === 0 ? droppedFilePaths(event.dataTransfer.getData("text/uri-list")) : [];
      if (files.length === 0 && paths.length === 0) return;
      event.preventDefault();
      if (files.length > 0) void intake.addFiles(files.map(webFile));
      else void intake.addDroppedPaths(paths);
    },
    chooseFile: async () => {
      try {
        const path = await chooseAttachmentFile();
        if (path !== null) await intake.addDroppedPaths([path]);
      } catch (error) {
        reportError.current(inlineFailureText(error));
      }
    },
  };
}
