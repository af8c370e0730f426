#pragma once
// Makes a TCP port on loopback silent, as a network that died: while a PacketDrop lives, an nftables
// table of its own drops every packet to or from that port (keepalive probes and their answers
// included), nothing else. The table is removed again however the test ends.
#include <string>

namespace brindlo::test {

class PacketDrop {
public:
    // Why packets cannot be dropped here (nft missing, or not allowed to change the rules); empty
    // when they can.
    static std::string unavailableReason();

    // `name` names the table (letters, digits and '_'); throws std::runtime_error when nft fails.
    PacketDrop(const std::string& name, int port);
    ~PacketDrop();
    PacketDrop(const PacketDrop&) = delete;
    PacketDrop& operator=(const PacketDrop&) = delete;

    // Removes the table now (the port carries packets again).
    void lift();

private:
    std::string m_table;
    bool m_active = false;
};

} // namespace brindlo::test
