import { nativeBridge, type NativeEvent } from "./bridge";

export type RawInvoke = (command: string, args: Record<string, unknown>) => Promise<unknown>;
export type RawListen = (
  event: string,
  handler: (event: NativeEvent) => void,
) => Promise<() => void>;

// How calls leave the page: the shell's bridge, or a stand-in given by tests.
export interface Transport {
  inShell: boolean;
  invoke: RawInvoke;
  listen: RawListen;
}

export const NATIVE_SHELL_MISSING = "The Vellumark window shell is not available in this page.";

function bridgeTransport(): Transport {
  const bridge = nativeBridge();
  if (!bridge) {
    return {
      inShell: false,
      invoke: () => Promise.reject(NATIVE_SHELL_MISSING),
      listen: () => Promise.reject(NATIVE_SHELL_MISSING),
    };
  }
  return {
    inShell: true,
    invoke: (command, args) => bridge.invoke(command, args),
    listen: (event, handler) => bridge.listen(event, handler),
  };
}

let current: Transport | undefined;

export function transport(): Transport {
  current ??= bridgeTransport();
  return current;
}

export function isNativeShell(): boolean {
  return transport().inShell;
}

// Replaces the transport (tests); undefined goes back to the shell's bridge.
export function setTransport(next: Transport | undefined): void {
  current = next;
}
