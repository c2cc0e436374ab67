#include "app/workbench/core/workbench_v2_project_repository.h"

#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/core/uuid_v4.h"
#include "app/workbench/core/workbench_v2_project_repository_checks.h"
#include "standin/fault.h"
#include "tests/support/project_test_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace corvane {
namespace {

using corvane::testing::argumentErrorOf;
using corvane::testing::awaitTask;
using corvane::testing::failureOf;
using corvane::testing::messageOf;
using corvane::testing::ProjectFixture;
using nlohmann::json;
using standin::StandinServer;
using standin::StandinWorkbenchProject;

// Sub-resources are matched by appending to this pattern, as in "/input" or "/title"; the bare
// pattern stands for the record alone, so the two can be counted apart.
const std::string kProjectPattern = "/api/mobile/v2/workbench/projects/{id}";

class ProjectRepositoryTest : public ProjectFixture {
protected:
    // Answers GET of every project with body as the envelope's data.
    void answerProjectWith(const json& data) {
        // The handler keeps its own copy of data, because it is called after this function has
        // returned.
        standin().route("GET", kProjectPattern, [data](const standin::StandinRequest&) { return standin::ok(data); },
                        StandinServer::Access::Bearer);
    }

    // Seeds a project and returns it as the service would send it: a body that is valid as it
    // stands, from which the cases each depart in a known place.
    json goodProjectJson() {
        const auto id = seedProject([](StandinWorkbenchProject& p) { p.title = "雨夜"; });
        return storedProject(id).toJson();
    }
};

TEST(GenerateUuidV4Test, IsARandomVersion4UuidInLowerCaseGroups) {
    // The third group must start with 4, the version, and the fourth with 8, 9, a or b, the
    // variant bits; upper case letters do not match.
    const QRegularExpression form(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    std::set<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString uuid = generateUuidV4();
        ASSERT_TRUE(form.match(uuid).hasMatch()) << uuid.toStdString();
        seen.insert(uuid);
    }
    // The set drops repeats, so a single repeated uuid among the 200 would leave fewer entries.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(ProjectRequestChecksTest, ClientMutationIdIsTrimmedAndHoldsOneTo64Characters) {
    EXPECT_EQ(requireClientMutationId(QStringLiteral("  abc  ")), QStringLiteral("abc"));
    const QString longest(64, u'x');
    // Trimming comes before the length check: 66 characters with a blank at each end are accepted
    // because 64 remain.
    EXPECT_EQ(requireClientMutationId(u' ' + longest + u' '), longest);
    for (const QString& bad : {QString(), QStringLiteral("   "), QString(65, u'x')}) {
        SCOPED_TRACE(bad.toStdString());
        try {
            requireClientMutationId(bad);
            // Reached only when nothing was thrown, so a bad id that slips through is reported
            // instead of passing silently.
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.name(), QStringLiteral("clientMutationId"));
            EXPECT_EQ(error.message(), QStringLiteral("must contain between 1 and 64 characters"));
            // The error carries the value as it was given, not the trimmed one: three blanks come
            // back as three blanks.
            EXPECT_EQ(error.invalidValue().toString(), bad);
        }
    }
}

