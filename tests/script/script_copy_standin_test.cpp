#include "standin/script_copy_endpoints.h"

#include "app/core/api_client.h"
#include "app/core/json_validators.h"
#include "standin/auth_endpoints.h"
#include "standin/service_endpoints.h"
#include "tests/script/script_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

using corvane::testing::awaitTask;
using corvane::testing::ScriptCopyFixture;
using nlohmann::json;

// What the service answered: the HTTP status and, for a business failure, its code.
struct Answer {
    // Stays 0 when an HTTP error carries no status, which matches no expected answer in the table.
    int status = 0;
    std::string businessCode;

    bool operator==(const Answer&) const = default;
};

// GoogleTest picks this up to print a mismatch readably, for example as "200
// project_context_changed".
std::ostream& operator<<(std::ostream& out, const Answer& answer) {
    return out << answer.status << " " << answer.businessCode;
}

// Two paths lead to an answer. A returned response is searched for data.businessCode, because a
// business failure can arrive with status 200. A thrown HttpClientError yields its status and an
// empty code. The task is awaited inside the try block, since its exception surfaces there.
Answer answerOf(QCoro::Task<platform::HttpResponse>&& task) {
    try {
        const auto response = awaitTask(task);
        const auto& data = jsonFieldOrNull(response.body, "data");
        // The object check comes first because value() throws on JSON that is not an object, such
        // as a null "data".
        return {response.statusCode, data.is_object() ? data.value("businessCode", std::string()) : std::string()};
    } catch (const platform::HttpClientError& error) {
        return {error.statusCode().value_or(0), {}};
    }
}

class ScriptCopyStandinTest : public ScriptCopyFixture {
public:
    ScriptCopyStandinTest() : m_projectId(seedScriptProject(2)), m_copyIds(copyIdsOf(m_projectId)) {}

    QString projectPath(const QString& rest = {}) const {
        return QStringLiteral("/api/mobile/v2/workbench/projects/") + QString::number(m_projectId) + rest;
    }
    // Builds a well-formed "create" body and lets the caller alter it, so a case differs from a
    // good request only in what it is about. The context version is read from the store at call
    // time, which keeps it current unless a case overwrites it.
    json generation(const std::function<void(json&)>& change = {}) {
        json body{{"taskMode", "create"},
                  {"ideaText", "雨夜"},
                  {"referencedAssets", json::array()},
                  {"projectContextVersion", storedProject(m_projectId).context.contextVersion},
                  {"clientMutationId", "g-1"}};
        // The default argument is an empty function, and calling one would throw.
        if (change) change(body);
        return body;
    }

    // Must stay declared before m_copyIds: members are initialised in declaration order, and the
    // copy ids are looked up with this id.
    std::int64_t m_projectId;
    std::vector<std::int64_t> m_copyIds;
};

