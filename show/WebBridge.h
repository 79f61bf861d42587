#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

/**
    The native side's half of the page bridge: builds every script statement the page is
    given and hands it to the web view. All statement texts live here, so that a test can
    read each statement the program makes by installing its own evaluator.

    Values that come from the host are inserted unquoted, so each statement that carries one
    checks it first: a value that is not a literal of its expected form (a JSON object or
    array for the show document, a number, or a number or boolean for the loop flag) never
    reaches the page, which keeps anything a stranger sends from running as script.

    Message thread only.
*/
class WebBridge
{
public:
    using Evaluator = std::function<void (const juce::String& statement)>;

    /** Milliseconds of a steady clock. */
    using Clock = std::function<double()>;

    /** Runs a call once after a delay in milliseconds, on the message thread. */
    using Scheduler = std::function<void (int delayMs, std::function<void()> call)>;

    /** By default the real clock and the framework's timers; a test gives its own. */
    WebBridge();
    ~WebBridge();

    void setClock (Clock newClock, Scheduler newScheduler);

    /** Where statements go; an empty evaluator means there is no page to talk to. */
    void setEvaluator (Evaluator newEvaluator);
    bool isAttached() const noexcept { return evaluator != nullptr; }

    /** Hands one statement to the page (nothing when not attached). A transport position
        still waiting for its frame goes first, so the page hears everything in the order it
        was said. */
    void evaluate (const juce::String& statement);

    //==============================================================================
    // The calls, each made only when its values are of their expected forms.
    void windowOnload();
    bool setTableData (const juce::String& json, const juce::String& currentCue, const juce::String& nextCue);
    void setCurrentCue (int current, int previous);
    void setNextCue (int cue);
    bool setCurrentMarkerLoop (const juce::String& songCue, const juce::String& markerNum, const juce::String& enabled);
    /** At most one position statement goes to the page per frame (frameMs): the first of a
        frame goes at once; later ones within it replace each other, and the last goes when
        the frame ends (or before any other statement). A burst of transport records after a
        stall of the network thus costs the page one statement. The position the page was
        last given is not given again: a host sends whole seconds ten times a second, and a
        standing host repeats its position every second. */
    void setTransportPosition (int position);
    void scrollToCueRow (int cue);

    /** The page as it starts: no rows, no current cue, the first row next, the position at 0.
        Said when a session ends, so that the next one never shows another host's rows (or the
        demo's) before its own table comes, or when that table is lost on the way. */
    void clearShow();

    /** Dims the page while the host is silent (the state it shows may be stale). */
    void setHostSilent (bool silent);

    /** The program's window is drawn at a scale of its own: the page zooms itself so that its
        width in CSS pixels is the page component's logical width, whatever scale the web engine
        draws at (its device pixel ratio, or the zoom it takes from the screen's resolution), and
        again whenever its window's size changes. Kept for reloads. */
    void fitToLogicalWidth (int logicalWidth);

    static constexpr int frameMs = 16;

    /** The latest of the calls above that make the page's state: table data, current
        cue, next cue, each marker's loop, the position and the host's silence, in the order a
        fresh page needs them. Kept whether or not a page is attached. */
    juce::StringArray pageStateStatements() const;

    /** Gives a page that has just loaded the state the calls so far made. */
    void replayPageState();

    //==============================================================================
    // Statement texts (plain functions).
    static juce::String windowOnloadStatement();
    static juce::String setTableDataStatement (const juce::String& json, const juce::String& currentCue,
        const juce::String& nextCue);
    static juce::String setCurrentCueStatement (int current, int previous);
    static juce::String setNextCueStatement (int cue);
    static juce::String setCurrentMarkerLoopStatement (const juce::String& songCue, const juce::String& markerNum,
        const juce::String& enabled);
    static juce::String setTransportPositionStatement (int position);
    static juce::String scrollToCueRowStatement (int cue);
    static juce::String setHostSilentStatement (bool silent);
    static juce::String fitToLogicalWidthStatement (int logicalWidth);

    //==============================================================================
    // Checks of host values before they become part of a statement.
    /** A complete JSON text (RFC 8259) whose top level is an object or an array, as
        nlohmann's strict parser reads it (so also well-formed UTF-8 and paired surrogate
        escapes), nested no deeper than maxDocumentDepth. */
    static bool isDocumentLiteral (const juce::String& text);

    /** A JSON number: optional minus, digits, optional fraction and exponent. */
    static bool isNumberLiteral (const juce::String& text);

    /** A number literal, or true or false. */
    static bool isNumberOrBooleanLiteral (const juce::String& text);

    /** The JSON text with every character beyond ASCII written as its \uXXXX escape (UTF-16
        pairs above U+FFFF): the same value, in bytes the web view's engine link carries intact. */
    static juce::String asciiOnly (const juce::String& json);

    /** Deeper nesting than any show document has is refused. */
    static constexpr int maxDocumentDepth = 64;

private:
    class JsonCheck;

    void evaluateNow (const juce::String& statement);
    void sendWaitingPosition();
    void sendPosition();

    Evaluator evaluator;
    Clock clock;
    Scheduler scheduler;

    // The position statements' frames: when the last one went, and whether one waits.
    double lastPositionSentMs = -1.0e9;
    bool positionWaiting = false;
    juce::String sentPositionStatement; // the position the page was last given
    juce::uint64 positionFrame = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true); // for the scheduled calls

    // The latest statement of each kind that makes the page's state (message thread).
    juce::String tableStatement, currentCueStatement, nextCueStatement, positionStatement, silenceStatement;
    juce::String scaleStatement;
    std::vector<std::pair<juce::String, juce::String>> loopStatements; // "song:marker", statement
};
