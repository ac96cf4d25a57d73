// The window shell's IPC bridge, present only in the application's own pages inside the
// native window. Everything else in the interface reaches the backend through the command
// client, never through this object directly.

export interface NativeEvent<T = unknown> {
  event: string;
  payload: T;
}

export interface NativeBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (event: NativeEvent) => void): Promise<() => void>;
}

declare global {
  interface Window {
    __VELLUMARK_IPC__?: NativeBridge;
  }
}

export function nativeBridge(): NativeBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__VELLUMARK_IPC__;
}
