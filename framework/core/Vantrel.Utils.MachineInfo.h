// What the workstation is: host name, local addresses, volume serial, operating system, user, environment.
#pragma once
#include <string>
#include <vector>

namespace Vantrel::Core {

class TMachineInfoUtils {
public:
    TMachineInfoUtils() = delete;
    // Empty when it cannot be read.
    static std::string getHostname();
    // The first local address of getIPAddressList; empty when the machine has none besides loopback.
    static std::string getIP();
    // Appends every local IPv4 and then IPv6 address, loopback excluded.
    static void getIPAddressList(std::vector<std::string>& List);
    // The identifier of the current folder's file system, in decimal; empty when it cannot be read.
    static std::string getSerialHD();
    static std::string getSO();
    // The user of the process, trimmed; "DESCONHECIDO" when it cannot be read.
    static std::string getSOUsername();
    // The 27 variables, one "NAME = value" line each, joined by a carriage return.
    static std::string getVariaveisAmbiente();
};

} // namespace Vantrel::Core
