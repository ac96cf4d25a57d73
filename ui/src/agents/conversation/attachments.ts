// Attachments named inside a message's text: "[Attached image: …]" and "[Attached file: …]"
// markers are taken out of what is shown and listed apart, images as thumbnails and files by
// name (without the prefix the attachment store gives saved files).
const MARKER = /\[Attached (image|file): ([^\]\n]+)\]/g;
const STORED_FILE_PREFIX = /^agent-file-\d+-\d+-/;

export interface MarkedAttachments {
  /** The text without its markers. */
  text: string;
  images: string[];
  files: string[];
  /** Every named path in the order of the text. */
  paths: string[];
}

export function splitAttachmentMarkers(text: string): MarkedAttachments {
  const images: string[] = [];
  const files: string[] = [];
  const paths: string[] = [];
  const shown = text.replace(MARKER, (_marker, kind: string, path: string) => {
    const trimmed = path.trim();
    (kind === "image" ? images : files).push(trimmed);
    paths.push(trimmed);
    return "";
  });
  return { text: shown.trim(), images, files, paths };
}

/** A shared file's name as listed: its last path segment without the store's prefix. */
export function sharedFileName(path: string): string {
  const name = path.split(/[\\/]/).pop() || path;
  return name.replace(STORED_FILE_PREFIX, "") || name;
}
