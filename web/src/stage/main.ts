// Entry of the stage page. The bootstrap script (quentaro-bridge-init.js) has already run and
// may hold state the native side pushed while this module was loading.
import "./stage.css";
import { installShowPlayerWindowBridge } from "../bridge";
import { StagePage } from "./StagePage";

installShowPlayerWindowBridge();

const host = document.getElementById("stage-root");
if (host) new StagePage(host).start();
