// The show player: the cue table with its marker panels, the page's state, its pointer and key
// handling, and the 100 ms refresh that keeps tempos and passed markers in step with the
// transport. All of it runs on the page's one script thread.
//
// A full render walks every row; the refresh and the transport updates (ten a second while
// playing) only redraw what the transport moves, and nothing at all when nothing changed, so an
// idle or playing page costs the web view next to nothing even with a thousand songs. The
// refresh itself runs only while something moves: it stops after a second in which it found
// nothing to draw, and while the page is hidden; any update or action of the operator starts it
// again. An idle page then wakes the web engine not at all.

import {
  callNative,
  getBridgeCurrentCue,
  getBridgeNextCue,
  getTransportPosition,
  initJuceNative,
  isLoopActive,
  keyboardGrab,
  registerShowPlayerBridge,
  unregisterShowPlayerBridge,
} from "../bridge";
import type { LoopMarker, Marker, ShowPlayerBridgeHandlers, Song } from "../bridge/types";
import { closeContextMenu, openContextMenu } from "./contextMenu";
import {
  SONG_HEADERS,
  createDetail,
  createHeaderRow,
  createSongRow,
  updateDetail,
  updateSongRow,
  type ButtonAction,
  type MarkerRowView,
  type RenderContext,
  type SongRowView,
} from "./rows";
import { createScrollArea, type ScrollArea } from "./scrollArea";
import { keepCuesVisible } from "./scrolling";

const REFRESH_INTERVAL_MS = 100;
// Refresh ticks in a row that found nothing to draw before the refresh stops (one second).
const IDLE_TICKS_BEFORE_STOP = 10;

function isSong(value: unknown): value is Song {
  return typeof value === "object" && value !== null;
}

// Inputs that take no typed text: a key reaching one is the native side's like any other.
const KEYLESS_INPUT_TYPES = new Set([
  "button",
  "checkbox",
  "color",
  "file",
  "hidden",
  "image",
  "radio",
  "range",
  "reset",
  "submit",
]);
// Held alone these choose no show command, so they only hand the focus back.
const MODIFIER_KEYS = new Set(["Shift", "Control", "Alt", "AltGraph", "Meta"]);

