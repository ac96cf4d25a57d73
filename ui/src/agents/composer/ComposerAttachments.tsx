// The draft's attachments above the composer's text: image previews (a click enlarges one) and
// file chips, each with its remove button. Removing takes it out of the draft only.
import { useState } from "react";
import { FullSizeImage } from "../conversation/ImageAttachments";
import type { ImageAttachment } from "../conversation/conversationTypes";
import type { DraftAttachments } from "./composerAttachments";
import "./composer.css";

interface Props {
  attachments: DraftAttachments;
  onRemoveImage(path: string): void;
  onRemoveFile(path: string): void;
}

export function ComposerAttachments({ attachments, onRemoveImage, onRemoveFile }: Props) {
  const [open, setOpen] = useState<ImageAttachment | null>(null);
  if (attachments.images.length === 0 && attachments.files.length === 0) return null;
  return (
    <div className="composer-attachments" role="group" aria-label="Attachments">
      {attachments.images.map((image) => (
        <span key={image.path} className="composer-attachment-image">
          <button type="button" className="composer-attachment-preview" title={image.path} onClick={() => setOpen(image)}>
            <img src={image.previewUrl} alt={image.path} />
          </button>
          <button type="button" className="composer-attachment-remove" aria-label="Remove image" title="Remove image" onClick={() => onRemoveImage(image.path)}>
            ×
          </button>
        </span>
      ))}
      {attachments.files.map((file) => (
        <span key={file.path} className="composer-attachment-file" title={file.path}>
          <span className="composer-attachment-name">{file.name}</span>
          <button type="button" className="composer-attachment-remove" aria-label="Remove file" title="Remove file" onClick={() => onRemoveFile(file.path)}>
            ×
          </button>
        </span>
      ))}
      {open && <FullSizeImage image={open} onClose={() => setOpen(null)} />}
    </div>
  );
}
