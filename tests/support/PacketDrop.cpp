#include "tests/support/PacketDrop.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace brindlo::test {

namespace {

// Runs nft with `arguments` (already shell-safe); its output and status.
int runNft(const std::string& arguments, std::string* output = nullptr) {
    const std::string command = "nft " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[512];
    std::string text;
    while (std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    const int status = ::pclose(pipe);
    if (output)
        *output = text;
    return status;
}

} // namespace

std::string PacketDrop::unavailableReason() {
#ifdef _WIN32
    // Under Wine the Linux host's nft is out of a Windows program's reach (its shell is cmd.exe), and
    // Windows itself would need the Windows Filtering Platform: nothing here drops packets on Windows.
    return "packets are dropped with Linux's nft, which a Windows program cannot use";
#else
    if (std::system("command -v nft >/dev/null 2>&1") != 0)
        return "nft (package nftables) is not installed";
    std::string output;
    if (runNft("list tables", &output) != 0)
        return "nft cannot read the rules here (not root?): " + output;
    return {};
#endif
}

PacketDrop::PacketDrop(const std::string& name, int port) : m_table(name + "_" + std::to_string(::getpid())) {
    runNft("delete table inet " + m_table); // a leftover of an earlier run that was killed
    const std::string p = std::to_string(port);
    // One script, applied as a whole: the chain sees loopback packets leaving in both directions.
    const std::string script =
        "'add table inet " + m_table + " ; add chain inet " + m_table +
        " out { type filter hook output priority -10 ; policy accept ; } ; add rule inet " + m_table +
        " out ip daddr 127.0.0.1 tcp dport " + p + " drop ; add rule inet " + m_table +
        " out ip saddr 127.0.0.1 tcp sport " + p + " drop'";
    std::string output;
    if (runNft(script, &output) != 0) {
        runNft("delete table inet " + m_table);
        throw std::runtime_error("nft: " + output);
    }
    m_active = true;
}

PacketDrop::~PacketDrop() {
    lift();
}

void PacketDrop::lift() {
    if (m_active) {
        runNft("delete table inet " + m_table);
        m_active = false;
    }
}

} // namespace brindlo::test