// Fields are checked in a fixed order and the first bad one is named: with projectId 0 and a
// numeric title the message is about projectId. A missing field and a mistyped one give the same
// message.
TEST_F(ProjectRepositoryTest, RecordParserNamesTheFirstMissingOrMistypedField) {
    const json good = goodProjectJson();
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        const char* message;
    };
    // Numbers must be JSON integers, so 1.0 and 2.0 are refused although they are whole. Zero is
    // refused for an optional id too, since optional means absent, not zero. Errors inside the
    // context carry a prefix of their own, and steps outside 1 to 4 share one message.
    const Case cases[] = {
        {"projectId missing", [](json& p) { p.erase("projectId"); },
         "workbench project returned invalid positive integer field projectId"},
        {"projectId zero and title mistyped", [](json& p) { p["projectId"] = 0; p["title"] = 3; },
         "workbench project returned invalid positive integer field projectId"},
        {"title mistyped", [](json& p) { p["title"] = 3; }, "workbench project returned invalid string field title"},
        {"titleSource unknown", [](json& p) { p["titleSource"] = "robot"; },
         "workbench project returned unknown titleSource robot"},
        {"titleSource missing", [](json& p) { p.erase("titleSource"); },
         "workbench project returned invalid string field titleSource"},
        {"projectVersion as text", [](json& p) { p["projectVersion"] = "3"; },
         "workbench project returned invalid positive integer field projectVersion"},
        {"currentScriptCopyId zero", [](json& p) { p["currentScriptCopyId"] = 0; },
         "workbench project returned invalid optional positive integer field currentScriptCopyId"},
        {"context missing", [](json& p) { p.erase("context"); },
         "workbench project returned invalid object field context"},
        {"context textModelId missing", [](json& p) { p["context"].erase("textModelId"); },
         "workbench project context returned invalid positive integer field textModelId"},
        {"context styleId negative", [](json& p) { p["context"]["styleId"] = -1; },
         "workbench project context returned invalid optional positive integer field styleId"},
        {"context videoRatio null", [](json& p) { p["context"]["videoRatio"] = nullptr; },
         "workbench project context returned invalid string field videoRatio"},
        {"context contextVersion real", [](json& p) { p["context"]["contextVersion"] = 1.0; },
         "workbench project context returned invalid positive integer field contextVersion"},
        {"progressStep zero", [](json& p) { p["progressStep"] = 0; }, "workbench project returned invalid project step"},
        {"progressStep five", [](json& p) { p["progressStep"] = 5; }, "workbench project returned invalid project step"},
        {"progressStep text", [](json& p) { p["progressStep"] = "2"; }, "workbench project returned invalid project step"},
        {"resumeStep real", [](json& p) { p["resumeStep"] = 2.0; }, "workbench project returned invalid project step"},
    };
    auto repository = makeRepository();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an unchanged copy, so one broken field does not carry over into
        // the next case.
        json data = good;
        c.change(data);
        answerProjectWith(data);
        // The id comes from the good body, because a case may have removed or spoilt it in data.
        const auto error = failureOf(repository->fetchProjectRecord(good["projectId"].get<std::int64_t>()));
        EXPECT_EQ(messageOf(error).toStdString(), c.message);
    }
}

TEST_F(ProjectRepositoryTest, RecordIsReadWithItsStepsAndContext) {
    // Progress 3 and resume 2 differ on purpose for the check: a parser that mixed up the two
    // fields would be noticed.
    const auto id = seedProject([](StandinWorkbenchProject& p) {
        p.title = "雨夜";
        p.titleSource = "model";
        p.projectVersion = 4;
        p.currentScriptCopyId = 31;
        p.progressStep = 3;
        p.resumeStep = 2;
        p.context.styleId = 8;
    });
    auto repository = makeRepository();
    const auto record = awaitTask(repository->fetchProjectRecord(id));
    EXPECT_EQ(record.projectId, id);
    EXPECT_EQ(record.title, QStringLiteral("雨夜"));
    EXPECT_EQ(record.titleSource, WorkbenchProjectTitleSource::model);
    EXPECT_EQ(record.projectVersion, 4);
    EXPECT_EQ(record.currentScriptCopyId, 31);
    EXPECT_EQ(record.progressStep, 3);
    EXPECT_EQ(record.resumeStep, 2);
    EXPECT_EQ(record.context.styleId, 8);
    // The ratio and the context version are not set above; they come from the seeded project's
    // defaults.
    EXPECT_EQ(record.context.videoRatio, QStringLiteral("9:16"));
    EXPECT_EQ(record.context.contextVersion, 1);
}

// The script copy list is the script step's resource; these tests answer it themselves.
class SnapshotTest : public ProjectRepositoryTest {
protected:
    // Takes over the copy list route, so the snapshot's choice of a copy depends on the list given
    // here and not on stored copies.
    void answerCopies(json list) {
        standin().route("GET", kProjectPattern + "/script-copies",
                        [list](const standin::StandinRequest&) { return standin::ok({{"list", list}}); },
                        StandinServer::Access::Bearer);
    }

