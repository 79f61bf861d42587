// @ts-check
// Stands in for the program's stage server on 127.0.0.1, answering the way it does: GET and HEAD
// of /s/CODE/ (the stage page) and /s/CODE/<name> (the site's file of exactly that name) with its
// security headers, the WebSocket /s/CODE/ws that sends each browser the latest state at once
// and every state after it, and 404 for everything else. The WebSocket's server side (the
// handshake, unmasked text frames out, masked frames in) is written out with Node's http and
// crypto; every frame a browser sends is recorded, since the page must send none.
import { createHash } from "node:crypto";
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import path from "node:path";
import { mimeTypeOf } from "./siteServer.mjs";

export const CONTENT_SECURITY_POLICY = "default-src 'self'; connect-src 'self'; frame-ancestors 'none'";
const WEBSOCKET_GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

export const OPCODE = { continuation: 0, text: 1, binary: 2, close: 8, ping: 9, pong: 10 };

/** @param {number} opcode @param {Buffer} payload */
function frame(opcode, payload) {
  const length = payload.length;
  const header =
    length < 126
      ? Buffer.from([0x80 | opcode, length])
      : length < 65536
        ? Buffer.from([0x80 | opcode, 126, length >> 8, length & 0xff])
        : Buffer.concat([Buffer.from([0x80 | opcode, 127]), bigEndian64(length)]);
  return Buffer.concat([header, payload]);
}

/** @param {number} value */
function bigEndian64(value) {
  const bytes = Buffer.alloc(8);
  bytes.writeBigUInt64BE(BigInt(value));
  return bytes;
}

/** The going-away close frame (1001) the server sends when it drops a browser. */
const closeFrame = frame(OPCODE.close, Buffer.from([0x03, 0xe9]));

/**
 * Splits what a browser sent into frames, calling onFrame for each whole one; returns the
 * bytes of an unfinished frame.
 * @param {Buffer} buffer
 * @param {(frame: { opcode: number, payload: Buffer }) => void} onFrame
 */
function readFrames(buffer, onFrame) {
  for (;;) {
    if (buffer.length < 2) return buffer;
    const opcode = buffer[0] & 0x0f;
    const masked = (buffer[1] & 0x80) !== 0;
    let length = buffer[1] & 0x7f;
    let at = 2;
    if (length === 126) {
      if (buffer.length < 4) return buffer;
      length = buffer.readUInt16BE(2);
      at = 4;
    } else if (length === 127) {
      if (buffer.length < 10) return buffer;
      length = Number(buffer.readBigUInt64BE(2));
      at = 10;
    }
    const mask = masked ? buffer.subarray(at, at + 4) : null;
    if (masked) at += 4;
    if (buffer.length < at + length) return buffer;
    const payload = Buffer.from(buffer.subarray(at, at + length));
    if (mask) for (let i = 0; i < payload.length; i++) payload[i] ^= mask[i % 4];
    onFrame({ opcode, payload });
    buffer = buffer.subarray(at + length);
  }
}

/**
 * @param {string} siteDir absolute directory of the built site
 * @param {string} code the link's code
 */
