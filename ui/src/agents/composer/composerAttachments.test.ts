import { describe, expect, it } from "vitest";
import type { AgentAttachment, ClipboardImage } from "../../ipc";
import type { AttachmentBackend } from "./attachmentBackend";
import { AttachmentIntake, type WebFile } from "./attachmentIntake";
import { dropLandsIn, droppedFilePaths, imagePathsOf, isAttachableImage, messageWithAttachments, storedAttachmentsOf, windowFileDropOf, type DraftAttachments } from "./composerAttachments";

const draft: DraftAttachments = { images: [{ path: "/cache/agent-attachments/shot.png", previewUrl: "blob:1" }], files: [{ name: "notes.txt", path: "/cache/agent-attachments/agent-file-1-2-notes.txt" }] };

describe("a draft's attachments in the message", () => {
  it.each([
    ["Look at this", {}, "Look at this\n\n[Attached image: /cache/agent-attachments/shot.png]\n[Attached file: /cache/agent-attachments/agent-file-1-2-notes.txt]"],
    ["  ", {}, "[Attached image: /cache/agent-attachments/shot.png]\n[Attached file: /cache/agent-attachments/agent-file-1-2-notes.txt]"],
    ["Look", { images: false }, "Look\n\n[Attached file: /cache/agent-attachments/agent-file-1-2-notes.txt]"],
  ])("%j with %j", (text, options, message) => {
    expect(messageWithAttachments(text, draft, options)).toBe(message);
  });

  it("gives the image paths apart for a provider that sends them so", () => {
    expect(imagePathsOf(draft)).toEqual(["/cache/agent-attachments/shot.png"]);
  });

  it("leaves a text without attachments as it is", () => {
    expect(messageWithAttachments("plain \n", { images: [], files: [] })).toBe("plain \n");
  });

  it.each([
    ["image/png", true],
    ["IMAGE/JPEG", true],
    ["image/webp", true],
    ["image/gif", true],
    ["image/svg+xml", false],
    ["application/pdf", false],
  ])("%s is saved as an image: %s", (type, image) => {
    expect(isAttachableImage(type)).toBe(image);
  });

  it("reads the dropped attachments the store answers, images by their type and bytes", () => {
    expect(
      storedAttachmentsOf([
        { kind: "image", path: "/a/shot.png", name: "shot.png", mimeType: "image/png", bytes: [1, 2] },
        { kind: "file", path: "/a/report.pdf", name: "report.pdf", mimeType: null, bytes: null },
        { path: "/a/notes" },
        { name: "no path" },
      ]),
    ).toEqual([
      { path: "/a/shot.png", name: "shot.png", kind: "image", mimeType: "image/png", bytes: [1, 2] },
      { path: "/a/report.pdf", name: "report.pdf", kind: "file", mimeType: "", bytes: null },
      { path: "/a/notes", name: "notes", kind: "file", mimeType: "", bytes: null },
    ]);
    expect(storedAttachmentsOf(null)).toEqual([]);
  });

  it("takes local paths of a uri list only", () => {
    expect(droppedFilePaths("# comment\r\nfile:///home/u/My%20Shot.png\r\nhttps://example.com/x.png\nfile://host/etc/passwd\nfile://localhost/tmp/a.txt")).toEqual(["/home/u/My Shot.png", "/tmp/a.txt"]);
  });
});