TEST_F(ScriptCopyStandinTest, RequestsOutsideTheWireFormatAreRefused) {
    const QString copy = QString::number(m_copyIds[0]);
    const QString generate = projectPath(QStringLiteral("/script-copies/generate"));
    // Version, mutation id and content are all filled in, so the .docx name is what sets this
    // upload apart.
    platform::HttpMultipartBody docx;
    docx.fields = {{QStringLiteral("expectedVersion"), QStringLiteral("1")}, {QStringLiteral("clientMutationId"), QStringLiteral("f")}};
    docx.files = {{.field = QStringLiteral("file"), .fileName = QStringLiteral("a.docx"), .bytes = "x"}};
    // A client for a different user. It gets 404 for an existing copy, the same answer as for an
    // id that does not exist.
    const std::shared_ptr<ApiClient> stranger = clientFor("7002");
    struct Case {
        const char* name;
        // Kept as a function so that the request is built and sent inside the loop, under the
        // trace of its own case.
        std::function<QCoro::Task<platform::HttpResponse>()> send;
        Answer expected;
    };
    // Malformed requests expect 422 and ids that cannot be found expect 404. An outdated context
    // is a business failure instead: status 200 with a code. The 65-character mutation id is one
    // over the limit of 64.
    const std::vector<Case> cases = {
        {"unknown task mode", [&] { return m_api->post(generate, generation([](json& b) { b["taskMode"] = "edit"; })); },
         {422, ""}},
        {"regeneration without a version",
         [&] {
             return m_api->post(generate, generation([&](json& b) {
                 b["taskMode"] = "regenerate";
                 b["scriptCopyId"] = m_copyIds[0];
             }));
         },
         {422, ""}},
        {"creation naming a source", [&] { return m_api->post(generate, generation([&](json& b) { b["scriptCopyId"] = m_copyIds[0]; })); },
         {422, ""}},
        {"a file that is not held", [&] { return m_api->post(generate, generation([](json& b) { b["uploadFileId"] = 5; })); },
         {422, ""}},
        {"an outdated context",
         [&] { return m_api->post(generate, generation([](json& b) { b["projectContextVersion"] = 99; })); },
         {200, "project_context_changed"}},
        {"a 65-character mutation id",
         [&] { return m_api->post(generate, generation([](json& b) { b["clientMutationId"] = std::string(65, 'g'); })); },
         {422, ""}},
        {"replication of an unknown copy",
         [&] { return m_api->post(projectPath(QStringLiteral("/script-copies/999999/replicate")), json{{"clientMutationId", "r"}}); },
         {404, ""}},
        {"replication without a mutation id",
         [&] { return m_api->post(projectPath(QStringLiteral("/script-copies/") + copy + QStringLiteral("/replicate")), json::object()); }, {422, ""}},
        {"another user's copy",
         [&] { return stranger->get(projectPath(QStringLiteral("/script-copies/") + copy)); }, {404, ""}},
        {"switch to an unknown copy",
         [&] { return m_api->put(projectPath(QStringLiteral("/current-script-copy")), json{{"scriptCopyId", 999999}}); },
         {404, ""}},
        {"a Word file", [&] { return m_api->upload(projectPath(QStringLiteral("/script-files")), docx); }, {422, ""}},
        {"deleting a file that is not held",
         [&] {
             return m_api->del(projectPath(QStringLiteral("/script-files/5")),
                               json{{"expectedVersion", 1}, {"clientMutationId", "d"}});
         },
         {404, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(answerOf(c.send()), c.expected);
    }
    // A replication or generation that slipped through would have added a third copy, and an
    // accepted upload would have filled the file slot.
    EXPECT_EQ(copyIdsOf(m_projectId).size(), 2u);
    EXPECT_TRUE(storedProject(m_projectId).file.is_null());
}

TEST_F(ScriptCopyStandinTest, TheDemoDataHoldsAProjectOfTwoCopies) {
    standin::seedDemoData(standin());
    std::string owner;
    {
        const auto lock = standin().lockState();
        owner = standin().state<standin::StandinAccounts>().accountForMobile(standin::kDemoMobile).id;
    }
    const auto client = clientFor(owner);
    const auto repository = std::make_shared<WorkbenchV2ScriptCopyRepository>(client, m_queues);
    // Remains 0 if the owner has no project, and the fetch below would then ask for project 0.
    std::int64_t demo = 0;
    {
        const auto lock = standin().lockState();
        for (const auto& [id, project] : standin().state<standin::StandinWorkbenchProjects>().projects) {
            if (project.ownerId == owner) demo = id;
        }
    }
    const auto copies = awaitTask(repository->fetchCopies(demo));
    // Stops the test here on a wrong count, because elements 0 and 1 are read next.
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_FALSE(copies[0].current);
    EXPECT_TRUE(copies[1].current);
    const auto detail = awaitTask(repository->fetchCopy(demo, copies[1].scriptCopyId));
    EXPECT_EQ(detail.title, QStringLiteral("雨夜来信"));
    EXPECT_EQ(detail.script.episodes.size(), 2u);

    // The main images the copy points at are served as PNGs.
    const auto image = awaitTask(client->download(detail.script.people[0].mainImageUrl));
    // These are the first four bytes of the PNG signature. The hex escape ends after 89 because P
    // is not a hex digit.
    EXPECT_TRUE(image.bytes.startsWith("\x89PNG"));
}

}  // namespace
}  // namespace corvane
