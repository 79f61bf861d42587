// The connect panel's list of the hosts found on the network: its rows and its header.

#include "discovery/RemoteConnectPanel.h"

#include "lookandfeel/Palette.h"
#include "lookandfeel/Surface.h"

RemoteConnectPanel::HostTableModel::HostTableModel (RemoteConnectPanel& ownerToUse) : owner (ownerToUse) {}

int RemoteConnectPanel::HostTableModel::getNumRows()
{
    return hosts.size();
}

bool RemoteConnectPanel::HostTableModel::isConnectClick (int x, int listWidth, int numberOfClicks)
{
    // A double click connects anywhere on the row. A single click connects only inside the
    // rightmost 112 pixels; in a 500-pixel list that is x from 388.
    return numberOfClicks >= 2 || x >= listWidth - 112;
}

void RemoteConnectPanel::HostTableModel::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    // Clicks outside the current rows, such as one after the list has shrunk, are ignored.
    if (! juce::isPositiveAndBelow (row, hosts.size()))
        return;

    if (isConnectClick (event.x, owner.hostList.getWidth(), event.getNumberOfClicks()))
    {
        auto host = hosts[row];
        owner.connectToHost (host.ipAddress, host.serviceName);
    }
}

void RemoteConnectPanel::HostTableModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height,
    bool selected)
{
    if (! juce::isPositiveAndBelow (row, hosts.size()))
        return;

    const auto& host = hosts.getReference (row);

    // The half-pixel insets put the 1-pixel outline on pixel centres.
    auto card = juce::Rectangle<float> (8.5f, 2.5f, juce::jmax (0.0f, (float) width - 17.0f),
        juce::jmax (0.0f, (float) height - 5.0f));
    g.setColour (selected ? Palette::outline : Palette::surface);
    g.fillRoundedRectangle (card, 8.0f);
    g.setColour (Palette::outline);
    g.drawRoundedRectangle (card, 8.0f, 1.0f);

    // The name, address and port columns take 36, 30 and 12 percent of the inner width s, the same
    // fractions the header uses. Each is clamped to what is left of t, and the pill gets the
    // remainder up to 88. For example, width 500 gives s 484, t 456, name 174, address 145, port
    // 58, a pill of 79, and a drawn pill at x 403 that is 71 wide.
    const auto t = width - 44;
    const auto r = juce::jmax (0, height - 4);
    const auto s = width - 16;

    const auto n = juce::jmin (t, (int) (0.36 * s));
    g.setColour (Palette::primaryText);
    g.setFont (juce::FontOptions (14.0f, juce::Font::bold));
    g.drawText (host.serviceName, 22, 2, n, r, juce::Justification::centredLeft, true);

    const auto i = juce::jmin (t - n, (int) (0.30 * s));
    g.setColour (Palette::accentGreen);
    g.setFont (juce::FontOptions());
    g.drawText (host.ipAddress, 22 + n, 2, i, r, juce::Justification::centredLeft, true);

    const auto p = juce::jmin (t - n - i, (int) (0.12 * s));
    g.setColour (Palette::secondaryText);
    g.setFont (juce::FontOptions (12.0f, juce::Font::plain));
    g.drawText (juce::String ((int) host.port), 22 + n + i, 2, p, r, juce::Justification::centredLeft, true);

    const auto c = juce::jmin (t - n - i - p, 88);
    auto pill = juce::Rectangle<float> ((float) (t - c + 26), 12.0f, (float) juce::jmax (0, c - 8),
        (float) juce::jmax (0, r - 20));
    g.setColour (Palette::accentGreen);
    g.fillRoundedRectangle (pill, pill.getHeight() / 2.0f);
    g.setColour (Palette::onGreenText);
    g.drawText ("Connect", pill.toNearestInt(), juce::Justification::centred, true);

    g.setColour (Palette::brightGreen);
    // A 6-pixel dot left of the name, centred on the row's text height.
    g.fillEllipse (14.0f, (float) (r / 2 + 2 - 3), 6.0f, 6.0f);
}

//==============================================================================
void RemoteConnectPanel::TableHeader::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    Surface::paintCard (g, Surface::cardArea (w, h), 8.0f, Palette::surface, Palette::outline);

    // The fourth, untitled column takes the remaining width, above the rows' pills.
    const int widths[] = { (int) (0.36 * w), (int) (0.30 * w), (int) (0.12 * w) };
    const char* titles[] = { "Host", "IP Address", "Port", "" };

    g.setColour (Palette::mutedText);
    g.setFont (juce::FontOptions (12.0f, juce::Font::plain));

    int x = 16;

    for (int column = 0; column < 4; ++column)
    {
        auto columnWidth = column < 3 ? widths[column] : juce::jmax (0, w - x);
        g.drawText (titles[column], x, 0, columnWidth, h, juce::Justification::centredLeft, true);
        x += columnWidth;
    }

    // The divider is drawn only when the header is wider than 16 pixels, so its width stays
    // positive.
    if (w - 8 > 8)
    {
        g.setColour (Palette::outline);
        g.fillRect (8, h - 1, w - 16, 1);
    }
}
