// Entry of the stage page. In the program's web view the bootstrap script
// (quentaro-bridge-init.js) has already run and may hold state the native side pushed while
// this module was loading. Loaded from the program's stage server (a phone, under /s/CODE/),
// the page reads the states pushed on that server's WebSocket instead, and never the bridge.
import "./stage.css";
import { installShowPlayerWindowBridge } from "../bridge";
import { StageFeed, stageSocketUrl } from "./network";
import { StagePage } from "./StagePage";

const host = document.getElementById("stage-root");
const socketUrl = stageSocketUrl(location.href);

if (socketUrl) {
  if (host) {
    const page = new StagePage(host);
    new StageFeed({ socketUrl, pageUrl: location.href, show: (view) => page.show(view) }).start();
  }
} else {
  installShowPlayerWindowBridge();
  if (host) new StagePage(host).start();
}
