// One terminal: an xterm-256color emulator fitted to its box, wired to a backend session whose
// output arrives as events and whose input, size and end are commands.
import { useEffect, useRef, useState } from "react";
import { FitAddon } from "@xterm/addon-fit";
import { Terminal } from "@xterm/xterm";
import { acknowledgeTerminalOutput, inlineFailureText, listenNative, resizeTerminalSession, startTerminalSession, stopTerminalSession, terminalOutputEventName, writeTerminalInput } from "../ipc";
import { cutToBytes } from "./terminalPaste";
import { ResizeCoalescer } from "./terminalSizing";
import { documentTheme, FALLBACK_FONTS, TERMINAL_FACE, TERMINAL_FONTS, terminalColours, terminalFontSize } from "./terminalLook";
import { TerminalInputQueue } from "./terminalInputQueue";
import { TerminalOutputPacer } from "./terminalOutputPacer";

interface OutputEvent {
  sessionId: string;
  data: string;
  exited: boolean;
}

interface Props {
  sessionId: string;
  repositoryPath: string;
  shellPath: string;
  textSize: string;
  active: boolean;
  focused: boolean;
  focusRequest: number;
  onExit?: () => void;
  onFocus?: () => void;
}

const ESC = "\u001b";

export function TerminalSession({ sessionId, repositoryPath, shellPath, textSize, active, focused, focusRequest, onExit, onFocus }: Props) {
  const box = useRef<HTMLDivElement>(null);
  const terminal = useRef<Terminal | null>(null);
  const fit = useRef<FitAddon | null>(null);
  const staleTheme = useRef(false);
  const activeRef = useRef(active);
  const callbacks = useRef({ onExit, onFocus });
  callbacks.current = { onExit, onFocus };
  const [error, setError] = useState<string | null>(null);
  const [exited, setExited] = useState(false);
  // Restart ends the old process itself, then launches again under the same session id.
  const [launch, setLaunch] = useState(0);
  const stoppedForRestart = useRef(false);
  const restart = async () => {
    await stopTerminalSession({ sessionId }).catch(() => undefined);
    stoppedForRestart.current = true;
    setExited(false);
    setError(null);
    setLaunch((n) => n + 1);
  };

  // The launch: emulator, subscription, start, and the teardown that ends the backend session.
  useEffect(() => {
    const element = box.current;
    if (!element) return;
    let live = true;
    let ready = false;
    stoppedForRestart.current = false;
    const emulator = new Terminal({
      cursorBlink: true,
      cursorStyle: "bar",
      cursorWidth: 2,
      lineHeight: 1.24,
      scrollback: 10_000,
      fontSize: terminalFontSize(textSize),
      fontFamily: FALLBACK_FONTS,
      theme: terminalColours(documentTheme(document.documentElement)),
      allowProposedApi: false,
    });
    const fitter = new FitAddon();
    emulator.loadAddon(fitter);
    emulator.open(element);
    terminal.current = emulator;
    fit.current = fitter;
    const refit = () => {
      if (element.clientWidth > 0 && element.clientHeight > 0) fitter.fit();
    };
    refit();

    const fail = (reason: unknown) => live && setError(inlineFailureText(reason));
    const input = new TerminalInputQueue((text) => writeTerminalInput({ sessionId, input: text }).then(() => undefined), fail);
    const sizes = new ResizeCoalescer((size) => resizeTerminalSession({ sessionId, ...size }).then(() => undefined), fail);

    emulator.attachCustomKeyEventHandler((event) => {
      if (event.type !== "keydown") return true;
      if (event.key === "Escape") {
        event.preventDefault();
        input.push(ESC);
        return false;
      }
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "c" && !event.shiftKey && emulator.hasSelection()) {
        event.preventDefault();
        void navigator.clipboard?.writeText(emulator.getSelection()).catch(() => undefined);
        return false;
      }
      return true;
    });
    const dataSubscription = emulator.onData((data) => input.push(data));
    const showSize = () => {
      element.dataset.cols = String(emulator.cols);
      element.dataset.rows = String(emulator.rows);
    };
    showSize();
    const resizeSubscription = emulator.onResize(({ cols, rows }) => {
      showSize();
      if (ready) sizes.request({ cols, rows });
    });
    // Pastes above the backend's input limit are cut at a character boundary.
    const onPaste = (event: ClipboardEvent) => {
      const text = event.clipboardData?.getData("text/plain") ?? "";
      const cut = cutToBytes(text);
      if (cut === text) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      emulator.paste(cut);
    };
    element.addEventListener("paste", onPaste, true);
    const onFocusIn = () => callbacks.current.onFocus?.();
    element.addEventListener("focusin", onFocusIn);

    const observer = new ResizeObserver(() => refit());
    observer.observe(element);

    // The embedded face replaces the fallback list once it has loaded at this size.
    const size = terminalFontSize(textSize);
    void document.fonts
      ?.load(`400 ${size}px "${TERMINAL_FACE}"`)
      .then((faces) => {
        if (!live || faces.length === 0) return;
        emulator.options.fontFamily = TERMINAL_FONTS;
        emulator.refresh(0, emulator.rows - 1);
        refit();
      })
      .catch(() => undefined);

    const output = new TerminalOutputPacer(emulator, (processed) => acknowledgeTerminalOutput({ sessionId, processed }));
    const stopListening = listenNative<OutputEvent>(terminalOutputEventName(sessionId), (event) => {
      output.write(event.data);
      if (event.exited) {
        emulator.write("\r\n[process exited]\r\n");
        if (live) setExited(true);
        callbacks.current.onExit?.();
      }
    });
    startTerminalSession({ sessionId, cwd: repositoryPath, shellPath }).then(
      () => {
        if (!live) {
          void stopTerminalSession({ sessionId }).catch(() => undefined);
          return;
        }
        ready = true;
        setError(null);
        refit();
        sizes.request({ cols: emulator.cols, rows: emulator.rows });
        if (activeRef.current) emulator.focus();
      },
      (reason: unknown) => {
        if (!live) return;
        const message = inlineFailureText(reason);
        emulator.write(`\r\nTerminal error: ${message}\r\n`);
        setError(message);
      },
    );

    return () => {
      live = false;
      observer.disconnect();
      element.removeEventListener("paste", onPaste, true);
      element.removeEventListener("focusin", onFocusIn);
      dataSubscription.dispose();
      resizeSubscription.dispose();
      stopListening();
      output.close();
      if (ready && !stoppedForRestart.current) void stopTerminalSession({ sessionId }).catch(() => undefined);
      emulator.dispose();
      terminal.current = null;
      fit.current = null;
    };
    // The shell, the folder and the text size of the launch are read once; a later change of the
    // text size re-sizes the font below without restarting the shell.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [sessionId, launch]);

  useEffect(() => {
    const emulator = terminal.current;
    if (!emulator) return;
    emulator.options.fontSize = terminalFontSize(textSize);
    fit.current?.fit();
  }, [textSize]);

  // A theme change repaints a shown terminal at once and a hidden one when it is next shown.
  useEffect(() => {
    const apply = () => {
      const emulator = terminal.current;
      if (!emulator) return;
      if (!activeRef.current) {
        staleTheme.current = true;
        return;
      }
      emulator.options.theme = terminalColours(documentTheme(document.documentElement));
      staleTheme.current = false;
    };
    const watcher = new MutationObserver(apply);
    watcher.observe(document.documentElement, { attributes: true, attributeFilter: ["data-theme"] });
    return () => watcher.disconnect();
  }, []);

  useEffect(() => {
    activeRef.current = active;
    const emulator = terminal.current;
    if (!active || !emulator) return;
    if (staleTheme.current) {
      emulator.options.theme = terminalColours(documentTheme(document.documentElement));
      staleTheme.current = false;
    }
    const element = box.current;
    if (element && element.clientWidth > 0 && element.clientHeight > 0) fit.current?.fit();
  }, [active]);

  useEffect(() => {
    if (active && focused) terminal.current?.focus();
  }, [active, focused, focusRequest]);

  return (
    <div className="terminal-session" data-session-id={sessionId} data-exited={exited || undefined} aria-label={error ? "Terminal error" : "Terminal"}>
      <div ref={box} className="terminal-viewport" />
      {exited && (
        <div className="terminal-exited">
          <button type="button" className="secondary small" title="Start the shell again in this tab" onClick={() => void restart()}>
            Restart
          </button>
        </div>
      )}
      {error && (
        <p className="terminal-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}
