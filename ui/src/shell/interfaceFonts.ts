// The interface's own faces, bundled with the program and loaded before the first render.
export const SANS_FAMILY = "Inter Variable";
export const MONO_FAMILY = "JetBrains Mono Variable";

/** Longest wait for the faces; past it the page renders and the faces swap in when ready. */
const FONT_WAIT_MS = 1500;

interface FontHost {
  fonts?: { load(font: string): Promise<unknown> };
}

export function loadInterfaceFonts(host: FontHost, waitMs = FONT_WAIT_MS): Promise<void> {
  if (!host.fonts) return Promise.resolve();
  const faces = [`400 13px "${SANS_FAMILY}"`, `700 13px "${SANS_FAMILY}"`, `400 13px "${MONO_FAMILY}"`];
  const loaded = Promise.all(faces.map((face) => host.fonts!.load(face))).then(
    () => undefined,
    () => undefined,
  );
  return Promise.race([loaded, new Promise<void>((done) => setTimeout(done, waitMs))]);
}
