/*
 * Runs an HTTP server that answers from installed routes and keeps a log of what arrived. Each
 * request goes through serve() on a worker thread: it is converted, logged, matched against the
 * injected faults, then answered by the fault or by dispatch(), and the outcome is added to its
 * log entry. Routes, log, faults, held requests and handler state have a mutex each, and a held
 * request keeps none of them while it waits. start() returns once the accept loop runs, and stop()
 * wakes held requests before joining the thread.
 */
#include "standin/standin_server.h"

#include "standin/connection_drop.h"

#include "platform/json_nesting.h"

#include <httplib.h>

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>

namespace corvane::standin {

namespace {

// Enough workers for the client's 8 requests in flight plus held ones and a test's own calls.
constexpr std::size_t kWorkerThreads = 16;
constexpr auto kStartTimeout = std::chrono::seconds(10);

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// An empty string or "*" matches any method. Callers pass wanted in upper case already; dispatch()
// compares routes without this helper.
bool methodMatches(const std::string& wanted, const std::string& method) {
    return wanted.empty() || wanted == "*" || wanted == method;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool isPseudoHeader(const std::string& name) {
    // The HTTP library files the peer's addresses among the headers; they were never sent.
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

StandinRequest toStandinRequest(const httplib::Request& req) {
    StandinRequest request;
    request.method = req.method;
    request.path = req.path;
    request.query = QueryParams(req.params.begin(), req.params.end());
    // Taken from the raw target, since path and params are already decoded.
    if (const auto mark = req.target.find('?'); mark != std::string::npos) request.rawQuery = req.target.substr(mark + 1);
    for (const auto& [name, value] : req.headers) {
        if (!isPseudoHeader(name)) request.headers.emplace_back(name, value);
    }
    request.body = req.body;
    for (const auto& [name, part] : req.files) {
        request.formParts.push_back(
            {.name = part.name, .filename = part.filename, .contentType = part.content_type, .content = part.content});
    }
    const auto contentType = request.header("Content-Type").value_or("");
    const bool isForm =
        startsWith(contentType, "multipart/form-data") || startsWith(contentType, "application/x-www-form-urlencoded");
    // Parsed whatever other content type is declared. An empty or form body leaves both json and
    // jsonError unset, so a handler can tell it from a body that failed to parse.
    if (!request.body.empty() && !isForm) {
        if (platform::jsonNestsDeeperThan(request.body)) {
            // Kept from the handlers, which copy and walk the value recursively.
            request.jsonError = "nested deeper than " + std::to_string(platform::kMaxJsonNesting) + " levels";
        } else {
            try {
                request.json = nlohmann::json::parse(request.body);
            } catch (const nlohmann::json::parse_error& error) {
                request.jsonError = error.what();
            }
        }
    }
    return request;
}

constexpr std::size_t kStreamChunk = 64 * 1024;

// The body from offset on, a chunk at a time: from the file, or from the answer's own bytes.
// Past `cut` it writes nothing more and fails, which closes the connection mid-body.
httplib::ContentProvider bodyProvider(std::shared_ptr<std::ifstream> file, std::string body,
                                      std::optional<std::size_t> cut) {
    // The library calls this after serve() has returned, so the closure owns the body and the
    // file. The file is behind a shared_ptr because a std::function must be copyable and a stream
    // is not.
    return [file = std::move(file), body = std::move(body), cut](std::size_t offset, std::size_t length,
                                                                 httplib::DataSink& sink) {
        // With a cut at 100000 in a larger body, the call at offset 0 writes 65536 bytes, the one
        // at 65536 writes 34464, and the one at 100000 fails.
        if (cut && offset >= *cut) return false;
        std::size_t take = std::min(length, kStreamChunk);
        if (cut) take = std::min(take, *cut - offset);
        if (!file) return sink.write(body.data() + offset, take);
        std::string chunk(take, '\0');
        file->seekg(static_cast<std::streamoff>(offset));
        file->read(chunk.data(), static_cast<std::streamsize>(take));
        // A file that shrank after its size was announced gives a short read; failing ends the
        // connection instead of sending the chunk's leftover zeros as content.
        if (file->gcount() != static_cast<std::streamsize>(take)) return false;
        return sink.write(chunk.data(), take);
    };
}

void writeResponse(const StandinResponse& answer, const httplib::Request& req, httplib::Response& res,
                   std::optional<std::size_t> cutBodyAfter = std::nullopt) {
    res.status = answer.status;
    // The library answers a byte range of the body by itself but keeps the status it is given.
    if (res.status == 200 && !req.ranges.empty()) res.status = 206;
    for (const auto& [name, value] : answer.headers) res.set_header(name, value);
    // A cut needs the provider below even for an in-memory body, because set_content would send
    // all of it.
    if (answer.filePath.empty() && !cutBodyAfter) {
        res.set_content(answer.body, answer.contentType);
        return;
    }
    std::shared_ptr<std::ifstream> file;
    std::size_t size = answer.body.size();
    if (!answer.filePath.empty()) {
        file = std::make_shared<std::ifstream>(answer.filePath, std::ios::binary);
        std::error_code failed;
        size = static_cast<std::size_t>(std::filesystem::file_size(answer.filePath, failed));
        if (!*file || failed) {
            res.status = 404;
            res.set_content(envelope(404, "Not Found", nullptr).dump(), kJsonContentType);
            return;
        }
    }
    // size stays the full length even with a cut, so the client is promised more bytes than arrive
    // and can notice the loss.
    res.set_content_provider(size, answer.contentType, bodyProvider(std::move(file), answer.body, cutBodyAfter));
}

}  // namespace

StandinServer::StandinServer() : m_http(std::make_unique<httplib::Server>()) {
    m_http->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    // One request per connection: no idle kept-alive connection can hold stop() for the
    // library's keep-alive timeout, and a client never re-uses a connection we just closed.
    m_http->set_keep_alive_max_count(1);
    // The library's default also sets SO_REUSEPORT, which lets a second stand-in share the port
    // and silently take half of the requests; a busy port must be an error.
    m_http->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // One catch-all handler leaves matching to dispatch(), so requests that no route knows still
    // reach the log and the faults. HEAD arrives through the GET registration.
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
    m_http->Get(".*", handler);
    m_http->Post(".*", handler);
    m_http->Put(".*", handler);
    m_http->Patch(".*", handler);
    m_http->Delete(".*", handler);
    m_http->Options(".*", handler);
    m_http->set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
        writeResponse(httpError(500, "stand-in failed"), req, res);
    });
}

// A std::thread destroyed while joinable ends the process, so the join in stop() has to happen
// even if the owner never called it.
StandinServer::~StandinServer() { stop(); }

void StandinServer::start(int port) {
    if (m_thread.joinable()) throw std::logic_error("the stand-in is already started");
    if (port == 0) {
        m_port = m_http->bind_to_any_port(kHost);
    } else {
        m_port = m_http->bind_to_port(kHost, port) ? port : -1;
    }
    if (m_port <= 0) {
        const auto wanted = port == 0 ? std::string("a free port") : "port " + std::to_string(port);
        m_port = 0;
        throw std::runtime_error("corvane-standin could not listen on " + std::string(kHost) + " at " + wanted);
    }
    // m_listenEnded tells the wait below that the loop has already returned, so a failed listen
    // does not cost the full ten seconds.
    m_thread = std::thread([this] {
        m_http->listen_after_bind();
        m_listenEnded = true;
    });
    // The socket already queues connections; waiting for the accept loop makes stop() safe at once.
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (!m_http->is_running() && !m_listenEnded && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!m_http->is_running()) {
        m_http->stop();
        if (m_thread.joinable()) m_thread.join();
        throw std::runtime_error("corvane-standin did not start serving on " + baseUrl());
    }
}

void StandinServer::stop() {
    if (!m_thread.joinable()) return;
    // Refuse new connections first, so a client re-sending a dropped held request finds the
    // port closed instead of a fresh answer.
    m_http->stop();
    {
        std::lock_guard lock(m_holdMutex);
        // Set under the mutex the waiters use: a request between testing its condition and going
        // to sleep would otherwise miss the notification. The join below waits for the workers, so
        // a request held without limit would block it if it were not woken.
        m_stopping = true;
    }
    m_holdChanged.notify_all();
    m_thread.join();
}

bool StandinServer::isRunning() const { return m_http->is_running(); }

std::string StandinServer::baseUrl() const { return "http://" + std::string(kHost) + ":" + std::to_string(m_port); }

void StandinServer::route(const std::string& method, const std::string& pattern, Handler handler, Access access) {
    Route next{.method = upper(method), .pattern = PathPattern(pattern), .handler = std::move(handler), .access = access};
    std::lock_guard lock(m_routesMutex);
    // The same method and pattern text replaces the earlier route in place, which lets a caller
    // override an installed endpoint. Patterns that match the same paths but are spelt differently
    // both stay.
    for (auto& existing : m_routes) {
        if (existing.method == next.method && existing.pattern.text() == next.pattern.text()) {
            existing = std::move(next);
            return;
        }
    }
    m_routes.push_back(std::move(next));
}

std::vector<RecordedRequest> StandinServer::requests() const {
    std::lock_guard lock(m_logMutex);
    return m_log;
}

std::vector<RecordedRequest> StandinServer::requestsMatching(const std::string& method,
                                                             const std::string& pattern) const {
    const PathPattern wanted(pattern);
    const auto wantedMethod = upper(method);
    std::vector<RecordedRequest> found;
    std::lock_guard lock(m_logMutex);
    for (const auto& entry : m_log) {
        if (methodMatches(wantedMethod, entry.method) && wanted.matches(entry.path)) found.push_back(entry);
    }
    return found;
}

void StandinServer::clearLog() {
    std::lock_guard lock(m_logMutex);
    m_log.clear();
}

void StandinServer::setPrintRequests(bool enabled) { m_printRequests = enabled; }

void StandinServer::injectFault(const std::string& method, const std::string& pattern, Fault fault, int times) {
    if (times == 0 || times < kUnlimited) throw std::invalid_argument("a fault applies at least once");
    FaultEntry entry{.method = upper(method), .pattern = PathPattern(pattern), .fault = std::move(fault), .remaining = times};
    std::lock_guard lock(m_faultsMutex);
    // Later faults queue behind earlier ones: with two faults of times 1 on the same path, the
    // first request takes the first and the second request takes the other.
    m_faults.push_back(std::move(entry));
}

void StandinServer::clearFaults() {
    std::lock_guard lock(m_faultsMutex);
    m_faults.clear();
}

int StandinServer::heldRequestCount() const {
    std::lock_guard lock(m_holdMutex);
    return m_heldCount;
}

void StandinServer::releaseHeldRequests() {
    {
        std::lock_guard lock(m_holdMutex);
        // A counter rather than a flag: a request that noted 3 wakes when it becomes 4, while one
        // that arrives afterwards notes 4 and waits for the next release.
        ++m_releaseGeneration;
    }
    m_holdChanged.notify_all();
}

void StandinServer::serve(const httplib::Request& req, httplib::Response& res) {
    const auto request = toStandinRequest(req);
    // Logged before any delay, so a held request is already visible, with no status yet.
    const auto sequence = recordArrival(request);
    const auto fault = takeFault(request.method, request.path);

    // waitDelay() returns false only when the server is stopping, and the request is then dropped
    // whatever the fault's action.
    const bool stopping = fault && fault->delay.count() > 0 && !waitDelay(*fault);
    if (stopping || (fault && fault->action == Fault::Action::DropConnection)) {
        // Logged first: the client may read the log as soon as it sees the connection close.
        recordOutcome(sequence, std::nullopt, true);
        if (!closeConnectionWithoutAnswer(req.local_port, req.remote_port)) {
            std::fprintf(stderr, "corvane-standin: could not drop the connection of %s %s\n", request.method.c_str(),
                         request.path.c_str());
        }
        printLine(request, "dropped");
        return;
    }

    // An Answer fault skips dispatch(), so neither the token check nor the handler runs. With
    // other actions that get here the handler does its work, and a cut changes only what is sent.
    const auto answer = fault && fault->action == Fault::Action::Answer ? fault->answer : dispatch(request);
    writeResponse(answer, req, res, fault ? fault->cutBodyAfter : std::nullopt);
    // A cut answer is logged with both its status and dropped set.
    recordOutcome(sequence, answer.status, fault && fault->cutBodyAfter.has_value());
    printLine(request, std::to_string(answer.status));
}

StandinResponse StandinServer::dispatch(StandinRequest request) {
    // Held as a copy, so the handler can run after the routes lock is released, even if route()
    // replaces or moves the entry meanwhile.
    std::optional<Route> chosen;
    {
        std::lock_guard lock(m_routesMutex);
        const Route* best = nullptr;
        // HEAD is answered by the GET route, as HTTP servers do.
        const auto methods = request.method == "HEAD" ? std::vector<std::string>{"HEAD", "GET"}
                                                      : std::vector<std::string>{request.method};
        for (const auto& method : methods) {
            for (const auto& candidate : m_routes) {
                if (candidate.method != method || !candidate.pattern.matches(request.path)) continue;
                // More literal segments win, so 3 beat 2 whichever was installed first; on a tie
                // the earlier route stays.
                if (!best || candidate.pattern.literalSegmentCount() > best->pattern.literalSegmentCount()) {
                    best = &candidate;
                }
            }
            // A matching HEAD route beats a GET route, however specific the latter is.
            if (best) break;
        }
        if (best) chosen = *best;
    }
    if (!chosen) return httpError(404, "No route for " + request.method + " " + request.path);

    request.pathParams = *chosen->pattern.match(request.path);
    // The token is checked before the state lock is taken, so a rejected request never waits for a
    // running handler.
    if (chosen->access == Access::Bearer) {
        auto check = m_auth.checkBearer(request);
        if (!check.userId) return check.failure;
        request.userId = *check.userId;
    }
    // Held for the whole handler call, so handlers run one at a time, and a slow one delays the
    // others.
    std::lock_guard stateLock(m_stateMutex);
    try {
        return chosen->handler(request);
    } catch (const std::exception& error) {
        return httpError(500, std::string("stand-in handler failed: ") + error.what());
    }
}

std::optional<Fault> StandinServer::takeFault(const std::string& method, const std::string& path) {
    std::lock_guard lock(m_faultsMutex);
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (!methodMatches(it->method, method) || !it->pattern.matches(path)) continue;
        // Copied before the erase below destroys the entry. With times 2, remaining goes from 2 to
        // 1 to 0, and the entry is gone after the second match.
        auto fault = it->fault;
        if (it->remaining != kUnlimited && --it->remaining == 0) m_faults.erase(it);
        return fault;
    }
    return std::nullopt;
}

