#pragma once

#include "platform/http_client.h"
#include "standin/standin_server.h"

#include <QString>
#include <QUrl>

#include <gtest/gtest.h>

namespace corvane::testing {

// A stand-in with every service endpoint, listening on a free loopback port for as long as
// this object lives. Before it stops, the pictures the shared image loader is fetching from it
// arrive or are cancelled: a request cut off by the stop would be left to an event loop that no
// longer runs.
class ScopedStandin {
public:
    struct Options {
        bool serviceEndpoints = true;  // false: an empty route table, for tests of the server itself
    };

    ScopedStandin() : ScopedStandin(Options{}) {}
    explicit ScopedStandin(Options options);
    ~ScopedStandin();
    ScopedStandin(const ScopedStandin&) = delete;
    ScopedStandin& operator=(const ScopedStandin&) = delete;

    standin::StandinServer& server() { return m_server; }
    standin::StandinServer* operator->() { return &m_server; }
    QUrl baseUrl() const;
    QUrl url(const QString& pathAndQuery) const;  // "/api/x?y=1" on this server
    // The API clients' options for this server, with time-outs that a test cannot run into by
    // being slow on a busy machine. Tests of the time-outs run them on a manual clock instead.
    platform::HttpClientOptions apiOptions() const;

private:
    standin::StandinServer m_server;
};

// A gtest fixture owning a ScopedStandin with the service endpoints.
class StandinFixture : public ::testing::Test {
protected:
    standin::StandinServer& standin() { return m_standin.server(); }
    QUrl standinUrl(const QString& pathAndQuery) const { return m_standin.url(pathAndQuery); }

    ScopedStandin m_standin;
};

}  // namespace corvane::testing
