#include "tests/support/project_test_support.h"

#include "app/core/api_envelope.h"
#include "app/core/api_http_client.h"
#include "app/core/app_error.h"
#include "platform/http_interceptor.h"

namespace corvane::testing {
namespace {

// Sends one fixed bearer token with every request, as a signed-in session would.
class FixedBearerInterceptor : public platform::HttpInterceptor {
public:
    explicit FixedBearerInterceptor(QString token) : m_token(std::move(token)) {}

    // Asks for the request hook alone, the one this class implements.
    Hooks hooks() const override { return {.request = true, .response = false, .error = false}; }

    QCoro::Task<platform::HttpHookResult> onRequest(platform::HttpRequestHandle request) override {
        request->headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + m_token);
        co_return platform::HttpHookResult::next();
    }

private:
    QString m_token;
};

}  // namespace

QString messageOf(const std::exception_ptr& error) {
    // std::rethrow_exception must not be given a null pointer, so no error gives an empty text
    // here.
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const AppError& appError) {
        // Handlers are tried from the top, so the specific types have to stay above
        // std::exception, which would otherwise take those that derive from it and give what() as
        // the text.
        return appError.message();
    } catch (const ArgumentError& argumentError) {
        return argumentError.toString();
    } catch (const StateError& stateError) {
        return stateError.message();
    } catch (const WorkbenchBusinessFailure& business) {
        return business.toString();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

bool waitUntilHeld(standin::StandinServer& server, int count) {
    // At least count, not exactly: more requests may be held by the time the condition is looked
    // at.
    return waitUntil([&server, count] { return server.heldRequestCount() >= count; });
}

// clientFor uses m_standin, so that member must be constructed before m_api.
ProjectFixture::ProjectFixture() : m_api(clientFor(kUserId)) {}

// The members of a derived fixture are already destroyed when this runs, so a repository kept
// there no longer shares the client.
ProjectFixture::~ProjectFixture() {
    // Kept-alive connections would make the stand-in's stop wait for them.
    m_api.reset();
}

std::shared_ptr<ApiClient> ProjectFixture::clientFor(const std::string& userId) {
    const auto tokens = standin().auth().issueTokens(userId);
    ApiHttpClientDependencies parts;
    parts.authInterceptor = std::make_unique<FixedBearerInterceptor>(QString::fromStdString(tokens.accessToken));
    // A pointer to the fixture's own clock, so a client made here must not be used after the
    // fixture is gone.
    parts.clock = &m_clock;
    return std::make_shared<ApiClient>(createApiHttpClient(m_standin.baseUrl(), std::move(parts)));
}

std::unique_ptr<WorkbenchV2ProjectRepository> ProjectFixture::makeRepository(
    WorkbenchV2ProjectRepository::Options options) {
    return std::make_unique<WorkbenchV2ProjectRepository>(m_api, m_versions, std::move(options));
}

std::int64_t ProjectFixture::seedProject(const std::function<void(standin::StandinWorkbenchProject&)>& edit) {
    const auto lock = standin().lockState();
    auto& project = standin().state<standin::StandinWorkbenchProjects>().addProject(kUserId);
    // The edit runs under the lock, and an empty function leaves the project as it was added. The
    // reference ends with the lock; the id is what the caller keeps.
    if (edit) edit(project);
    return project.projectId;
}

standin::StandinWorkbenchProject ProjectFixture::storedProject(std::int64_t projectId) {
    const auto lock = standin().lockState();
    // The copy is made before the lock is released, so the caller's project does not follow later
    // changes; read it again after a command.
    return standin().state<standin::StandinWorkbenchProjects>().projects.at(projectId);
}

void ProjectFixture::editStoredProject(std::int64_t projectId,
                                       const std::function<void(standin::StandinWorkbenchProject&)>& edit) {
    const auto lock = standin().lockState();
    edit(standin().state<standin::StandinWorkbenchProjects>().projects.at(projectId));
}

std::size_t ProjectFixture::storedProjectCount() {
    const auto lock = standin().lockState();
    return standin().state<standin::StandinWorkbenchProjects>().projects.size();
}

std::vector<standin::RecordedRequest> ProjectFixture::workbenchRequests() {
    std::vector<standin::RecordedRequest> found;
    for (const auto& request : standin().requests()) {
        // rfind with position 0 can match at the very start and nowhere else, so this is a prefix
        // test.
        if (request.path.rfind("/api/mobile/v2/workbench/", 0) == 0) found.push_back(request);
    }
    return found;
}

}  // namespace corvane::testing
