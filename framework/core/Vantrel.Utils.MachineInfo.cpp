// Machine information read from the Linux system interfaces.
#include "Vantrel.Utils.MachineInfo.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "Platform.Rtl.Text.h"

namespace Vantrel::Core {

namespace {

// The names the log records have always carried; on Linux most are unset and give empty values.
constexpr const char* CEnvironmentNames[] = {"ALLUSERSPROFILE",
                                             "APPDATA",
                                             "CLIENTNAME",
                                             "COMMONPROGRAMFILES",
                                             "COMPUTERNAME",
                                             "COMSPEC",
                                             "HOMEDRIVE",
                                             "HOMEPATH",
                                             "LOGONSERVER",
                                             "NUMBER_OF_PROCESSORS",
                                             "OS",
                                             "PATH",
                                             "PATHEXT",
                                             "PROCESSOR_ARCHITECTURE",
                                             "PROCESSOR_IDENTIFIER",
                                             "PROCESSOR_LEVEL",
                                             "PROCESSOR_REVISION",
                                             "PROGRAMFILES",
                                             "SESSIONNAME",
                                             "SYSTEMDRIVE",
                                             "SYSTEMROOT",
                                             "TEMP",
                                             "TMP",
                                             "USERDOMAIN",
                                             "USERNAME",
                                             "USERPROFILE",
                                             "WINDIR"};

// Strips one pair of matching quotes, as os-release values may carry them. Text shorter than two
// characters, or whose first and last characters differ, comes back unchanged. Single quotes keep
// their content literally; inside double quotes a backslash is dropped and the character after it
// is kept.
std::string Unquote(std::string value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        const char quote = value.front();
        std::string out;
        for (std::size_t i = 1; i + 1 < value.size(); ++i) {
            // The bound keeps the escaped character from being the closing quote. In a
            // four-character value made of a quote, a, a backslash and a quote, i is 2 at the
            // backslash and 4 < 4 fails, so the backslash itself is copied.
            if (quote == '"' && value[i] == '\\' && i + 2 < value.size())
                ++i;
            out += value[i];
        }
        return out;
    }
    return value;
}

// Tries the two standard places in order, /etc first. A file that cannot be opened yields no
// lines, and one without the key runs out of lines, so both cases go on to the next path. The
// first PRETTY_NAME line found decides the result, even when its value is empty.
std::string OsReleasePrettyName() {
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream file(path);
        std::string line;
        while (std::getline(file, line)) {
            // rfind with position 0 tests only the start of the line, so a key that merely
            // contains this text does not match. The 12 below is the length of "PRETTY_NAME=".
            if (line.rfind("PRETTY_NAME=", 0) == 0)
                return Platform::Rtl::Trim(Unquote(line.substr(12)));
        }
    }
    return {};
}

} // namespace

std::string TMachineInfoUtils::getHostname() {
    char name[256] = {};
    // One byte less than the buffer is offered, so the last zero of the cleared array remains as a
    // terminator even if the name is cut.
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

// Since getIPAddressList puts IPv4 first, an IPv6 address is returned only when no IPv4 address
// was found.
std::string TMachineInfoUtils::getIP() {
    std::vector<std::string> list;
    getIPAddressList(list);
    return list.empty() ? std::string() : list.front();
}

// Adds to List without clearing it, so entries of the caller stay in front. When the interfaces
// cannot be read, List is left as it was.
void TMachineInfoUtils::getIPAddressList(std::vector<std::string>& List) {
    ifaddrs* addresses = nullptr;
    if (getifaddrs(&addresses) != 0)
        return;
    // The system lists the families mixed; two separate lists give the IPv4-before-IPv6 order
    // while keeping the system's order inside each family.
    std::vector<std::string> v4, v6;
    for (ifaddrs* it = addresses; it; it = it->ifa_next) {
        // getifaddrs may report an interface without an address, so the pointer is tested before
        // sa_family is read.
        if (!it->ifa_addr || (it->ifa_flags & IFF_LOOPBACK))
            continue;
        // Sized for the longest IPv6 text, which leaves room for IPv4 as well.
        char text[INET6_ADDRSTRLEN] = {};
        if (it->ifa_addr->sa_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
            if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
                v4.emplace_back(text);
        } else if (it->ifa_addr->sa_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(it->ifa_addr);
            if (inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text))
                v6.emplace_back(text);
        }
    }
    // The addresses are held as strings by now, so the system's list can be released before List
    // grows.
    freeifaddrs(addresses);
    List.insert(List.end(), v4.begin(), v4.end());
    List.insert(List.end(), v6.begin(), v6.end());
}

std::string TMachineInfoUtils::getSerialHD() {
    struct statvfs info {};
    if (statvfs(".", &info) != 0)
        return {};
    return std::to_string(static_cast<unsigned long long>(info.f_fsid));
}

// Joins the distribution name and the kernel, as in "Name (Linux 6.1.0)". Without a distribution
// name the kernel text stands alone; if uname fails, the distribution name is returned, which may
// be empty.
std::string TMachineInfoUtils::getSO() {
    std::string name = OsReleasePrettyName();
    utsname uts{};
    if (uname(&uts) == 0) {
        const std::string kernel = std::string(uts.sysname) + " " + uts.release;
        return name.empty() ? kernel : name + " (" + kernel + ")";
    }
    return name;
}

std::string TMachineInfoUtils::getSOUsername() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit; 16384 bytes are used then.
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    // The effective user is looked up, not the login user. A return of 0 with found still null
    // means that no such user exists, so both are tested. The entry's strings lie in buffer, hence
    // the copy into name.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name) {
        std::string name = Platform::Rtl::Trim(found->pw_name);
        if (!name.empty())
            return name;
    }
    return "DESCONHECIDO";
}

std::string TMachineInfoUtils::getVariaveisAmbiente() {
    std::string result;
    bool first = true;
    for (const char* name : CEnvironmentNames) {
        if (!first)
            result += '\r';
        first = false;
        const char* value = std::getenv(name);
        // The name is written even for an unset variable, so a missing TEMP gives "TEMP = " and
        // the number and order of entries stay fixed.
        result += name;
        result += " = ";
        if (value)
            result += value;
    }
    return result;
}

} // namespace Vantrel::Core