    // Number and creation time are separate arguments, so a list can hold a copy with a higher
    // number but an earlier time.
    static json copy(std::int64_t id, std::int64_t copyNo, bool current, std::int64_t createdAt) {
        return {{"scriptCopyId", id},   {"scriptCopyName", "副本"},        {"copyNo", copyNo},
                {"scriptVersion", 1},   {"isScriptLocked", false},      {"isStoryboardGenerated", false},
                {"isCurrent", current}, {"createdAt", createdAt}};
    }

    std::size_t countOf(const std::string& method, const std::string& pattern) {
        return standin().requestsMatching(method, pattern).size();
    }
};

TEST_F(SnapshotTest, StepsCurrentCopyAndInputFollowTheRecord) {
    // Neither copy is marked as current, and copy 52 has the higher number but the earlier time, 5
    // against 10. The cases below expect 52, so the choice does not go by the latest creation
    // time.
    answerCopies(json::array({copy(51, 1, false, 10), copy(52, 2, false, 5)}));
    struct Case {
        const char* name;
        std::optional<int> progressStep;
        std::optional<int> resumeStep;
        std::optional<std::int64_t> currentCopy;
        WorkbenchStep currentStep;
        WorkbenchStep progress;
        std::optional<std::int64_t> snapshotCopy;
        bool resolverAsked;
        bool inputLoaded;
    };
    // The record decides what else is read. A copy named in it, here 31, is taken without asking
    // for the list. With progress 3 and resume 1 the project is past the script but opens there,
    // so both the list and the input are read. With progress 4 and no resume step it opens at step
    // 4 and needs no input.
    const Case cases[] = {
        {"no steps, a current copy: step 2, no input", {}, {}, 31, WorkbenchStep::assets, WorkbenchStep::assets, 31,
         false, false},
        {"no steps, no copy: step 1 with input, resolver not asked", {}, {}, {}, WorkbenchStep::script,
         WorkbenchStep::script, {}, false, true},
        {"resume 1, progress 3, no copy: resolver and input", 3, 1, {}, WorkbenchStep::script,
         WorkbenchStep::storyboard, 52, true, true},
        {"progress 4 without resume: resumes at 4", 4, {}, {}, WorkbenchStep::preview, WorkbenchStep::preview, 52,
         true, false},
    };
    auto repository = makeRepository();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto id = seedProject([&c](StandinWorkbenchProject& p) {
            p.progressStep = c.progressStep;
            p.resumeStep = c.resumeStep;
            // An empty optional leaves the field unset in the stored project, which is how the
            // cases without steps or copy come about.
            p.currentScriptCopyId = c.currentCopy;
        });
        // Empties the log after seeding, so that the counts below belong to this case's snapshot
        // alone.
        standin().clearLog();
        const auto snapshot = awaitTask(repository->fetchProjectSnapshotShared(id));
        EXPECT_EQ(snapshot.projectId, id);
        EXPECT_EQ(snapshot.currentStep, c.currentStep);
        EXPECT_EQ(snapshot.progressStep, c.progress);
        EXPECT_EQ(snapshot.currentScriptCopyId, c.snapshotCopy);
        EXPECT_EQ(countOf("GET", kProjectPattern + "/script-copies"), c.resolverAsked ? 1u : 0u);
        EXPECT_EQ(countOf("GET", kProjectPattern + "/input"), c.inputLoaded ? 1u : 0u);
        // The input version is known only when the input was read, so its presence follows the
        // same condition as the request.
        EXPECT_EQ(snapshot.inputVersion.has_value(), c.inputLoaded);
        // Reading a snapshot also records the project's version in the shared registry, where a
        // later write can find it.
        EXPECT_EQ(m_versions->versionOf(id), 1);
    }
}

