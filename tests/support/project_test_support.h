#pragma once

#include "app/core/api_client.h"
#include "app/core/app_exceptions.h"
#include "app/workbench/core/project_version_registry.h"
#include "app/workbench/core/workbench_v2_project_repository.h"
#include "platform/manual_clock.h"
#include "standin/standin_server.h"
#include "standin/workbench_project_endpoints.h"
#include "tests/support/await_task.h"
#include "tests/support/standin_fixture.h"

#include <QString>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane::testing {

// Runs the task and gives the exception it ends with; null when it succeeds.
template <typename T>
std::exception_ptr failureOf(QCoro::Task<T>&& task);

// The error's own message: an app error's message, an argument error's "Invalid argument (name): ...",
// a business failure's text form, else what().
QString messageOf(const std::exception_ptr& error);

// The argument error the task ends with; fails the test (and gives an empty one) otherwise.
template <typename T>
ArgumentError argumentErrorOf(QCoro::Task<T>&& task);

// Runs the event loop until the stand-in holds count requests; false when it does not in time.
bool waitUntilHeld(standin::StandinServer& server, int count);

// The workbench project resource of a signed-in user, end to end: the stand-in over loopback HTTP
// with every service endpoint, a bearer token issued for kUserId, and the main API client on the
// manual clock with that token in its authentication slot.
class ProjectFixture : public ::testing::Test {
public:
    static constexpr const char* kUserId = "7001";

    ProjectFixture();
    ~ProjectFixture() override;

    standin::StandinServer& standin() { return m_standin.server(); }

    // A project of kUserId seeded in the stand-in; edit changes it before it is stored.
    std::int64_t seedProject(const std::function<void(standin::StandinWorkbenchProject&)>& edit = {});
    // A copy of the stand-in's project (taken under the state lock).
    standin::StandinWorkbenchProject storedProject(std::int64_t projectId);
    void editStoredProject(std::int64_t projectId, const std::function<void(standin::StandinWorkbenchProject&)>& edit);
    std::size_t storedProjectCount();

    // An API client signed in as another user of the same stand-in.
    std::shared_ptr<ApiClient> clientFor(const std::string& userId);
    // A repository over m_api; options as given.
    std::unique_ptr<WorkbenchV2ProjectRepository> makeRepository(WorkbenchV2ProjectRepository::Options options = {});

    // The requests under the workbench API so far.
    std::vector<standin::RecordedRequest> workbenchRequests();

    ScopedStandin m_standin;  // first in, last out: the clients below talk to it
    platform::ManualClock m_clock;
    std::shared_ptr<ApiClient> m_api;
    std::shared_ptr<ProjectVersionRegistry> m_versions = std::make_shared<ProjectVersionRegistry>();
};

template <typename T>
std::exception_ptr failureOf(QCoro::Task<T>&& task) {
    try {
        awaitTask(task);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

template <typename T>
ArgumentError argumentErrorOf(QCoro::Task<T>&& task) {
    const auto error = failureOf(std::move(task));
    try {
        if (error) std::rethrow_exception(error);
    } catch (const ArgumentError& argumentError) {
        return argumentError;
    } catch (...) {
    }
    ADD_FAILURE() << "expected an ArgumentError, got: " << messageOf(error).toStdString();
    return ArgumentError(QString());
}

}  // namespace corvane::testing
