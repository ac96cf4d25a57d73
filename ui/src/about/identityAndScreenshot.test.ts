import { describe, expect, it } from "vitest";
import { FailingStorage, MemoryStorage } from "../preferences/memoryStorage";
import { PREFERENCE_KEYS as K } from "../preferences/preferences";
import { loadOrCreateInstallIdentity, type IdentitySources } from "./installIdentity";
import {
  attachedSizeText,
  bytesToBase64,
  readFeedbackScreenshot,
  SCREENSHOT_TOO_LARGE,
  SCREENSHOT_TYPE_REFUSED,
  validateFeedbackScreenshot,
} from "./screenshot";

describe("the installation id", () => {
  const sources = (storage: Storage | null, change: Partial<IdentitySources> = {}): IdentitySources => ({
    storage: () => storage,
    randomUuid: () => "6f1c2a4e-0000-4000-8000-000000000001",
    now: () => 1_700_000_000_000,
    random: () => 0.123456789,
    ...change,
  });

  it.each([
    { name: "a stored id is kept", stored: "kept-id", installId: "kept-id", created: false },
    { name: "an id of 128 characters is kept", stored: "a".repeat(128), installId: "a".repeat(128), created: false },
    { name: "an id of 129 characters is replaced", stored: "a".repeat(129), installId: "6f1c2a4e-0000-4000-8000-000000000001", created: true },
    { name: "an empty id is replaced", stored: "", installId: "6f1c2a4e-0000-4000-8000-000000000001", created: true },
    { name: "no id is made and stored", stored: null, installId: "6f1c2a4e-0000-4000-8000-000000000001", created: true },
  ])("$name", ({ stored, installId, created }) => {
    const storage = new MemoryStorage();
    if (stored !== null) storage.setItem(K.installId, stored);
    expect(loadOrCreateInstallIdentity(sources(storage))).toEqual({ installId, created });
    expect(storage.getItem(K.installId)).toBe(installId);
  });

  it("without a UUID source the id is local-, the time in base 36 and ten base-36 characters", () => {
    const { installId } = loadOrCreateInstallIdentity(sources(new MemoryStorage(), { randomUuid: null }));
    expect(installId).toBe(`local-${(1_700_000_000_000).toString(36)}-${(0.123456789).toString(36).slice(2, 12)}`);
    expect(installId).toMatch(/^local-[0-9a-z]+-[0-9a-z]{1,10}$/);
  });

  it.each([
    ["a store that throws", new FailingStorage()],
    ["no store", null],
  ])("%s gives a fresh id that counts as a first start every time", (_name, storage) => {
    expect(loadOrCreateInstallIdentity(sources(storage))).toEqual({ installId: "6f1c2a4e-0000-4000-8000-000000000001", created: true });
  });

  it("a store that reads but cannot write still counts as a first start", () => {
    const storage = new MemoryStorage();
    storage.setItem = () => {
      throw new DOMException("quota exceeded", "QuotaExceededError");
    };
    expect(loadOrCreateInstallIdentity(sources(storage)).created).toBe(true);
  });
});

describe("the feedback screenshot", () => {
  it.each([
    { type: "image/png", size: 2_000_000, refusal: null },
    { type: "image/jpeg", size: 1, refusal: null },
    { type: "image/webp", size: 0, refusal: null },
    { type: "image/png", size: 2_000_001, refusal: SCREENSHOT_TOO_LARGE },
    { type: "image/gif", size: 10, refusal: SCREENSHOT_TYPE_REFUSED },
    { type: "image/gif", size: 3_000_000, refusal: SCREENSHOT_TYPE_REFUSED },
    { type: "", size: 10, refusal: SCREENSHOT_TYPE_REFUSED },
  ])("$type of $size bytes: $refusal", ({ type, size, refusal }) => {
    expect(validateFeedbackScreenshot({ type, size })).toBe(refusal);
  });

  it.each([
    [1_025, "2 KB attached"],
    [1_024, "1 KB attached"],
    [1, "1 KB attached"],
  ])("%i bytes show %s", (bytes, text) => {
    expect(attachedSizeText(bytes)).toBe(text);
  });

  const file = (bytes: Uint8Array, name: string, type = "image/png") => ({
    name,
    size: bytes.length,
    type,
    arrayBuffer: async () => bytes.slice().buffer,
  });

  it("reads a file whole into standard base64, across the 32,768-byte slices", async () => {
    const bytes = new Uint8Array(100_000).map((_, index) => (index * 7) % 256);
    const shot = await readFeedbackScreenshot(file(bytes, "graph.png"));
    expect(shot).toEqual({ byteCount: 100_000, contentBase64: Buffer.from(bytes).toString("base64"), contentType: "image/png", filename: "graph.png" });
  });

  it("names a nameless file feedback-screenshot.png", async () => {
    expect((await readFeedbackScreenshot(file(new Uint8Array([1]), ""))).filename).toBe("feedback-screenshot.png");
  });

  it("refuses an invalid file with the validation text", async () => {
    await expect(readFeedbackScreenshot(file(new Uint8Array([1]), "a.gif", "image/gif"))).rejects.toThrow(SCREENSHOT_TYPE_REFUSED);
  });

  it("encodes an empty file as an empty text", () => {
    expect(bytesToBase64(new Uint8Array())).toBe("");
  });
});