// The seeded project opens at the script step, so its input is read too. The versions are all
// given different roles: 6 for the input, 9 for the context and 1 for the project, which shows up
// any mix-up between them.
TEST_F(SnapshotTest, InputContextAndFileWinOverTheRecord) {
    const auto id = seedProject([](StandinWorkbenchProject& p) {
        p.inputVersion = 6;
        p.canUploadNewFile = false;
        p.file = {{"id", 77}, {"name", "剧本.md"}, {"size", 120}, {"expiresAt", 1767225600}};
        p.context.contextVersion = 9;
        p.context.videoDuration = 10;
    });
    auto repository = makeRepository();
    const auto snapshot = awaitTask(repository->fetchProjectSnapshotShared(id));
    EXPECT_EQ(snapshot.inputVersion, 6);
    EXPECT_FALSE(snapshot.canUploadNewFile);
    ASSERT_TRUE(snapshot.uploadedFile.has_value());
    EXPECT_EQ(snapshot.uploadedFile->id, 77);
    EXPECT_EQ(snapshot.uploadedFile->name, QStringLiteral("剧本.md"));
    // The service sends the expiry in seconds. Taken as milliseconds, 1767225600 would be a day in
    // January 1970.
    EXPECT_EQ(snapshot.uploadedFile->expiresAt, QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC));
    EXPECT_EQ(snapshot.contextVersion, 9);
    EXPECT_EQ(snapshot.generationSettings.videoDuration, 10);
    EXPECT_EQ(snapshot.version, 1);
    // Both version and projectVersion give the record's version, 1, and neither takes over the 9
    // of the context or the 6 of the input.
    EXPECT_EQ(snapshot.projectVersion, 1);
}

// The input must belong to the project that was asked for and must not be that of a script copy.
// Either mismatch fails the whole snapshot, so foreign input is never merged into it.
TEST_F(SnapshotTest, AnInputOfAnotherProjectOrOfACopyFailsTheSnapshot) {
    const auto id = seedProject();
    struct Case {
        const char* name;
        std::function<void(json&)> change;
    };
    const Case cases[] = {
        {"another project", [](json& input) { input["projectId"] = 999; }},
        {"a script copy's input", [](json& input) { input["scriptCopyId"] = 5; }},
    };
    auto repository = makeRepository();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built from the project's real input, so the identity is the only thing wrong with the
        // answer.
        json input = storedProject(id).inputJson();
        c.change(input);
        standin().route("GET", kProjectPattern + "/input",
                        [input](const standin::StandinRequest&) { return standin::ok(input); },
                        StandinServer::Access::Bearer);
        const auto error = failureOf(repository->fetchProjectSnapshotShared(id));
        EXPECT_EQ(messageOf(error), QStringLiteral("Workbench V2 first-step input identity is invalid"));
    }
}

TEST_F(SnapshotTest, ConcurrentCallersShareOneLoadAndALaterCallLoadsAgain) {
    const auto id = seedProject();
    auto repository = makeRepository();
    // Holding the record request keeps the first load unfinished, so the second call surely
    // arrives while there is something to share.
    standin().injectFault("GET", kProjectPattern, standin::Fault::hold());
    auto first = repository->fetchProjectSnapshotShared(id);
    auto second = repository->fetchProjectSnapshotShared(id);
    // One held request is waited for, and both callers hang on it; the counts below confirm that
    // the second call sent nothing of its own.
    ASSERT_TRUE(corvane::testing::waitUntilHeld(standin(), 1));
    standin().releaseHeldRequests();
    const auto a = awaitTask(first);
    const auto b = awaitTask(second);
    EXPECT_EQ(a, b);
    EXPECT_EQ(countOf("GET", kProjectPattern), 1u);
    EXPECT_EQ(countOf("GET", kProjectPattern + "/input"), 1u);

    // Sharing ends with the load. This call comes after it and sends a second GET, so a finished
    // snapshot is not served as a cached one.
    awaitTask(repository->fetchProjectSnapshotShared(id));
    EXPECT_EQ(countOf("GET", kProjectPattern), 2u);
}