class FakeStore implements AttachmentBackend {
  time = 0;
  native: ClipboardImage | null = null;
  nativeGate: Promise<void> = Promise.resolve();
  readonly saved: { kind: string; args: unknown[] }[] = [];
  readonly released: string[] = [];
  fail: string | null = null;
  private previews = 0;
  saveAgentClipboardImage({ bytes, mimeType }: { bytes: number[]; mimeType: string }) {
    this.saved.push({ kind: "image", args: [bytes, mimeType] });
    return this.fail ? Promise.reject(this.fail) : Promise.resolve(`/store/image-${this.saved.length}.png`);
  }
  saveAgentFileAttachment({ fileName, bytes, mimeType }: { fileName: string; bytes: number[]; mimeType: string }) {
    this.saved.push({ kind: "file", args: [fileName, bytes, mimeType] });
    return Promise.resolve(`/store/agent-file-1-2-${fileName}`);
  }
  saveAgentDroppedAttachments({ paths }: { paths: string[] }) {
    this.saved.push({ kind: "dropped", args: paths });
    return Promise.resolve<AgentAttachment[]>([
      { kind: "image", path: "/store/shot.png", name: "shot.png", mimeType: null, bytes: [9] },
      { kind: "file", path: "/store/agent-file-3-4-report.pdf", name: "report.pdf", mimeType: "application/pdf", bytes: null },
    ]);
  }
  async attachAgentClipboardImage() {
    this.saved.push({ kind: "native", args: [] });
    await this.nativeGate;
    return this.native;
  }
  preview(bytes: readonly number[], mimeType: string) {
    this.previews += 1;
    return `blob:${this.previews}:${mimeType}:${bytes.join(",")}`;
  }
  releasePreview(url: string) {
    this.released.push(url);
  }
  now() {
    return this.time;
  }
}

const file = (name: string, type: string, bytes: number[]): WebFile => ({ name, type, bytes: async () => new Uint8Array(bytes).buffer });
const settle = async () => {
  for (let round = 0; round < 20; round += 1) await Promise.resolve();
};

function intake(store: FakeStore) {
  const errors: string[] = [];
  const taken = new AttachmentIntake(store, () => undefined, (message) => errors.push(message));
  return { taken, errors };
}

describe("taking attachments in", () => {
  it("saves dropped images as images and other files as files", async () => {
    const store = new FakeStore();
    const { taken } = intake(store);
    await taken.addFiles([file("shot.PNG", "image/png", [1, 2]), file("notes.txt", "text/plain", [104, 105]), file("blob", "", [0])]);
    expect(store.saved).toEqual([
      { kind: "image", args: [[1, 2], "image/png"] },
      { kind: "file", args: ["notes.txt", [104, 105], "text/plain"] },
      { kind: "file", args: ["blob", [0], "application/octet-stream"] },
    ]);
    expect(taken.draft).toEqual({
      images: [{ path: "/store/image-1.png", previewUrl: "blob:1:image/png:1,2" }],
      files: [
        { name: "notes.txt", path: "/store/agent-file-1-2-notes.txt" },
        { name: "blob", path: "/store/agent-file-1-2-blob" },
      ],
    });
  });

  it("copies files dropped from the desktop, previewing images from the store's bytes", async () => {
    const store = new FakeStore();
    const { taken } = intake(store);
    await taken.addDroppedPaths(["/home/u/shot.png", "/home/u/report.pdf"]);
    expect(store.saved).toEqual([{ kind: "dropped", args: ["/home/u/shot.png", "/home/u/report.pdf"] }]);
    expect(taken.draft).toEqual({ images: [{ path: "/store/shot.png", previewUrl: "blob:1:image/png:9" }], files: [{ name: "report.pdf", path: "/store/agent-file-3-4-report.pdf" }] });
  });

  it("reports a failed save and keeps the draft", async () => {
    const store = new FakeStore();
    store.fail = "attachment is larger than 10485760 bytes";
    const { taken, errors } = intake(store);
    await taken.addFiles([file("huge.png", "image/png", [1])]);
    expect(errors).toEqual(["attachment is larger than 10485760 bytes"]);
    expect(taken.draft).toEqual({ images: [], files: [] });
  });

  it("takes the native clipboard's image on the shortcut and ignores the web paste right after", async () => {
    const store = new FakeStore();
    store.native = { path: "/store/native.png", bytes: [7], mimeType: "image/png" };
    const { taken } = intake(store);
    void taken.pasteShortcut();
    store.time = 60;
    expect(taken.paste([file("image.png", "image/png", [5])])).toBe(true);
    await settle();
    expect(store.saved.map((entry) => entry.kind)).toEqual(["native"]);
    expect(taken.draft.images).toEqual([{ path: "/store/native.png", previewUrl: "blob:1:image/png:7" }]);
  });

  it("saves the web paste's image when the native clipboard has none", async () => {
    const store = new FakeStore();
    const { taken } = intake(store);
    void taken.pasteShortcut();
    store.time = 50;
    expect(taken.paste([file("image.png", "image/png", [5])])).toBe(true);
    await settle();
    expect(store.saved).toEqual([
      { kind: "native", args: [] },
      { kind: "image", args: [[5], "image/png"] },
    ]);
    expect(taken.draft.images.map((image) => image.path)).toEqual(["/store/image-2.png"]);
  });

  it("asks the native clipboard for a paste without an image, leaving its text to the text area", async () => {
    const store = new FakeStore();
    const { taken } = intake(store);
    expect(taken.paste([])).toBe(false);
    await settle();
    expect(store.saved.map((entry) => entry.kind)).toEqual(["native"]);
    // Within 100 ms of the shortcut its own ask covers the paste; later a paste asks again.
    void taken.pasteShortcut();
    store.time = 100;
    expect(taken.paste([])).toBe(false);
    void taken.pasteShortcut();
    store.time = 250;
    expect(taken.paste([])).toBe(false);
    await settle();
    expect(store.saved.map((entry) => entry.kind)).toEqual(["native", "native", "native", "native"]);
  });

  it("removes an attachment from the draft only, freeing its preview", async () => {
    const store = new FakeStore();
    const { taken } = intake(store);
    await taken.addFiles([file("a.png", "image/png", [1]), file("b.txt", "text/plain", [2])]);
    taken.removeImage("/store/image-1.png");
    taken.removeFile("/store/agent-file-1-2-b.txt");
    expect(taken.draft).toEqual({ images: [], files: [] });
    expect(store.released).toEqual(["blob:1:image/png:1"]);
    expect(store.saved.map((entry) => entry.kind)).toEqual(["image", "file"]);
  });
});

