#include "standin/connection_drop.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::standin {

namespace {

int portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

bool isConnection(int fd, int localPort, int remotePort) {
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localLength = sizeof local;
    socklen_t peerLength = sizeof peer;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) return false;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) return false;
    return portOf(local) == localPort && portOf(peer) == remotePort;
}

// Open descriptors of this process; the list's own directory handle shows up too and is harmless.
std::vector<int> openDescriptors() {
    std::vector<int> fds;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/fd", error)) {
        try {
            fds.push_back(std::stoi(entry.path().filename().string()));
        } catch (const std::exception&) {
            // not a descriptor number; nothing to look at
        }
    }
    return fds;
}

}  // namespace

bool closeConnectionWithoutAnswer(int localPort, int remotePort) {
    // The 4-tuple names one connection, and the worker serving it is the only one that closes
    // it, so the descriptor found here cannot change under us.
    for (const int fd : openDescriptors()) {
        if (!isConnection(fd, localPort, remotePort)) continue;
        ::shutdown(fd, SHUT_RDWR);
        const int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (nullFd < 0) return false;
        ::dup2(nullFd, fd);
        ::close(nullFd);
        return true;
    }
    return false;
}

}  // namespace corvane::standin
