// The stage page: what performers read from metres away, drawn from the state the bridge keeps
// (the show table's songs, the current and next cue, the transport, the host's silence, the
// amber and red marks), or on a phone of the stage from the texts the program pushes
// (./network.ts). Every text is set as text: names come from the network.
import { getBridgeState, registerShowPlayerBridge } from "../bridge";
import type { Song } from "../bridge/types";
import { bannerText, isDimmed, placeText, sane, timeLeftText, urgencyOf } from "./facts";
import type { StageMessage } from "./network";

/** How long a position that advanced counts as playing (a host sends its transport once a second). */
export const movingForMs = 1600;
/** The most a playing position advances from one record to the next, in seconds. */
export const maxStepSeconds = 3;

function songsOf(table: unknown): Song[] {
  return Array.isArray(table) ? (table.filter((s) => s && typeof s === "object") as Song[]) : [];
}

/** "cue - name" for a cue of the song list, "-" otherwise (as the program's cards say it). */
export function cueText(songs: Song[], cue: number): string {
  if (!Number.isInteger(cue) || cue < 0 || cue >= songs.length) return "-";
  const name = songs[cue]?.songname;
  return `${cue} - ${typeof name === "string" ? name : ""}`;
}

export class StagePage {
  private readonly place = document.createElement("div");
  private readonly motion = document.createElement("div");
  private readonly song = document.createElement("div");
  private readonly time = document.createElement("div");
  private readonly next = document.createElement("div");
  private readonly banner = document.createElement("div");
  private lastPosition: number | null = null;
  private movedAt = -Infinity;
  private stillTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly root: HTMLElement) {
    const top = document.createElement("div");
    top.className = "stage-top";
    this.place.className = "stage-place";
    this.motion.className = "stage-motion";
    top.append(this.place, this.motion);
    this.song.className = "stage-song";
    this.time.className = "stage-time";
    this.next.className = "stage-next";
    this.banner.className = "stage-banner";
    const view = document.createElement("div");
    view.className = "stage";
    view.append(top, this.song, this.time, this.next);
    root.append(view, this.banner);
  }

  start(): void {
    const render = () => this.render();
    registerShowPlayerBridge({
      onSetTableData: render,
      onSetCurrentCue: render,
      onSetNextCue: render,
      onSetTransportPosition: (position) => this.positionArrived(position),
      onSetTransportLength: render,
      onSetHostSilentSeconds: render,
      onSetStageMarks: render,
    });
    this.render();
  }

  private positionArrived(position: number): void {
    const last = this.lastPosition;
    if (last !== null && position > last && position - last <= maxStepSeconds) this.movedAt = performance.now();
    else if (last !== null && position !== last) this.movedAt = -Infinity;
    this.lastPosition = position;
    this.render();
  }

  private motionText(position: number): string {
    if (this.lastPosition === null) return "";
    const since = performance.now() - this.movedAt;
    clearTimeout(this.stillTimer);
    if (since < movingForMs) {
      // The one change no statement brings: a position that stops advancing.
      this.stillTimer = setTimeout(() => this.render(), movingForMs - since);
      return "Playing";
    }
    return position <= 0 ? "Stopped" : "Paused";
  }

  render(): void {
    const state = getBridgeState();
    const songs = songsOf(state.tableData);
    const transport =
      this.lastPosition === null && state.transportLength <= 0
        ? null
        : { maxPosition: state.transportLength, position: state.transportPosition };
    const marks = sane(state.stageMarks);

    this.show({
      place: placeText(state.currentCue, songs.length),
      motion: this.motionText(state.transportPosition),
      song: cueText(songs, state.currentCue),
      timeLeft: timeLeftText(transport),
      urgency: urgencyOf(transport, marks),
      next: `Next: ${cueText(songs, state.nextCue)}`,
      banner: bannerText(state.silentSeconds),
      dimmed: isDimmed(state.silentSeconds),
    });
  }

  /** Shows texts already worked out: the bridge's, or the program's as a phone receives them. */
  show(view: StageMessage): void {
    this.place.textContent = view.place;
    this.motion.textContent = view.motion;
    this.motion.dataset.motion = view.motion.toLowerCase();
    this.song.textContent = view.song;
    this.time.textContent = view.timeLeft;
    this.time.dataset.urgency = view.urgency;
    this.next.textContent = view.next;
    this.banner.textContent = view.banner;
    this.root.classList.toggle("stage-dimmed", view.dimmed);
  }
}
