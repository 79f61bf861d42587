/*
 * Serves the page's files from a ZIP held in memory. entryNameFor turns a request path into an
 * entry name, serve finds that entry by a linear scan and inflates it whole, and mimeTypeFor
 * labels it by extension. archive() creates the stream and ZipFile reader on first use and keeps
 * them for the object's lifetime; the bytes themselves are only borrowed.
 */
#include "show/SiteArchive.h"

#include <map>

SiteArchive::SiteArchive (const void* zipData, size_t zipSize) : data (zipData), size (zipSize) {}

juce::String SiteArchive::entryNameFor (const juce::String& path)
{
    if (path == "/")
        return "index.html";

    // Everything up to and including the first slash is dropped: "/assets/app.js" becomes
    // "assets/app.js". A path without a slash gives an empty name, which serve refuses.
    auto slash = path.indexOfChar ('/');
    return slash >= 0 ? path.substring (slash + 1) : juce::String();
}

juce::String SiteArchive::mimeTypeFor (const juce::String& entryName)
{
    static const std::map<juce::String, juce::String> types {
        { "htm", "text/html" },
        { "html", "text/html" },
        { "txt", "text/plain" },
        { "jpg", "image/jpeg" },
        { "jpeg", "image/jpeg" },
        { "svg", "image/svg+xml" },
        { "ico", "image/vnd.microsoft.icon" },
        { "json", "application/json" },
        { "png", "image/png" },
        { "css", "text/css" },
        { "map", "application/json" },
        { "js", "text/javascript" },
        { "mjs", "text/javascript" },
        { "woff2", "font/woff2" },
        { "ttf", "font/ttf" },
    };

    auto dot = entryName.lastIndexOfChar ('.');
    // Only the text after the last dot counts, lower-cased: "Logo.PNG" looks up "png". A name
    // without a dot is looked up whole, and an unknown extension falls back to
    // application/octet-stream.
    auto extension = (dot >= 0 ? entryName.substring (dot + 1) : entryName).toLowerCase();
    auto found = types.find (extension);
    return found != types.end() ? found->second : juce::String ("application/octet-stream");
}

juce::ZipFile& SiteArchive::archive()
{
    if (zip == nullptr)
    {
        // false: the stream reads the caller's bytes in place instead of copying them.
        stream = std::make_unique<juce::MemoryInputStream> (data, size, false);
        // false: the reader does not own the stream; zip is declared after stream, so it is
        // destroyed first, while the stream it reads still exists.
        zip = std::make_unique<juce::ZipFile> (stream.get(), false);
    }

    return *zip;
}

juce::StringArray SiteArchive::entryNames()
{
    juce::StringArray names;

    // archive() opens the reader on the first pass if it is not open yet.
    for (int i = 0; i < archive().getNumEntries(); ++i)
        if (auto* entry = archive().getEntry (i))
            names.add (entry->filename);

    return names;
}

std::optional<juce::WebBrowserComponent::Resource> SiteArchive::serve (const juce::String& path)
{
    const auto name = entryNameFor (path);

    if (name.isEmpty())
        return std::nullopt;

    // Called for its side effect: it guarantees zip is not null in the loop below.
    archive();

    for (int i = 0; i < zip->getNumEntries(); ++i)
    {
        auto* entry = zip->getEntry (i);

        // The comparison is exact and case-sensitive; the first matching entry wins.
        if (entry == nullptr || entry->filename != name)
            continue;

        // A negative recorded size is clamped to zero, which gives an empty body without opening a
        // stream.
        std::vector<std::byte> bytes ((size_t) juce::jmax ((juce::int64) 0, entry->uncompressedSize));

        if (! bytes.empty())
        {
            std::unique_ptr<juce::InputStream> in (zip->createStreamForEntry (i));

            if (in == nullptr)
                return std::nullopt;

            auto read = in->read (bytes.data(), (int) bytes.size());
            // The buffer shrinks to what was actually read; a negative read result leaves it
            // empty.
            bytes.resize ((size_t) juce::jmax (0, read));
        }

        return juce::WebBrowserComponent::Resource { std::move (bytes), mimeTypeFor (name) };
    }

    return std::nullopt;
}
