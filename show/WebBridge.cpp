#include "show/WebBridge.h"

#include <juce_events/juce_events.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

//==============================================================================
/** Watches nlohmann's strict parser go through a text without keeping anything: it counts the
    nesting, refuses what is deeper than a show document ever is, and notes the kind of the
    top-level value. */
class WebBridge::JsonCheck : public nlohmann::json_sax<nlohmann::json>
{
public:
    enum class Kind
    {
        none,
        container,
        number,
        other
    };

    /** The kind of the one JSON value the whole text holds (surrounding white space allowed),
        or none when the text is not exactly one JSON value. */
    static Kind of (const juce::String& text)
    {
        const auto* begin = text.toRawUTF8();
        JsonCheck check;

        try
        {
            if (! nlohmann::json::sax_parse (begin, begin + text.getNumBytesAsUTF8(), &check))
                return Kind::none;
        }
        catch (...) // the parser reports through parse_error; nothing else may escape a check
        {
            return Kind::none;
        }

        return check.topLevel;
    }

    bool null() override { return value (Kind::other); }
    bool boolean (bool) override { return value (Kind::other); }
    bool number_integer (number_integer_t) override { return value (Kind::number); }
    bool number_unsigned (number_unsigned_t) override { return value (Kind::number); }
    bool number_float (number_float_t, const string_t&) override { return value (Kind::number); }
    bool string (string_t&) override { return value (Kind::other); }
    bool binary (binary_t&) override { return value (Kind::other); }
    bool key (string_t&) override { return true; }
    bool start_object (std::size_t) override { return open(); }
    bool start_array (std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool parse_error (std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool value (Kind kind)
    {
        if (depth == 0)
            topLevel = kind;

        return true;
    }

    bool open()
    {
        value (Kind::container);
        return ++depth <= maxDocumentDepth;
    }

    bool close()
    {
        --depth;
        return true;
    }

    int depth = 0;
    Kind topLevel = Kind::none;
};

//==============================================================================
WebBridge::WebBridge()
{
    setClock ([] { return juce::Time::getMillisecondCounterHiRes(); },
        [] (int delayMs, std::function<void()> call) { juce::Timer::callAfterDelay (delayMs, std::move (call)); });
}

WebBridge::~WebBridge()
{
    *alive = false;
}

void WebBridge::setClock (Clock newClock, Scheduler newScheduler)
{
    clock = std::move (newClock);
    scheduler = std::move (newScheduler);
}

void WebBridge::setEvaluator (Evaluator newEvaluator)
{
    // Another page (or none): it has been given no position yet.
    evaluator = std::move (newEvaluator);
    sentPositionStatement.clear();
}

void WebBridge::evaluate (const juce::String& statement)
{
    sendWaitingPosition();
    evaluateNow (statement);
}

void WebBridge::evaluateNow (const juce::String& statement)
{
    if (evaluator != nullptr)
        evaluator (statement);
}

void WebBridge::windowOnload()
{
    evaluate (windowOnloadStatement());
}

bool WebBridge::setTableData (const juce::String& json, const juce::String& currentCue, const juce::String& nextCue)
{
    if (! isDocumentLiteral (json) || ! isNumberLiteral (currentCue) || ! isNumberLiteral (nextCue))
        return false;

    // The same table said again (a host asked for its state) is on the page already, with any
    // cue or loop the host said since; only a new one is drawn.
    auto statement = setTableDataStatement (json, currentCue, nextCue);

    if (statement == tableStatement)
        return true;

    // A new table carries its own cues and loop states.
    tableStatement = std::move (statement);
    currentCueStatement.clear();
    nextCueStatement.clear();
    loopStatements.clear();
    evaluate (tableStatement);
    return true;
}

void WebBridge::clearShow()
{
    setTableData ("[]", "-1", "0");
    setTransportPosition (0);
}

void WebBridge::setCurrentCue (int current, int previous)
{
    // The page takes the cue after the current one as the next cue.
    currentCueStatement = setCurrentCueStatement (current, previous);
    nextCueStatement.clear();
    evaluate (currentCueStatement);
}

void WebBridge::setNextCue (int cue)
{
    nextCueStatement = setNextCueStatement (cue);
    evaluate (nextCueStatement);
}

bool WebBridge::setCurrentMarkerLoop (const juce::String& songCue, const juce::String& markerNum,
    const juce::String& enabled)
{
    if (! isNumberLiteral (songCue) || ! isNumberLiteral (markerNum) || ! isNumberOrBooleanLiteral (enabled))
        return false;

    auto statement = setCurrentMarkerLoopStatement (songCue, markerNum, enabled);
    const auto key = songCue + ":" + markerNum;
    const auto kept = std::find_if (loopStatements.begin(), loopStatements.end(),
        [&key] (const auto& entry) { return entry.first == key; });

    if (kept != loopStatements.end())
        loopStatements.erase (kept);

    loopStatements.emplace_back (key, statement); // replayed in the order they were last set
    evaluate (statement);
    return true;
}

void WebBridge::setTransportPosition (int position)
{
    positionStatement = setTransportPositionStatement (position);

    if (evaluator == nullptr)
        return; // kept for the next page

    if (positionWaiting)
        return; // the waiting call sends the latest position when its frame ends

    const auto sinceLast = clock() - lastPositionSentMs;

    if (positionStatement == sentPositionStatement)
        return; // a host that stands repeats its position: the page already shows it

    if (sinceLast >= frameMs)
    {
        sendPosition();
        return;
    }

    // Only the latest scheduled call may send: an earlier one, whose position went out with
    // another statement, would otherwise end the new frame early.
    positionWaiting = true;
    scheduler (juce::jmax (1, (int) std::ceil (frameMs - sinceLast)),
        [this, token = std::weak_ptr<bool> (alive), frame = ++positionFrame]
        {
            if (auto live = token.lock(); live != nullptr && *live && frame == positionFrame)
                sendWaitingPosition();
        });
}

void WebBridge::sendWaitingPosition()
{
    if (std::exchange (positionWaiting, false) && positionStatement != sentPositionStatement)
        sendPosition();
}

void WebBridge::sendPosition()
{
    lastPositionSentMs = clock();
    sentPositionStatement = positionStatement;
    evaluateNow (positionStatement);
}

juce::StringArray WebBridge::pageStateStatements() const
{
    juce::StringArray statements;

    // First: the rows are laid out at the page's scale.
    if (scaleStatement.isNotEmpty())
        statements.add (scaleStatement);

    for (auto* statement : { &tableStatement, &currentCueStatement, &nextCueStatement })
        if (statement->isNotEmpty())
            statements.add (*statement);

    for (const auto& entry : loopStatements)
        statements.add (entry.second);

    if (positionStatement.isNotEmpty())
        statements.add (positionStatement);

    if (silenceStatement.isNotEmpty())
        statements.add (silenceStatement);

    return statements;
}

void WebBridge::replayPageState()
{
    // The replay ends with the latest position: nothing is left waiting to follow it.
    positionWaiting = false;
    sentPositionStatement = positionStatement;

    for (const auto& statement : pageStateStatements())
        evaluateNow (statement);
}

void WebBridge::setHostSilent (bool silent)
{
    // The page starts heard: only a silence, and the end of it, are worth keeping.
    silenceStatement = silent ? setHostSilentStatement (true) : juce::String();
    evaluate (setHostSilentStatement (silent));
}

void WebBridge::fitToLogicalWidth (int logicalWidth)
{
    scaleStatement = fitToLogicalWidthStatement (logicalWidth);
    evaluate (scaleStatement);
}

juce::String WebBridge::fitToLogicalWidthStatement (int logicalWidth)
{
    // A number of ours only. The zoom follows the window's size (the window may be resized
    // after this runs); a window too small to read, while it is being placed, is left alone.
    const auto width = juce::String (juce::jlimit (100, 100000, logicalWidth));
    return "(function(){var r=document.documentElement;var f=function(){var w=window.innerWidth;"
           "if(w<50)return;var z=String(w/"
        + width
        + ");r.style.zoom=z;};"
          "if(window.__fitToWidth)window.removeEventListener('resize',window.__fitToWidth);"
          "window.__fitToWidth=f;window.addEventListener('resize',f);f();})();";
}

void WebBridge::scrollToCueRow (int cue)
{
    if (cue >= 0)
        evaluate (scrollToCueRowStatement (cue));
}

//==============================================================================
juce::String WebBridge::setHostSilentStatement (bool silent)
{
    return juce::String ("setHostSilent(") + (silent ? "true" : "false") + ");";
}

juce::String WebBridge::windowOnloadStatement()
{
    return "window_onload();";
}

juce::String WebBridge::setTableDataStatement (const juce::String& json, const juce::String& currentCue,
    const juce::String& nextCue)
{
    return "native_setTableData(" + asciiOnly (json) + ", " + currentCue + ", " + nextCue + ");";
}

juce::String WebBridge::asciiOnly (const juce::String& json)
{
    // The web view's link to its engine process on Linux measures each message in characters
    // but sends that many bytes of UTF-8, so a statement with any character beyond ASCII is cut
    // short and, with it, the link breaks for good. In a JSON text such characters occur only
    // inside strings, where the escape means the same character.
    juce::String result;
    result.preallocateBytes (json.getNumBytesAsUTF8());

    for (auto p = json.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (juce::uint32) p.getAndAdvance();

        if (c < 0x80)
        {
            result << (char) c;
            continue;
        }

        auto escape = [&result] (juce::uint32 unit)
        { result << "\\u" << juce::String::toHexString ((int) unit).paddedLeft ('0', 4); };

        if (c >= 0x10000)
        {
            escape (0xd800 + ((c - 0x10000) >> 10));
            escape (0xdc00 + ((c - 0x10000) & 0x3ff));
        }
        else
        {
            escape (c);
        }
    }

    return result;
}

juce::String WebBridge::setCurrentCueStatement (int current, int previous)
{
    return "setCurrentCue(" + juce::String (current) + ", " + juce::String (previous) + ");";
}

juce::String WebBridge::setNextCueStatement (int cue)
{
    return "setNextCue(" + juce::String (cue) + ");";
}

juce::String WebBridge::setCurrentMarkerLoopStatement (const juce::String& songCue, const juce::String& markerNum,
    const juce::String& enabled)
{
    return "setCurrentMarkerLoop(" + songCue + ", " + markerNum + ", " + enabled + ");";
}

juce::String WebBridge::setTransportPositionStatement (int position)
{
    return "setTransportPosition(" + juce::String (position) + ");";
}

juce::String WebBridge::scrollToCueRowStatement (int cue)
{
    return juce::String::formatted ("var _qnRow=document.querySelector('[data-cue-row=\"%d\"]');"
                                    "if(_qnRow)_qnRow.scrollIntoView({block:'nearest'});",
        cue);
}

//==============================================================================
bool WebBridge::isDocumentLiteral (const juce::String& text)
{
    return JsonCheck::of (text) == JsonCheck::Kind::container;
}

bool WebBridge::isNumberLiteral (const juce::String& text)
{
    // Nothing around the number: it is written into a statement as it stands.
    return text.isNotEmpty() && ! juce::CharacterFunctions::isWhitespace (text[0])
        && ! juce::CharacterFunctions::isWhitespace (text.getLastCharacter())
        && JsonCheck::of (text) == JsonCheck::Kind::number;
}

bool WebBridge::isNumberOrBooleanLiteral (const juce::String& text)
{
    return text == "true" || text == "false" || isNumberLiteral (text);
}
