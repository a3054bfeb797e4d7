#pragma once
// net-snmp's snmpd on a free loopback UDP port, with a configuration the
// test writes (communities, pass scripts) and its persistent state in the
// agent's own temporary folder. Stopped when the object goes away.

#include <string>

#include "tests/support/ChildProcess.h"

namespace testsupport {

class SnmpAgent {
public:
    explicit SnmpAgent(const std::string& prefix = "snmpd") : dir(prefix) { }

    // Starts snmpd with `configuration` as its snmpd.conf and waits until it
    // answers a version-1 get of `readinessOID` with community "public".
    [[nodiscard]] bool start(const std::string& configuration, const std::string& readinessOID);
    // The agent's log, for a failure message.
    std::string log() const { return readFile(dir.file("snmpd.log")); }

    TemporaryDirectory dir;
    ChildProcess process;
    int port = -1;
};

} // namespace testsupport
