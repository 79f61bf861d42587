#include "share/StageShareRules.h"

#include "share/StageViewLink.h"

StageShareRules::Answer StageShareRules::judge (const Request& request, const juce::String& code,
    const juce::StringArray& ownHosts, int port, const juce::StringArray& siteFiles)
{
    const auto answer = [] (int status) { return Answer { status, {}, false }; };

    if (request.headerBytes > maxHeaderBytes)
        return answer (431);

    // "/s/CODE/REST": nothing else exists, whatever the method.
    if (! request.path.startsWith ("/s/"))
        return answer (404);

    const auto afterPrefix = request.path.substring (3);
    const auto slash = afterPrefix.indexOfChar ('/');

    if (slash < 0 || ! StageViewLink::matches (code, afterPrefix.substring (0, slash)))
        return answer (404);

    if (request.method != "GET" && request.method != "HEAD")
        return answer (405);

    if (request.hasBody)
        return answer (413);

    if (! isOwnHost (request.host, ownHosts, port))
        return answer (403);

    const auto rest = afterPrefix.substring (slash + 1);

    if (rest == webSocketPath)
        return request.asksWebSocket && request.method == "GET" ? Answer { 101, {}, true } : answer (400);

    // Only the site's own files, by their exact names: no decoding, no folders walked, so no
    // path leads out of the site.
    const auto file = rest.isEmpty() ? juce::String ("stage.html") : rest;

    if (! siteFiles.contains (file))
        return answer (404);

    return { 200, file, false };
}

std::optional<juce::String> StageShareRules::asciiText (const char* bytes)
{
    if (bytes == nullptr)
        return std::nullopt;

    for (size_t i = 0; bytes[i] != 0; ++i)
        if (i >= (size_t) maxHeaderBytes || bytes[i] < 0x20 || bytes[i] > 0x7e)
            return std::nullopt;

    return juce::String (bytes);
}

bool StageShareRules::isOwnHost (const juce::String& hostHeader, const juce::StringArray& ownHosts, int port)
{
    // Printable ASCII only: trimming and lower-casing then touch nothing but spaces and letters
    // (no Unicode space or sign that lower-cases to a letter of a name).
    for (auto c : hostHeader)
        if (c < 0x20 || c > 0x7e)
            return false;

    auto name = hostHeader.trim().toLowerCase();
    juce::String portText;

    if (name.startsWithChar ('['))
    {
        // "[fe80::1]:9280"
        const auto close = name.indexOfChar (']');

        if (close < 0)
            return false;

        portText = name.substring (close + 1);
        name = name.substring (1, close);
    }
    else if (name.containsChar (':'))
    {
        portText = name.fromLastOccurrenceOf (":", true, false);
        name = name.upToLastOccurrenceOf (":", false, false);
    }

    if (portText.isNotEmpty()
        && (portText.length() > 6 || ! portText.substring (1).containsOnly ("0123456789")
            || ! portText.startsWithChar (':') || portText.substring (1).getIntValue() != port))
        return false;

    // A fully qualified name may end with a dot.
    if (name.endsWithChar ('.'))
        name = name.dropLastCharacters (1);

    if (name.isEmpty())
        return false;

    for (auto own : ownHosts)
        if (own.isNotEmpty() && own.toLowerCase() == name)
            return true;

    return false;
}
