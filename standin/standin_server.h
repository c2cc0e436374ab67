#pragma once

#include "standin/fault.h"
#include "standin/path_pattern.h"
#include "standin/standin_auth.h"
#include "standin/standin_request.h"
#include "standin/standin_response.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace corvane::standin {

// The stand-in of the service: a real HTTP server on 127.0.0.1 with a route table that each
// feature extends, a request log, scriptable faults and the issued tokens.
//
// Threading: requests are served on the server's worker threads. Handlers run one at a time,
// under the state lock, so a handler may read and change the stand-in's state freely. Anything
// else that touches that state (a test seeding data) takes lockState() first, and must not hold
// it while it waits for an answer. The route table, the request log, the faults and the tokens
// have their own locks and may be used from any thread at any time.
class StandinServer {
public:
    using Handler = std::function<StandinResponse(const StandinRequest&)>;
    enum class Access {
        Public,
        Bearer,  // 401 unless "Authorization: Bearer <valid access token>"; sets request.userId
    };

    static constexpr const char* kHost = "127.0.0.1";
    static constexpr int kUnlimited = -1;  // a fault that lasts until clearFaults()

    StandinServer();
    ~StandinServer();
    StandinServer(const StandinServer&) = delete;
    StandinServer& operator=(const StandinServer&) = delete;

    // Listens on 127.0.0.1:port (0: a free port chosen by the OS) and returns once it accepts
    // requests. Throws std::runtime_error when it cannot listen. A server starts once.
    void start(int port = 0);
    // Drops held requests and returns once every worker has ended. Also run by the destructor.
    void stop();
    bool isRunning() const;
    int port() const { return m_port; }
    std::string baseUrl() const;  // "http://127.0.0.1:PORT"

    // method is "GET", "POST", ...; pattern as PathPattern. The same method and pattern again
    // replaces the handler (tests override a feature's endpoint this way). When several routes
    // match, the one with more literal segments wins. Unknown routes answer 404 in the envelope.
    void route(const std::string& method, const std::string& pattern, Handler handler,
               Access access = Access::Public);

    // The request log, in order of arrival. method "" or "*" matches any method.
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsMatching(const std::string& method, const std::string& pattern) const;
    void clearLog();
    // One line per request on stderr ("GET /path -> 200"); the program turns it on.
    void setPrintRequests(bool enabled);

    // The next `times` requests matching method and pattern get the fault, before auth and the
    // route's handler. Faults are tried in the order injected; the first match counts down.
    void injectFault(const std::string& method, const std::string& pattern, Fault fault, int times = 1);
    void clearFaults();
    // Requests waiting in a fault's delay; releaseHeldRequests() ends every such wait now.
    int heldRequestCount() const;
    void releaseHeldRequests();

    StandinAuth& auth() { return m_auth; }

    std::unique_lock<std::recursive_mutex> lockState() { return std::unique_lock(m_stateMutex); }
    // A feature's state, created on first use and kept for the server's life. Use it inside a
    // handler or while holding lockState().
    template <class T>
    T& state();

private:
    struct Route {
        std::string method;
        PathPattern pattern;
        Handler handler;
        Access access = Access::Public;
    };
    struct FaultEntry {
        std::string method;
        PathPattern pattern;
        Fault fault;
        int remaining = 1;
    };

    void serve(const httplib::Request& req, httplib::Response& res);
    StandinResponse dispatch(StandinRequest request);
    std::optional<Fault> takeFault(const std::string& method, const std::string& path);
    bool waitDelay(const Fault& fault);  // false when the server is stopping
    std::uint64_t recordArrival(const StandinRequest& request);
    void recordOutcome(std::uint64_t sequence, std::optional<int> status, bool dropped);
    void printLine(const StandinRequest& request, const std::string& outcome) const;

    std::unique_ptr<httplib::Server> m_http;
    std::thread m_thread;
    std::atomic<bool> m_listenEnded{false};
    int m_port = 0;

    mutable std::mutex m_routesMutex;
    std::vector<Route> m_routes;

    mutable std::mutex m_logMutex;
    std::vector<RecordedRequest> m_log;
    std::uint64_t m_nextSequence = 1;
    std::atomic<bool> m_printRequests{false};

    mutable std::mutex m_faultsMutex;
    std::vector<FaultEntry> m_faults;

    mutable std::mutex m_holdMutex;
    std::condition_variable m_holdChanged;
    int m_heldCount = 0;
    std::uint64_t m_releaseGeneration = 0;
    bool m_stopping = false;

    StandinAuth m_auth;

    std::recursive_mutex m_stateMutex;
    std::map<std::type_index, std::shared_ptr<void>> m_states;
};

template <class T>
T& StandinServer::state() {
    std::lock_guard lock(m_stateMutex);
    auto& slot = m_states[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
}

}  // namespace corvane::standin