/** Whether keys typed at `target` are its own: a text field, a list box or editable content. */
function isTextField(target: EventTarget | null): boolean {
  if (target instanceof HTMLInputElement) return !KEYLESS_INPUT_TYPES.has(target.type);
  if (target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return true;
  return target instanceof HTMLElement && target.isContentEditable;
}

function markersOf(song: Song): Marker[] {
  return Array.isArray(song.markers) ? song.markers.filter((m) => typeof m === "object" && m !== null) : [];
}

/** A song row, with its marker panel's markers when open, as the last full render drew it. */
interface DrawnSong {
  view: SongRowView;
  song: Song;
  expanded: boolean;
  markers: Marker[];
}

/** A press that hands the keyboard back when it ends, and the table row it began on, if any. */
interface Press {
  pointerId: number;
  view: SongRowView | MarkerRowView | undefined;
}

/** Everything but the position that a full render draws from. */
interface DrawnState {
  table: Song[];
  expandedChanges: number;
  currentCue: number;
  nextCue: number;
  loopActive: number;
  loopSongCue: number;
  loopMarkerNum: number;
  selectedCue: number | null;
}

function sameState(a: DrawnState, b: DrawnState): boolean {
  return (
    a.table === b.table &&
    a.expandedChanges === b.expandedChanges &&
    a.currentCue === b.currentCue &&
    a.nextCue === b.nextCue &&
    a.loopActive === b.loopActive &&
    a.loopSongCue === b.loopSongCue &&
    a.loopMarkerNum === b.loopMarkerNum &&
    a.selectedCue === b.selectedCue
  );
}

/**
 * Whether a row shows something the transport position decides: the playing song's tempo
 * (getTempoForSong) or a marker of the playing song, passed or not (isMarkerPassed, which goes by
 * the marker's own songCue, wherever its panel is).
 */
function followsPosition(song: Song, markers: readonly Marker[], currentCue: number): boolean {
  return song.cue === currentCue || markers.some((marker) => marker.songCue === currentCue);
}

export class ShowPlayer {
  // Page state.
  private table: Song[] = [];
  // The playing cue as the handlers last heard it, used while the bridge knows none. The next
  // cue is always the bridge's: its handlers only trigger a render and a scroll.
  private currentCue = -1;
  private loopActive = 0;
  private loopMarker: LoopMarker = { songCue: -1, markerNum: -1 };
  private readonly expanded = new Map<number, boolean>();
  // Counts the changes of `expanded`, so that a refresh can tell one happened.
  private expandedChanges = 0;
  private selectedCue: number | null = null;
  private rowElements = new Map<number, HTMLTableRowElement>();

  // Rendering.
  private readonly shell: HTMLElement;
  private readonly scrollArea: ScrollArea;
  private readonly body: HTMLTableSectionElement;
  private views = new Map<string, SongRowView>();
  private readonly viewOfRow = new WeakMap<Element, SongRowView | MarkerRowView>();
  // What the last full render drew from, and the rows of it that follow the position; null
  // until the first render.
  private drawn: DrawnState | null = null;
  private drawnPosition = 0;
  private positionRows: DrawnSong[] = [];

  private refreshTimer: number | undefined;
  private idleTicks = 0;
  private started = false;
  private press: Press | null = null;

  private readonly handlers: ShowPlayerBridgeHandlers = {
    onSetTableData: (table, current, next) => {
      this.table = Array.isArray(table) ? table.filter(isSong) : [];
      this.currentCue = current;
      this.render();
      this.scrollOnNextFrame([next]);
    },
    onSetCurrentCue: (current) => {
      this.currentCue = current;
      this.render();
      this.scrollOnNextFrame([current, current + 1]);
    },
    onSetNextCue: (next) => {
      this.render();
      this.scrollOnNextFrame([next]);
    },
    onScrollToCue: (cue) => {
      this.scrollOnNextFrame([cue]);
    },
    onSetCurrentMarkerLoop: (songCue, markerNum, active) => {
      this.loopMarker = { songCue, markerNum };
      this.loopActive = active;
      this.render();
    },
    onSetTransportPosition: () => {
      // A host that stands repeats its position: only a move wakes the timed refresh.
      if (this.refresh()) this.keepRefreshing();
    },
  };

  constructor(host: HTMLElement) {
    this.shell = document.createElement("div");
    this.shell.className = "show-player-shell";

    const table = document.createElement("table");
    table.className = "show-player-table";
    const head = document.createElement("thead");
    head.appendChild(createHeaderRow(SONG_HEADERS));
    this.body = document.createElement("tbody");
    table.append(head, this.body);

    this.scrollArea = createScrollArea(table);
    this.shell.appendChild(this.scrollArea.root);
    host.appendChild(this.shell);

    this.body.addEventListener("click", this.onClick);
    this.body.addEventListener("dblclick", this.onDoubleClick);
    this.body.addEventListener("contextmenu", this.onContextMenu);
    this.body.addEventListener("focusin", this.onFocusIn);
  }

  start(): void {
    if (this.started) return;
    this.started = true;

    this.render();
    document.addEventListener("keydown", this.onKeyDown, true);
    document.addEventListener("pointerdown", this.onPointerDown, true);
    document.addEventListener("pointerup", this.onPointerEnd, true);
    document.addEventListener("pointercancel", this.onPointerEnd, true);
    document.addEventListener("visibilitychange", this.onVisibilityChange);

    const connect = () => {
      if (!this.started) return;
      registerShowPlayerBridge(this.handlers);
      window.window_onload?.();
    };
    initJuceNative().then(connect, connect);
  }

  stop(): void {
    if (!this.started) return;
    this.started = false;
    unregisterShowPlayerBridge();
    this.stopRefreshing();
    document.removeEventListener("keydown", this.onKeyDown, true);
    document.removeEventListener("pointerdown", this.onPointerDown, true);
    document.removeEventListener("pointerup", this.onPointerEnd, true);
    document.removeEventListener("pointercancel", this.onPointerEnd, true);
    document.removeEventListener("visibilitychange", this.onVisibilityChange);
    this.press = null;
    closeContextMenu();
  }

  /** Draws every row from the current state; called on each update but the transport's. */
  render(): void {
    const started = performance.now();
    this.draw(this.context());
    this.probe(started);
    this.keepRefreshing();
  }

  /**
   * The timed refresh and the transport's updates: a full render when anything but the position
   * changed since the last one, only the rows that follow the position when just it moved, and
   * nothing when nothing did. Returns whether it drew anything.
   */
  refresh(): boolean {
    const started = performance.now();
    const ctx = this.context();
    let drew = true;
    if (!this.drawn || !sameState(this.drawn, this.stateOf(ctx))) {
      this.draw(ctx);
    } else if (ctx.position !== this.drawnPosition) {
      this.drawnPosition = ctx.position;
      for (const { view, song, expanded, markers } of this.positionRows) {
        updateSongRow(view, song, expanded, ctx);
        if (view.detail) updateDetail(view.detail, markers, ctx, (marker) => this.viewOfRow.set(marker.row, marker));
      }
    } else {
      drew = false;
    }
    this.probe(started);
    return drew;
  }

  /** Whether the timed refresh runs now (it sleeps while nothing moves or the page is hidden). */
  isRefreshing(): boolean {
    return this.refreshTimer !== undefined;
  }

  /** Something changed: the timed refresh runs (again) for at least another idle second. */
  private keepRefreshing(): void {
    this.idleTicks = 0;
    if (this.refreshTimer !== undefined || !this.started || document.visibilityState === "hidden") return;
    this.refreshTimer = window.setInterval(this.onRefreshTick, REFRESH_INTERVAL_MS);
  }

  private stopRefreshing(): void {
    window.clearInterval(this.refreshTimer);
    this.refreshTimer = undefined;
  }

  private readonly onRefreshTick = () => {
    if (this.refresh()) this.idleTicks = 0;
    else if (++this.idleTicks >= IDLE_TICKS_BEFORE_STOP) this.stopRefreshing();
  };

  private readonly onVisibilityChange = () => {
    if (document.visibilityState === "hidden") {
      this.stopRefreshing();
    } else {
      this.refresh();
      this.keepRefreshing();
    }
  };

  private context(): RenderContext {
    const bridgeCurrent = getBridgeCurrentCue();
    return {
      currentCue: bridgeCurrent >= 0 ? bridgeCurrent : this.currentCue,
      nextCue: getBridgeNextCue(),
      position: getTransportPosition(),
      loopActive: this.loopActive,
      loopMarker: this.loopMarker,
      selectedCue: this.selectedCue,
    };
  }

  private stateOf(ctx: RenderContext): DrawnState {
    return {
      table: this.table,
      expandedChanges: this.expandedChanges,
      currentCue: ctx.currentCue,
      nextCue: ctx.nextCue,
      loopActive: ctx.loopActive,
      loopSongCue: ctx.loopMarker.songCue,
      loopMarkerNum: ctx.loopMarker.markerNum,
      selectedCue: ctx.selectedCue,
    };
  }

  private probe(started: number): void {
    const probe = window.__quentaroRenderProbe;
    if (probe) probe.push(performance.now() - started);
  }

  private draw(ctx: RenderContext): void {
    const body = this.body;
    const positionRows: DrawnSong[] = [];
    const views = new Map<string, SongRowView>();
    const rows = new Map<number, HTMLTableRowElement>();
    let cursor: ChildNode | null = body.firstChild;
    const place = (node: HTMLTableRowElement) => {
      if (node === cursor) cursor = node.nextSibling;
      else body.insertBefore(node, cursor);
    };

    for (const song of this.table) {
      let key = String(song.cue);
      for (let n = 1; views.has(key); n++) key = `${song.cue}#${n}`;

      let view = this.views.get(key);
      if (!view) {
        view = createSongRow(song);
        this.viewOfRow.set(view.row, view);
      }
      views.set(key, view);
      if (!rows.has(song.cue)) rows.set(song.cue, view.row);

      const expanded = this.expanded.get(song.cue) === true;
      updateSongRow(view, song, expanded, ctx);
      place(view.row);

      const markers = expanded ? markersOf(song) : [];
      if (expanded) {
        view.detail ??= createDetail();
        updateDetail(view.detail, markers, ctx, (marker) => this.viewOfRow.set(marker.row, marker));
        place(view.detail.row);
      } else {
        view.detail = null;
      }
      if (followsPosition(song, markers, ctx.currentCue)) positionRows.push({ view, song, expanded, markers });
    }

    while (cursor) {
      const stale: ChildNode = cursor;
      cursor = stale.nextSibling;
      stale.remove();
    }

    this.views = views;
    this.rowElements = rows;
    this.positionRows = positionRows;
    this.drawn = this.stateOf(ctx);
    this.drawnPosition = ctx.position;
  }

  private scrollOnNextFrame(cues: number[]): void {
    requestAnimationFrame(() =>
      keepCuesVisible(cues, this.viewport(), (cue) => this.rowElements.get(cue)),
    );
  }

  private viewport(): HTMLElement | null {
    if (this.scrollArea.viewport.isConnected) return this.scrollArea.viewport;
    return document.querySelector<HTMLElement>('[data-slot="scroll-area-viewport"]');
  }

  private viewFor(target: EventTarget | null): SongRowView | MarkerRowView | undefined {
    const row = target instanceof Element ? target.closest("tr") : null;
    return row ? this.viewOfRow.get(row) : undefined;
  }

  // Every key is the native side's: take the focus back, hand over the key that came here while
  // the page still had it, and keep the key from the page. Keys typed into a text field of the
  // page are the field's.
  private readonly onKeyDown = (event: KeyboardEvent) => {
    if (isTextField(event.target)) return;
    if (MODIFIER_KEYS.has(event.key)) keyboardGrab();
    else keyboardGrab(event.code, event.repeat);
    event.preventDefault();
    event.stopPropagation();
  };

  // A primary press anywhere but in a text field gives the keyboard back once it ends, so that
  // the next show key goes straight to the native side. The release, not the press, hands it
  // back: the web engine moves its own focus after the press's listeners have run, and the grab
  // comes after that, as a row's click does. The context menu's presses are the menu's: its
  // items may open a native window that must keep the focus.
  private readonly onPointerDown = (event: PointerEvent) => {
    const target = event.target instanceof Element ? event.target : null;
    const handsBack =
      event.button === 0 && !isTextField(target) && !target?.closest(".show-table-context-layer");
    this.press = handsBack ? { pointerId: event.pointerId, view: this.viewFor(target) } : null;
  };

  private readonly onPointerEnd = (event: PointerEvent) => {
    const press = this.press;
    if (!press || press.pointerId !== event.pointerId) return;
    this.press = null;
    // Pressed and released on one row, it is a click on that row, whose handlers give the
    // keyboard back themselves, after their own native calls.
    if (event.type === "pointerup" && press.view && press.view === this.viewFor(event.target)) return;
    keyboardGrab();
  };

  private readonly onClick = (event: MouseEvent) => {
    const target = event.target instanceof Element ? event.target : null;
    const button = target?.closest<HTMLButtonElement>("button[data-action]");
    const view = this.viewFor(target);
    if (!view) return;

    if (button) {
      this.runButton(button.dataset.action as ButtonAction, view);
      keyboardGrab();
      return;
    }

    if (view.kind === "song") {
      this.selectedCue = view.song.cue;
      this.render();
    }
    keyboardGrab();
  };

  private runButton(action: ButtonAction, view: SongRowView | MarkerRowView): void {
    if (view.kind === "song") {
      const cue = view.song.cue;
      if (action === "expand") {
        this.expanded.set(cue, this.expanded.get(cue) !== true);
        this.expandedChanges++;
        this.render();
      } else if (action === "fire-cue") {
        callNative("fireCue", cue);
      }
      return;
    }

    const { songCue, index } = view.marker;
    if (action === "loop") {
      const active = isLoopActive(songCue, index, this.loopActive, this.loopMarker);
      callNative("setMarkerLoop", songCue, index, active ? 0 : 1);
    } else if (action === "fire-marker") {
      callNative("fireMarker", songCue, index);
    }
  }

  private readonly onDoubleClick = (event: MouseEvent) => {
    const target = event.target instanceof Element ? event.target : null;
    const view = this.viewFor(target);
    if (view?.kind !== "song" || target?.closest("[data-expand-toggle]")) return;

    callNative("setNextCue", view.song.cue);
    this.selectedCue = null;
    this.render();
    keyboardGrab();
  };

  private readonly onContextMenu = (event: MouseEvent) => {
    const view = this.viewFor(event.target);
    if (!view) return;
    event.preventDefault();

    if (view.kind === "song") {
      const cue = view.song.cue;
      openContextMenu(event.clientX, event.clientY, [
        { label: "Edit Song Info", action: () => callNative("editSongInfo", cue) },
        "separator",
        { label: "Cancel", action: () => undefined },
      ]);
    } else {
      const { index, songCue } = view.marker;
      openContextMenu(event.clientX, event.clientY, [
        { label: "Delete Marker", action: () => callNative("deleteMarker", index, songCue) },
        "separator",
        { label: "Cancel", action: () => undefined },
      ]);
    }
  };

  // Buttons never keep the focus; the loop button also hands the keyboard back.
  private readonly onFocusIn = (event: FocusEvent) => {
    const button = event.target instanceof HTMLButtonElement ? event.target : null;
    if (!button) return;
    button.blur();
    if (button.dataset.action === "loop") keyboardGrab();
  };
}
