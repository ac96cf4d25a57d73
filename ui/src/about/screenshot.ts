// The optional screenshot of a feedback message: a PNG, JPEG or WebP image of at most 2 MB
// (decimal), sent as standard base64.

export const FEEDBACK_SCREENSHOT_MAX_BYTES = 2_000_000;
export const FEEDBACK_SCREENSHOT_TYPES = ["image/jpeg", "image/png", "image/webp"] as const;
export const FEEDBACK_SCREENSHOT_ACCEPT = "image/png,image/jpeg,image/webp";
export const SCREENSHOT_TYPE_REFUSED = "Attach a PNG, JPEG, or WebP image.";
export const SCREENSHOT_TOO_LARGE = "Screenshot must be 2 MB or smaller.";
export const SCREENSHOT_UNREADABLE = "Screenshot could not be read.";
const DEFAULT_FILENAME = "feedback-screenshot.png";
// Bytes become text in slices: one call with every byte as an argument overflows the stack.
const SLICE_BYTES = 32_768;

export interface FeedbackScreenshot {
  byteCount: number;
  contentBase64: string;
  contentType: string;
  filename: string;
}

// What the form needs of a chosen file (a File satisfies it).
export interface ScreenshotFile {
  name: string;
  size: number;
  type: string;
  arrayBuffer(): Promise<ArrayBuffer>;
}

export function validateFeedbackScreenshot(file: Pick<ScreenshotFile, "size" | "type">): string | null {
  if (!(FEEDBACK_SCREENSHOT_TYPES as readonly string[]).includes(file.type)) return SCREENSHOT_TYPE_REFUSED;
  if (file.size > FEEDBACK_SCREENSHOT_MAX_BYTES) return SCREENSHOT_TOO_LARGE;
  return null;
}

export function bytesToBase64(bytes: Uint8Array): string {
  let text = "";
  for (let start = 0; start < bytes.length; start += SLICE_BYTES) {
    text += String.fromCharCode(...bytes.subarray(start, start + SLICE_BYTES));
  }
  return btoa(text);
}

export async function readFeedbackScreenshot(file: ScreenshotFile): Promise<FeedbackScreenshot> {
  const refusal = validateFeedbackScreenshot(file);
  if (refusal) throw new Error(refusal);
  const bytes = new Uint8Array(await file.arrayBuffer());
  return {
    byteCount: file.size,
    contentBase64: bytesToBase64(bytes),
    contentType: file.type,
    filename: file.name || DEFAULT_FILENAME,
  };
}

// "n KB attached", n rounded up.
export const attachedSizeText = (byteCount: number) => `${Math.ceil(byteCount / 1024)} KB attached`;
