/*
 * Runs snmpd in the foreground as a child process on a loopback port and polls it with snmpget
 * until it answers.
 */
#include "platform/foundation/Environment.h"
#include "tests/support/SnmpAgent.h"

#include <cstdlib>

namespace testsupport {

bool SnmpAgent::start(const std::string& configuration, const std::string& readinessOID)
{
    port = freeLoopbackUDPPort();
    const std::string conf = dir.file("snmpd.conf");
    writeFile(conf, configuration);
    // Has to come before the start, since a child receives its environment when it is spawned.
    platform::environment::set("SNMP_PERSISTENT_DIR", dir.path().c_str());
    if (!process.start({ "/usr/sbin/snmpd", "-f", "-C", "-c", conf, "-Lf", dir.file("snmpd.log"), "-p", dir.file("pid"),
            "udp:127.0.0.1:" + std::to_string(port) }))
        return false;
    return waitUntil([&] {
        // No retries and a short timeout keep each probe brief; waitUntil does the repeating.
        return runCommand({ "snmpget", "-v1", "-c", "public", "-t", "0.5", "-r", "0", "127.0.0.1:" + std::to_string(port),
                   readinessOID })
            == 0;
    }, 60);
}

} // namespace testsupport
