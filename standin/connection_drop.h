#pragma once

namespace corvane::standin {

// Closes this process's accepted TCP connection from localPort to remotePort on 127.0.0.1
// without writing anything, as a crashed or unreachable service would. The socket's descriptor
// is pointed at /dev/null, so the HTTP library's later write fails quietly and its own close
// stays safe. Returns false when no such connection exists.
bool closeConnectionWithoutAnswer(int localPort, int remotePort);

}  // namespace corvane::standin