describe("files dropped on the window", () => {
  it.each([
    ["a drop with paths", { paths: ["/home/ana/a.md", "/tmp/b.png"], position: { x: 10, y: 20.5 } }, { paths: ["/home/ana/a.md", "/tmp/b.png"], x: 10, y: 20.5 }],
    ["blank and non-text paths left out", { paths: ["", 7, "/a"], position: { x: 0, y: 0 } }, { paths: ["/a"], x: 0, y: 0 }],
    ["no paths", { paths: [], position: { x: 1, y: 1 } }, null],
    ["no position", { paths: ["/a"] }, null],
    ["a position that is not a number", { paths: ["/a"], position: { x: "1", y: 2 } }, null],
    ["nothing", null, null],
  ])("reads %s", (_name, payload, expected) => {
    expect(windowFileDropOf(payload)).toEqual(expected);
  });

  const composer = { left: 900, top: 600, right: 1300, bottom: 800 };
  it.each([
    ["inside at ratio 1", 1000, 700, 1, true],
    ["inside at ratio 2 (device pixels halved)", 2000, 1400, 2, true],
    ["outside at ratio 2 though inside in device pixels", 1000, 700, 2, false],
    ["on the left edge", 900, 600, 1, true],
    ["on the right edge", 1300, 700, 1, false],
    ["above it", 1000, 599, 1, false],
    ["an unusable ratio counts as 1", 1000, 700, 0, true],
  ])("lands %s", (_name, x, y, ratio, inside) => {
    expect(dropLandsIn({ paths: ["/a"], x, y }, composer, ratio)).toBe(inside);
  });

  it("never lands in a composer without a box (a hidden tab)", () => {
    expect(dropLandsIn({ paths: ["/a"], x: 0, y: 0 }, { left: 0, top: 0, right: 0, bottom: 0 }, 1)).toBe(false);
  });
});