export async function startStageShareStub(siteDir, code) {
  const root = path.resolve(siteDir);
  const prefix = `/s/${code}/`;
  /** @type {Set<import("node:stream").Duplex>} */
  const sockets = new Set();

  const stub = {
    /** "METHOD /path" of every request, WebSocket upgrades included. */
    requests: /** @type {string[]} */ ([]),
    /** Every frame the browsers sent, in order. */
    received: /** @type {{ opcode: number, payload: string }[]} */ ([]),
    /** Upgrades turned away while not accepting. */
    refused: 0,
    /** Whether the WebSocket's upgrade goes ahead (false: 503, as a server that is busy). */
    accepting: true,
    /** The link was replaced: everything under its code is 404 from now on. */
    retired: false,
    /** The state a browser is sent when it opens the WebSocket. */
    latest: /** @type {string | null} */ (null),
    pageUrl: "",
    socketCount: () => sockets.size,

    /** Sends a state to every browser on the WebSocket and keeps it as the latest. */
    push(/** @type {string} */ text) {
      stub.latest = text;
      const bytes = frame(OPCODE.text, Buffer.from(text, "utf8"));
      for (const socket of sockets) socket.write(bytes);
    },

    /** Closes every browser's WebSocket, as the server does when it stops or the link changes. */
    dropSockets() {
      for (const socket of sockets) socket.end(closeFrame);
      sockets.clear();
    },

    /** A new link was made: the old one's page and WebSocket are gone. */
    retire() {
      stub.retired = true;
      stub.dropSockets();
    },

    close: () =>
      new Promise((resolve) => {
        for (const socket of sockets) socket.destroy();
        server.closeAllConnections();
        server.close(() => resolve(undefined));
      }),
  };

  const server = createServer(async (req, res) => {
    const urlPath = (req.url ?? "/").split("?")[0];
    stub.requests.push(`${req.method} ${urlPath}`);
    const headers = {
      "Cache-Control": "no-store",
      "Referrer-Policy": "no-referrer",
      "X-Content-Type-Options": "nosniff",
    };
    const notFound = () => {
      res.writeHead(404, { ...headers, "Content-Type": "text/plain" });
      res.end(req.method === "HEAD" ? undefined : "not found");
    };

    if (stub.retired || !urlPath.startsWith(prefix)) return notFound();
    if (req.method !== "GET" && req.method !== "HEAD") {
      res.writeHead(405, headers);
      return res.end();
    }
    // The site's files by their exact names, as the program's archive holds them.
    const name = urlPath === prefix ? "stage.html" : urlPath.slice(prefix.length);
    const file = path.resolve(root, name);
    const walks = name.split("/").some((part) => part === "" || part === "." || part === "..");
    if (walks || !file.startsWith(root + path.sep)) return notFound();
    try {
      if (!(await stat(file)).isFile()) return notFound();
      const body = await readFile(file);
      res.writeHead(200, {
        ...headers,
        "Content-Type": mimeTypeOf(name),
        "Content-Length": body.length,
        "Content-Security-Policy": CONTENT_SECURITY_POLICY,
      });
      res.end(req.method === "HEAD" ? undefined : body);
    } catch {
      notFound();
    }
  });

  server.on("upgrade", (req, socket) => {
    const urlPath = (req.url ?? "/").split("?")[0];
    stub.requests.push(`${req.method} ${urlPath}`);
    const key = req.headers["sec-websocket-key"];
    const refuse = (/** @type {string} */ status) => socket.end(`HTTP/1.1 ${status}\r\nContent-Length: 0\r\n\r\n`);

    if (stub.retired || urlPath !== `${prefix}ws`) return refuse("404 Not Found");
    if (req.method !== "GET" || req.headers.upgrade?.toLowerCase() !== "websocket" || typeof key !== "string")
      return refuse("400 Bad Request");
    if (!stub.accepting) {
      stub.refused++;
      return refuse("503 Service Unavailable");
    }

    const accept = createHash("sha1").update(key + WEBSOCKET_GUID).digest("base64");
    socket.write(
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
        `Sec-WebSocket-Accept: ${accept}\r\n\r\n`,
    );
    sockets.add(socket);
    if (stub.latest !== null) socket.write(frame(OPCODE.text, Buffer.from(stub.latest, "utf8")));

    /** @type {Buffer} */
    let pending = Buffer.alloc(0);
    socket.on("data", (/** @type {Buffer} */ data) => {
      pending = readFrames(Buffer.concat([pending, data]), ({ opcode, payload }) => {
        stub.received.push({ opcode, payload: payload.toString("utf8") });
        if (opcode === OPCODE.close && sockets.delete(socket)) socket.end(closeFrame);
      });
    });
    socket.on("close", () => sockets.delete(socket));
    socket.on("error", () => sockets.delete(socket));
  });

  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve(undefined));
  });
  const address = server.address();
  if (!address || typeof address === "string") throw new Error("server has no port");
  stub.pageUrl = `http://127.0.0.1:${address.port}${prefix}`;
  return stub;
}
