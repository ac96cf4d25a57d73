// The about dialog: the application's name and version, the installation id and the platform.
import { useEffect, useState } from "react";
import appIcon from "../assets/vellumark-large.png";
import { Modal } from "../common/Modal";
import { appRuntimeInfo, type AppRuntimeInfo } from "./runtimeInfo";
import "./about.css";

export function AppAboutDialog({ installId, onClose }: { installId: string; onClose: () => void }) {
  const [runtime, setRuntime] = useState<AppRuntimeInfo | null>(null);
  // Asked once per opening; an answer after closing is dropped.
  useEffect(() => {
    let open = true;
    appRuntimeInfo()
      .then((facts) => open && setRuntime(facts))
      .catch(() => undefined);
    return () => {
      open = false;
    };
  }, []);
  return (
    <Modal title="About Vellumark" closeLabel="Close about" onClose={onClose} className="about-dialog">
      <div className="about-header">
        <img className="about-icon" src={appIcon} alt="" aria-hidden="true" />
        <div>
          <div className="about-name">Vellumark</div>
          <div className="about-version">{runtime ? `Version ${runtime.version}` : "Version"}</div>
        </div>
      </div>
      <dl className="about-facts">
        <div>
          <dt>Install id</dt>
          <dd>{installId}</dd>
        </div>
        <div>
          <dt>Platform</dt>
          <dd>{runtime ? `${runtime.os} / ${runtime.arch}` : "Loading"}</dd>
        </div>
      </dl>
    </Modal>
  );
}
