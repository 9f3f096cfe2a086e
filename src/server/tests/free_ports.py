# Prints N distinct free ports on 127.0.0.1 (default 3), chosen outside the range the system hands out for
# outgoing connections and for binds to port 0: a port from that range, free when checked, can be taken by the
# next connection of any process running beside the test before the server it is meant for listens on it.
import random
import socket
import sys


def bindable(port):
    with socket.socket() as s:
        try:
            s.bind(("127.0.0.1", port))
            return True
        except OSError:
            return False


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
        low, high = (int(x) for x in f.read().split())
    first, last = 10000, low - 1
    if last - first < 1000:
        first, last = high + 1, 65535
    ports = []
    for _ in range(1000):
        port = random.randint(first, last)
        if port not in ports and bindable(port):
            ports.append(port)
            if len(ports) == count:
                print(*ports)
                return
    sys.exit("no free loopback port")


main()