bool StandinServer::waitDelay(const Fault& fault) {
    std::unique_lock lock(m_holdMutex);
    ++m_heldCount;
    const auto generation = m_releaseGeneration;
    // Rechecked on each wake-up, so a spurious one changes nothing. A release also ends a timed
    // delay early, and timed waits count as held too.
    const auto done = [&] { return m_stopping || m_releaseGeneration != generation; };
    if (fault.holdsUntilReleased()) {
        m_holdChanged.wait(lock, done);
    } else {
        m_holdChanged.wait_for(lock, fault.delay, done);
    }
    --m_heldCount;
    return !m_stopping;
}

std::uint64_t StandinServer::recordArrival(const StandinRequest& request) {
    std::lock_guard lock(m_logMutex);
    // Numbering and appending under one lock keeps the log in sequence order. clearLog() does not
    // reset the counter, so a late outcome can't land on a newer request's entry.
    const auto sequence = m_nextSequence++;
    m_log.push_back({.sequence = sequence,
                     .method = request.method,
                     .path = request.path,
                     .query = request.query,
                     .rawQuery = request.rawQuery,
                     .headers = request.headers,
                     .body = request.body,
                     .status = std::nullopt,
                     .dropped = false});
    return sequence;
}

void StandinServer::recordOutcome(std::uint64_t sequence, std::optional<int> status, bool dropped) {
    std::lock_guard lock(m_logMutex);
    // Recent requests sit at the end; a cleared log simply no longer holds this one.
    for (auto it = m_log.rbegin(); it != m_log.rend(); ++it) {
        if (it->sequence != sequence) continue;
        it->status = status;
        it->dropped = dropped;
        return;
    }
}

void StandinServer::printLine(const StandinRequest& request, const std::string& outcome) const {
    // Path and outcome only: queries and headers may carry tokens.
    if (m_printRequests) std::fprintf(stderr, "%s %s -> %s\n", request.method.c_str(), request.path.c_str(), outcome.c_str());
}

}  // namespace corvane::standin
