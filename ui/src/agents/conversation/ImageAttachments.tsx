// The images shared in a message as thumbnails. Images known only by their path are read from
// the attachment store (one that cannot be read is left out); a click shows one at full size.
import { useContext, useEffect, useState } from "react";
import { createPortal } from "react-dom";
import { ConversationBackendContext } from "./conversationBackend";
import type { ImageAttachment } from "./conversationTypes";

function useImagePreviews(attached: readonly ImageAttachment[], paths: readonly string[]): ImageAttachment[] {
  const backend = useContext(ConversationBackendContext);
  const [loaded, setLoaded] = useState<ImageAttachment[]>([]);
  const key = paths.filter((path) => !attached.some((image) => image.path === path)).join("\n");
  useEffect(() => {
    if (key === "") return;
    let current = true;
    let made: ImageAttachment[] = [];
    const revoke = (images: readonly ImageAttachment[]) => images.forEach((image) => backend.releaseImagePreview(image.previewUrl));
    void Promise.all(key.split("\n").map((path) => backend.imagePreview(path).then((previewUrl) => (previewUrl ? { path, previewUrl } : null), () => null))).then((images) => {
      made = images.filter((image): image is ImageAttachment => image !== null);
      if (current) setLoaded(made);
      else revoke(made);
    });
    return () => {
      current = false;
      revoke(made);
    };
  }, [key, backend]);
  return [...attached, ...(key === "" ? [] : loaded)];
}

export function FullSizeImage({ image, onClose }: { image: ImageAttachment; onClose(): void }) {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.stopPropagation();
      onClose();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [onClose]);
  return createPortal(
    <div className="conversation-image-viewer" role="dialog" aria-modal="true" aria-label={image.path}>
      <button type="button" className="conversation-image-viewer-close" aria-label="Close image" onClick={onClose}>
        ×
      </button>
      <img src={image.previewUrl} alt={image.path} />
    </div>,
    document.body,
  );
}

export function ImageAttachments({ attached, paths }: { attached: readonly ImageAttachment[]; paths: readonly string[] }) {
  const images = useImagePreviews(attached, paths);
  const [open, setOpen] = useState<ImageAttachment | null>(null);
  if (images.length === 0) return null;
  return (
    <div className="conversation-images" aria-label="Images shared in this message">
      {images.map((image) => (
        <button key={image.path} type="button" className="conversation-image-thumb" title={image.path} onClick={() => setOpen(image)}>
          <img src={image.previewUrl} alt={image.path} />
        </button>
      ))}
      {open && <FullSizeImage image={open} onClose={() => setOpen(null)} />}
    </div>
  );
}