TEST_F(SnapshotTest, FailuresArriveAsAppErrorsAndLeaveNoSharedLoadBehind) {
    const auto id = seedProject();
    auto repository = makeRepository();
    struct Case {
        const char* name;
        standin::Fault fault;
        AppErrorKind kind;
    };
    // Each failure has a different origin, the HTTP status, the envelope's business code or an
    // unreadable body, and must reach the caller under its own kind.
    const Case cases[] = {
        {"not found", standin::Fault::status(404), AppErrorKind::notFound},
        {"business failure", standin::Fault::business("project_archived", "项目已归档"), AppErrorKind::businessRule},
        {"malformed body", standin::Fault::wrongEnvelopeTypes(), AppErrorKind::format},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fault is used up by the failing fetch: after the loop the same route answers
        // normally again without anything being cleared.
        standin().injectFault("GET", kProjectPattern, c.fault);
        const auto error = failureOf(repository->fetchProjectSnapshotShared(id));
        try {
            // An exception pointer does not reveal its type, so it is thrown again here and sorted
            // by the handlers.
            std::rethrow_exception(error);
        } catch (const AppError& appError) {
            EXPECT_EQ(appError.kind(), c.kind);
        } catch (...) {
            ADD_FAILURE() << "not an app error: " << messageOf(error).toStdString();
        }
    }
    // A failed load must be removed from the shared ones. If it stayed, this call would be given
    // the old failure instead of sending a new request.
    EXPECT_NO_THROW(awaitTask(repository->fetchProjectSnapshotShared(id)));

    const auto invalid = failureOf(repository->fetchProjectSnapshotShared(0));
    EXPECT_EQ(messageOf(invalid), QStringLiteral("Project id is required"));
}

TEST_F(ProjectRepositoryTest, CreationSendsSourceKeyAndSettingsAndTheFirstOpeningReadsTheServicesRecord) {
    // The whole struct is compared with the snapshot at the end, so each of these settings has to
    // survive the way to the service and back.
    const WorkbenchProjectGenerationSettings settings{.textModelId = 2,
                                                      .imageModelId = 12,
                                                      .videoModelId = 22,
                                                      .styleId = std::nullopt,
                                                      .videoRatio = QStringLiteral("9:16"),
                                                      .videoResolution = QStringLiteral("1080p"),
                                                      .videoDuration = 5};
    auto repository = makeRepository();
    const auto created =
        awaitTask(repository->createBlankProject(WorkbenchProjectCreateSource::upload, settings));
    // Creation records the version from its own answer, so a write can follow without the project
    // being opened first.
    EXPECT_EQ(m_versions->versionOf(created.projectId), created.projectVersion);

    const auto posts = standin().requestsMatching("POST", "/api/mobile/v2/workbench/projects");
    ASSERT_EQ(posts.size(), 1u);
    const json body = json::parse(posts[0].body);
    EXPECT_EQ(body["createSource"], "home_upload");
    // A uuid in text form has 36 characters: 32 hex digits and 4 hyphens.
    EXPECT_EQ(body["idempotencyKey"].get<std::string>().size(), 36u);
    // A missing style is sent as an explicit null; the key itself is in the body.
    EXPECT_TRUE(body["styleId"].is_null());
    EXPECT_EQ(body["videoResolution"], "1080p");
    EXPECT_EQ(storedProject(created.projectId).context.videoModelId, 22);

    // The page that made the project works on it before anything opens it again.
    editStoredProject(created.projectId, [](standin::StandinWorkbenchProject& project) {
        project.title = "灯塔";
        project.progressStep = 2;
        project.resumeStep = 2;
    });
    // Clears the requests made by the creation, so the log shows what the first opening does by
    // itself.
    standin().clearLog();
    const auto snapshot = awaitTask(repository->fetchProjectSnapshotShared(created.projectId));
    EXPECT_EQ(snapshot.generationSettings, settings);
    EXPECT_EQ(snapshot.title, QStringLiteral("灯塔")) << "the record creation answered stood in for the service's";
    EXPECT_EQ(snapshot.resumeStepNumber, 2);
    // Exactly one record request: the opening asks the service once and does not fall back on the
    // record that creation returned.
    EXPECT_EQ(standin().requestsMatching("GET", kProjectPattern).size(), 1u);
}

