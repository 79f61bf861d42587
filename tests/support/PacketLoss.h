#pragma once

#include <juce_core/juce_core.h>

/**
    Drops a share of the UDP between the remote and the host, each way: nftables' random numbers
    on the input and output hooks of the host's network namespace (one the test made; see
    scripts/with-avahi.sh), so nothing else on the machine is touched. Records to the host's
    port (9212) are dropped on their way in, records to the remote's (9211) on their way out.
*/
class PacketLoss
{
public:
    explicit PacketLoss (juce::String networkNamespace) : netns (std::move (networkNamespace)) {}
    ~PacketLoss() { set (0); }

    /** From now on, this share in percent (0 lets everything through). Returns whether nft took it. */
    bool set (int percent)
    {
        juce::String rules;
        rules << "table inet quentaro_loss\n"
              << "delete table inet quentaro_loss\n";

        if (percent > 0)
        {
            const auto drop = "numgen random mod 100 < " + juce::String (percent) + " drop";
            rules << "table inet quentaro_loss {\n"
                  << "  chain in { type filter hook input priority 0; policy accept; udp dport 9212 " << drop << "; }\n"
                  << "  chain out { type filter hook output priority 0; policy accept; udp dport 9211 " << drop
                  << "; }\n"
                  << "}\n";
        }

        juce::TemporaryFile file (".nft");

        if (! file.getFile().replaceWithText (rules, false, false, "\n"))
            return false;

        juce::ChildProcess nft;

        if (! nft.start ({ "ip", "netns", "exec", netns, "nft", "-f", file.getFile().getFullPathName() },
                juce::ChildProcess::wantStdErr | juce::ChildProcess::wantStdOut))
            return false;

        lastOutput = nft.readAllProcessOutput();
        return nft.waitForProcessToFinish (10000) && nft.getExitCode() == 0;
    }

    juce::String lastOutput; // what nft said, for a failure's message

private:
    juce::String netns;
};
