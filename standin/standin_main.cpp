#include "standin/auth_endpoints.h"
#include "standin/chat_server.h"
#include "standin/download_endpoints.h"
#include "standin/service_endpoints.h"
#include "standin/standin_server.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <unistd.h>

namespace {

constexpr int kDefaultPort = 8787;
constexpr int kDefaultChatPort = 7272;

// Index 0 is the read end the event loop watches, index 1 the end the handler writes to. It is
// global because a signal handler is given no context of its own.
int g_signalPipe[2] = {-1, -1};

void onStopSignal(int) {
    // Only async-signal-safe work here: wake the event loop, which quits.
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

void installStopSignals() {
    // Created before the handlers are installed, so a signal can't find the descriptors still at
    // -1.
    if (::pipe(g_signalPipe) != 0) throw std::runtime_error("cannot create the signal pipe");
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

void usage() {
    std::fprintf(stderr, "usage: corvane-standin [--port N] [--chat-port N] [--host 127.0.0.1] [--serve-download FILE]\n");
}

struct Options {
    int port = kDefaultPort;
    int chatPort = kDefaultChatPort;
    std::string downloadFile;  // served behind a download token it prints
};

// A port number from 1 to 65535, or false after printing why not.
bool parsePort(const char* option, const std::string& value, int& port) {
    char* end = nullptr;
    const long number = std::strtol(value.c_str(), &end, 10);
    // strtol stops at the first character it can't use, so "80x" leaves end on the x and is
    // refused. A number too large for long comes back clamped to its limit, which the range test
    // refuses.
    if (value.empty() || *end != '\0' || number < 1 || number > 65535) {
        std::fprintf(stderr, "corvane-standin: %s needs a number from 1 to 65535, not \"%s\"\n", option, value.c_str());
        return false;
    }
    port = static_cast<int>(number);
    return true;
}

// Returns false after printing why the arguments are wrong.
bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // An option that needs a value but comes last falls through to the unknown or incomplete
        // message below.
        const bool hasValue = i + 1 < argc;
        if (argument == "--port" && hasValue) {
            if (!parsePort("--port", argv[++i], options.port)) return false;
        } else if (argument == "--chat-port" && hasValue) {
            if (!parsePort("--chat-port", argv[++i], options.chatPort)) return false;
        } else if (argument == "--host" && hasValue) {
            // The stand-in trusts every caller, so it never listens beyond this machine.
            const std::string value = argv[++i];
            if (value != corvane::standin::StandinServer::kHost) {
                std::fprintf(stderr, "corvane-standin: listens on 127.0.0.1 only, not \"%s\"\n", value.c_str());
                return false;
            }
        } else if (argument == "--serve-download" && hasValue) {
            options.downloadFile = argv[++i];
        } else if (argument == "--help" || argument == "-h") {
            usage();
            std::exit(0);
        } else {
            std::fprintf(stderr, "corvane-standin: unknown or incomplete option \"%s\"\n", argument.c_str());
            usage();
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) return 2;

    QCoreApplication app(argc, argv);
    try {
        // From here on a signal stays in the pipe as a byte, so one that arrives during start-up
        // still ends the program once the event loop runs.
        installStopSignals();
        corvane::standin::StandinServer server;
        corvane::standin::installServiceEndpoints(server);
        corvane::standin::seedDemoData(server);
        server.setPrintRequests(true);
        server.start(options.port);
        // Given the HTTP server's auth, and declared after that server so that it is destroyed
        // first.
        corvane::standin::StandinChatServer chat(server.auth());
        chat.start(options.chatPort);
        chat.setScriptedReplies(true);
        std::printf("corvane-standin chat on ws://127.0.0.1:%d%s\n", chat.port(), corvane::standin::StandinChatServer::kPath);
        std::printf("corvane-standin listening on %s\n", server.baseUrl().c_str());
        {
            // Requests are already being served, so the accounts are read under the state lock.
            auto lock = server.lockState();
            std::printf("corvane-standin: sign in with any mobile number; the SMS code is %s\n",
                        server.state<corvane::standin::StandinAccounts>().smsCode.c_str());
        }
        if (!options.downloadFile.empty()) {
            const std::string token = corvane::standin::seedStandinDownload(server, options.downloadFile);
            std::printf("corvane-standin: download token %s\n", token.c_str());
        }
        // Output to a pipe or file is buffered, and a script waiting for these lines might
        // otherwise not see them while the program runs.
        std::fflush(stdout);

        QSocketNotifier stopNotifier(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        app.exec();

        chat.stop();
        server.stop();
        std::printf("corvane-standin stopped\n");
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