TEST_F(ProjectRepositoryTest, ARetriedCreationWithTheSameKeyGivesOneProject) {
    // A fixed generator gives both creations the same idempotency key, which makes the second call
    // look like a retry of the first.
    auto repository = makeRepository({.uuidGenerator = [] { return QStringLiteral("5d3c1f3e-8a51-4d0b-9a4e-0c2a7f1b6e90"); }});
    const auto first = awaitTask(repository->createBlankProject());
    const auto retried = awaitTask(repository->createBlankProject());
    // The service recognises the key and answers with the project it already has, so the two
    // results are equal and the store holds one.
    EXPECT_EQ(retried, first);
    EXPECT_EQ(storedProjectCount(), 1u);

    // The default generator makes a new key per call, so these two creations add two projects to
    // the one above, three in total.
    auto fresh = makeRepository();
    const auto a = awaitTask(fresh->createBlankProject());
    const auto b = awaitTask(fresh->createBlankProject());
    EXPECT_NE(a.projectId, b.projectId) << "each attempt must carry a new key";
    EXPECT_EQ(storedProjectCount(), 3u);
}

TEST_F(ProjectRepositoryTest, TitleIsSentTrimmedAgainstTheVersionReadJustBefore) {
    const auto id = seedProject([](StandinWorkbenchProject& p) { p.projectVersion = 3; });
    // The generated mutation id has blanks around it to show that it is trimmed before sending,
    // just like the title.
    auto repository = makeRepository({.uuidGenerator = [] { return QStringLiteral("  title-mutation  "); }});
    awaitTask(repository->updateProjectTitle(id, QStringLiteral("  雨夜归人  ")));
    const auto puts = standin().requestsMatching("PUT", kProjectPattern + "/title");
    ASSERT_EQ(puts.size(), 1u);
    const json body = json::parse(puts[0].body);
    EXPECT_EQ(body["title"], "雨夜归人");
    // The caller passes no version. The repository reads the stored 3 first and sends it as the
    // expected one; the service accepts it and moves on to 4.
    EXPECT_EQ(body["expectedVersion"], 3);
    EXPECT_EQ(body["clientMutationId"], "title-mutation");
    const auto stored = storedProject(id);
    EXPECT_EQ(stored.title, "雨夜归人");
    EXPECT_EQ(stored.titleSource, "user");
    EXPECT_EQ(stored.projectVersion, 4);
}

TEST_F(ProjectRepositoryTest, ATitleSavedAgainstAStaleVersionIsAConflict) {
    const auto id = seedProject();
    auto repository = makeRepository();
    // Holding the PUT and not the GET lets the rename read version 1 first and then stops it just
    // before the service compares versions.
    standin().injectFault("PUT", kProjectPattern + "/title", standin::Fault::hold());
    auto rename = repository->updateProjectTitle(id, QStringLiteral("新标题"));
    // The wait has to come before the edit below. Without it the rename might read the version
    // after the edit, and there would be no conflict to see.
    ASSERT_TRUE(corvane::testing::waitUntilHeld(standin(), 1));
    editStoredProject(id, [](StandinWorkbenchProject& p) { ++p.projectVersion; });  // renamed elsewhere meanwhile
    standin().releaseHeldRequests();
    const auto error = failureOf(std::move(rename));
    try {
        std::rethrow_exception(error);
    } catch (const ConflictError&) {
    } catch (...) {
        ADD_FAILURE() << "expected a conflict, got: " << messageOf(error).toStdString();
    }
    // The refused rename leaves the stored title as it was seeded.
    EXPECT_EQ(storedProject(id).title, "");
}

