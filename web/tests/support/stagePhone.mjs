// @ts-check
// A phone on the stage's network, for the program's own tests: Debian's Chromium opens the
// stage view's address at a phone's size and prints a line of JSON each time what it shows
// changes, stamped with the clock's milliseconds at the change (the page's own clock: the
// machine's, shared with the test that reads it). A line "shot FILE" on standard input saves a
// screenshot and answers "shot FILE"; "forge TEXT" has a script in the page open a WebSocket of
// its own on the page's link and send TEXT on it, as a crafted page would, and answers
// "forged"; the end of standard input closes the browser.
//
//   node stagePhone.mjs URL
import { createInterface } from "node:readline";
import { launchChromium } from "./chromium.mjs";

const url = process.argv[2];
const browser = await launchChromium({ width: 390, height: 844 });
const page = await browser.context.newPage();
const out = (/** @type {object} */ line) => process.stdout.write(JSON.stringify(line) + "\n");

page.on("pageerror", (error) => out({ pageError: error.message }));
await page.exposeFunction("__phoneSaw", (/** @type {object} */ seen) => out(seen));
await page.addInitScript(() => {
  const read = () => {
    const text = (/** @type {string} */ selector) => document.querySelector(selector)?.textContent ?? "";
    const root = document.getElementById("stage-root");
    // @ts-ignore: exposed by the script that drives the page
    window.__phoneSaw({
      at: Date.now(),
      song: text(".stage-song"),
      time: text(".stage-time"),
      next: text(".stage-next"),
      place: text(".stage-place"),
      banner: text(".stage-banner"),
      dimmed: root?.classList.contains("stage-dimmed") ?? false,
    });
  };
  let last = "";
  const seenNow = () => {
    const root = document.getElementById("stage-root");
    const now = root ? root.innerText + root.className : "";
    if (now !== last) {
      last = now;
      read();
    }
  };
  new MutationObserver(seenNow).observe(document, {
    subtree: true,
    childList: true,
    characterData: true,
    attributes: true,
  });
});

const response = await page.goto(url);
out({ status: response?.status() ?? 0 });

for await (const line of createInterface({ input: process.stdin })) {
  if (line.startsWith("shot ")) {
    await page.screenshot({ path: line.slice(5) });
    out({ shot: line.slice(5) });
  } else if (line.startsWith("forge ")) {
    const sent = await page.evaluate(
      (text) =>
        new Promise((resolve) => {
          const socket = new WebSocket(new URL("ws", location.href).href.replace(/^http/, "ws"));
          socket.onopen = () => {
            for (let i = 0; i < 20; ++i) socket.send(text);
            socket.send("x".repeat(4096));
            setTimeout(() => resolve(true), 300);
          };
          socket.onerror = () => resolve(false);
        }),
      line.slice(6),
    );
    out({ forged: sent });
  }
}

await browser.close();