TEST_F(ProjectRepositoryTest, BadIdsAndMutationIdsAreRefusedBeforeAnyRequest) {
    const auto id = seedProject();
    // One character over the limit of 64.
    const auto tooLong = [] { return QString(65, u'a'); };
    const auto blanks = [] { return QStringLiteral("    "); };
    struct Case {
        const char* name;
        // Each case gets the fixture and builds its own repository, since some of them need a
        // generator that returns a bad id.
        std::function<std::exception_ptr(ProjectFixture&)> call;
        const char* argument;
        const char* message;
    };
    const Case cases[] = {
        {"record of project 0",
         [](ProjectFixture& f) { return failureOf(f.makeRepository()->fetchProjectRecord(0)); }, "projectId",
         "must be positive"},
        {"input of project -3",
         [](ProjectFixture& f) { return failureOf(f.makeRepository()->fetchProjectInput(-3)); }, "projectId",
         "must be positive"},
        {"input of copy 0",
         [id](ProjectFixture& f) { return failureOf(f.makeRepository()->fetchProjectInput(id, 0)); }, "scriptCopyId",
         "must be positive"},
        {"creation from an unknown source",
         [](ProjectFixture& f) {
             // A value outside the enumerators stands for an unsupported source; it has to be
             // refused, as it has no text to send for it.
             return failureOf(f.makeRepository()->createBlankProject(static_cast<WorkbenchProjectCreateSource>(9)));
         },
         "createSource", "is not supported"},
        {"creation key of 65 characters",
         [tooLong](ProjectFixture& f) {
             // The creation key goes through the same check as a mutation id, so the error names
             // clientMutationId although the request body calls it idempotencyKey.
             return failureOf(f.makeRepository({.uuidGenerator = tooLong})->createBlankProject());
         },
         "clientMutationId", "must contain between 1 and 64 characters"},
        {"title of project 0",
         [](ProjectFixture& f) { return failureOf(f.makeRepository()->updateProjectTitle(0, QStringLiteral("t"))); },
         "projectId", "must be positive"},
        {"blank title",
         [id](ProjectFixture& f) { return failureOf(f.makeRepository()->updateProjectTitle(id, QStringLiteral(" "))); },
         "title", "must not be blank"},
        {"step of project 0",
         [](ProjectFixture& f) { return failureOf(f.makeRepository()->switchCurrentStep(0, 2)); }, "projectId",
         "must be positive"},
        {"step 5", [id](ProjectFixture& f) { return failureOf(f.makeRepository()->switchCurrentStep(id, 5)); },
         "step", "must be between 1 and 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With an empty log before the call, an empty log afterwards proves that the argument was
        // refused before anything was sent, reads included.
        standin().clearLog();
        const auto error = c.call(*this);
        try {
            std::rethrow_exception(error);
        } catch (const ArgumentError& argumentError) {
            EXPECT_EQ(argumentError.name(), QLatin1String(c.argument));
            EXPECT_EQ(argumentError.message(), QLatin1String(c.message));
        } catch (...) {
            ADD_FAILURE() << "expected an argument error, got: " << messageOf(error).toStdString();
        }
        EXPECT_TRUE(workbenchRequests().empty());
    }

    // A title rename reads the version first; a blank mutation id stops it before the PUT.
    standin().clearLog();
    const auto error = argumentErrorOf(makeRepository({.uuidGenerator = blanks})->updateProjectTitle(id, QStringLiteral("t")));
    // Unlike the cases above, the version GET may have been sent here, so the check looks at the
    // PUT alone.
    EXPECT_EQ(error.name(), QStringLiteral("clientMutationId"));
    EXPECT_TRUE(standin().requestsMatching("PUT", kProjectPattern + "/title").empty());
}

TEST_F(ProjectRepositoryTest, CurrentStepIsStoredAndItsAnswerChecked) {
    const auto id = seedProject([](StandinWorkbenchProject& p) { p.progressStep = 2; });
    auto repository = makeRepository();
    const auto result = awaitTask(repository->switchCurrentStep(id, 3));
    // The number 3 goes out and comes back as the storyboard step, after the answer's project id
    // and step have been checked.
    EXPECT_EQ(result, (CurrentStepResult{.projectId = id, .step = WorkbenchStep::storyboard}));
    EXPECT_EQ(json::parse(standin().requestsMatching("PUT", kProjectPattern + "/current-step").at(0).body),
              json({{"step", 3}}));
    EXPECT_EQ(storedProject(id).resumeStep, 3);
    // Progress was seeded as 2 and follows the move to step 3, so going forward raises it along
    // with the resume step.
    EXPECT_EQ(storedProject(id).progressStep, 3);

    struct Case {
        const char* name;
        json answer;
        const char* message;
    };
    // Step 5 and a foreign project share one message, as both make the answer's identity invalid;
    // a missing step is caught earlier, when the field is read.
    const Case cases[] = {
        {"resume step 5", {{"projectId", id}, {"resumeStep", 5}}, "workbench current step returned invalid identity"},
        {"another project", {{"projectId", id + 1}, {"resumeStep", 2}},
         "workbench current step returned invalid identity"},
        {"resume step missing", {{"projectId", id}},
         "workbench current step returned invalid positive integer field resumeStep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The envelope itself is a success, so the refusal can come only from the check of the
        // data inside it.
        standin().injectFault("PUT", kProjectPattern + "/current-step", standin::Fault::answerWith(standin::ok(c.answer)));
        EXPECT_EQ(messageOf(failureOf(repository->switchCurrentStep(id, 2))).toStdString(), c.message);
    }
}

TEST_F(ProjectRepositoryTest, ProjectsAreBearerProtectedAndPerUser) {
    const auto id = seedProject();
    // Signed in as another user but given the same version registry, so the two repositories
    // differ in their token and not in what they know.
    auto stranger = std::make_unique<WorkbenchV2ProjectRepository>(clientFor("7002"), m_versions);
    const auto error = failureOf(stranger->fetchProjectSnapshotShared(id));
    try {
        std::rethrow_exception(error);
    } catch (const NotFoundError&) {
    } catch (...) {
        ADD_FAILURE() << "another user's project was served: " << messageOf(error).toStdString();
    }

    // The project's own user fails too once the access tokens have expired, and with a different
    // error type than the stranger.
    standin().auth().expireAllAccessTokens();
    const auto expired = failureOf(makeRepository()->fetchProjectSnapshotShared(id));
    try {
        std::rethrow_exception(expired);
    } catch (const UnauthorizedError&) {
    } catch (...) {
        ADD_FAILURE() << "served without a valid token: " << messageOf(expired).toStdString();
    }
}

TEST_F(ProjectRepositoryTest, WithoutAClientEveryCallIsUnavailable) {
    // A repository may be built without a client; the failure comes with the call. The ids and the
    // title below are valid, so the missing client is the one thing that can fail.
    WorkbenchV2ProjectRepository repository(nullptr, m_versions);
    EXPECT_EQ(messageOf(failureOf(repository.fetchProjectSnapshotShared(1))),
              QStringLiteral("Workbench V2 project API is unavailable"));
    EXPECT_EQ(messageOf(failureOf(repository.createBlankProject())),
              QStringLiteral("Workbench V2 project API is unavailable"));
    EXPECT_EQ(messageOf(failureOf(repository.updateProjectTitle(1, QStringLiteral("t")))),
              QStringLiteral("Workbench V2 project API is unavailable"));
}

TEST(ProjectVersionRegistryTest, RecordsIdsAndForgetsVersionsThatAreNotPositive) {
    ProjectVersionRegistry registry;
    registry.record(7, 3);
    EXPECT_EQ(registry.versionOf(7), 3);
    // Version 0 wipes the 3 recorded before but keeps the id, so a project can be known without a
    // known version.
    registry.record(7, 0);
    EXPECT_TRUE(registry.isKnown(7));
    EXPECT_FALSE(registry.versionOf(7).has_value());

    // Given no registry, the repository still has one to record into, as the reads through
    // versions() show.
    WorkbenchV2ProjectRepository repository(nullptr, nullptr);
    repository.recordProjectVersion(8, 5);
    EXPECT_EQ(repository.versions().versionOf(8), 5);
    // An empty version acts like the 0 above: the id stays known and the 5 is forgotten.
    repository.recordProjectVersion(8, std::nullopt);
    EXPECT_TRUE(repository.versions().isKnown(8));
    EXPECT_FALSE(repository.versions().versionOf(8).has_value());
    // A bad id throws straight from this call, as there is no task to await, and the version 1
    // beside it does not help.
    EXPECT_THROW(repository.recordProjectVersion(0, 1), ValidationError);
}

}  // namespace
}  // namespace corvane
