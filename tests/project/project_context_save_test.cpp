#include "app/workbench/core/workbench_project_generation_settings_save.h"

#include "app/core/api_envelope.h"
#include "app/core/app_exceptions.h"
#include "app/workbench/core/workbench_project_generation_settings.h"
#include "app/workbench/core/workbench_state.h"
#include "standin/fault.h"
#include "tests/support/project_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

using corvane::testing::awaitTask;
using corvane::testing::failureOf;
using corvane::testing::messageOf;
using corvane::testing::ProjectFixture;
using nlohmann::json;
using standin::StandinWorkbenchProject;

const std::string kContextPattern = "/api/mobile/v2/workbench/projects/{id}/context";
const std::string kProjectPattern = "/api/mobile/v2/workbench/projects/{id}";

// These values match the context of a freshly seeded project at version 1, so a save based on them
// goes through without a reload. Changing them here without the seed would turn the local saves
// into conflicts or wrong differences.
WorkbenchProjectGenerationSettings baseSettings() {
    return {.textModelId = 1,
            .imageModelId = 11,
            .videoModelId = 21,
            .styleId = std::nullopt,
            .videoRatio = QStringLiteral("9:16"),
            .videoResolution = QStringLiteral("720p"),
            .videoDuration = 5};
}

TEST(ContextChangeSetTest, ChangedFieldsKeepTheWireOrderAndANoneStyleAsNull) {
    auto next = baseSettings();
    auto base = baseSettings();
    base.styleId = 4;
    // The wanted settings come first, the base second. Going from style 4 to none yields styleId
    // with null instead of leaving the field out, so that clearing a style differs from not
    // touching it.
    EXPECT_EQ(changedFields(next, base), (WorkbenchContextChangeSet{{QStringLiteral("styleId"), nullptr}}));
    EXPECT_NO_THROW(checkContextChangeSet(changedFields(next, base)));
    EXPECT_TRUE(changedFields(next, next).empty());

    // All seven fields now differ from base, the style too, as base has held 4 since the first
    // part.
    next = {.textModelId = 2,
            .imageModelId = 12,
            .videoModelId = 22,
            .styleId = 3,
            .videoRatio = QStringLiteral("16:9"),
            .videoResolution = QStringLiteral("1080p"),
            .videoDuration = 10};
    WorkbenchContextChangeSet names;
    // Values are blanked so that the comparison covers just the field names and their order.
    for (const auto& change : changedFields(next, base)) names.push_back({change.field, nullptr});
    const WorkbenchContextChangeSet expected{{QStringLiteral("textModelId"), nullptr},  {QStringLiteral("imageModelId"), nullptr},
                                             {QStringLiteral("videoModelId"), nullptr}, {QStringLiteral("styleId"), nullptr},
                                             {QStringLiteral("videoRatio"), nullptr},   {QStringLiteral("videoResolution"), nullptr},
                                             {QStringLiteral("videoDuration"), nullptr}};
    EXPECT_EQ(names, expected);
}

// Each bad set must raise an ArgumentError that names the argument at fault. With several faults
// the first one counts: the set with "aspect" also holds a blank ratio, which goes unreported.
TEST(ContextChangeSetTest, TheCheckNamesTheFirstFault) {
    struct Case {
        const char* name;
        WorkbenchContextChangeSet changes;
        const char* argument;  // nullptr: the set passes
        const char* message;
    };
    // A wrong type gets the same message as a bad value: 720 as a number fails like a blank text,
    // and the real 3.0 fails as an id although it is whole. Null is allowed for ids, where it
    // means none.
    const Case cases[] = {
        {"empty", {}, "changedFields", "must not be empty"},
        {"unknown field first", {{QStringLiteral("aspect"), "9:16"}, {QStringLiteral("videoRatio"), " "}},
         "changedFields", "is not accepted by the V2 context contract"},
        {"blank ratio", {{QStringLiteral("videoRatio"), "   "}}, "videoRatio", "must be a non-blank string"},
        {"resolution as a number", {{QStringLiteral("videoResolution"), 720}}, "videoResolution",
         "must be a non-blank string"},
        {"model id zero", {{QStringLiteral("textModelId"), 0}}, "textModelId", "must be a positive id"},
        {"duration as text", {{QStringLiteral("videoDuration"), "5"}}, "videoDuration", "must be a positive id"},
        {"style as a real", {{QStringLiteral("styleId"), 3.0}}, "styleId", "must be a positive id"},
        {"null ids pass", {{QStringLiteral("styleId"), nullptr}, {QStringLiteral("imageModelId"), nullptr}}, nullptr,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            checkContextChangeSet(c.changes);
            // Reached only when the check did not throw, so a case that names an argument fails
            // here.
            EXPECT_EQ(c.argument, nullptr) << "accepted";
        } catch (const ArgumentError& error) {
            // Has to stop the case at once, because the lines below build strings from argument
            // and message, which are null for a passing set.
            ASSERT_NE(c.argument, nullptr) << error.toString().toStdString();
            EXPECT_EQ(error.name(), QLatin1String(c.argument));
            EXPECT_EQ(error.message(), QLatin1String(c.message));
        }
    }
}

class ContextSaveTest : public ProjectFixture {
public:
    // Members are initialised in the order of their declaration, so m_repository has to stay
    // declared before m_service, which is built over it.
    ContextSaveTest()
        : m_repository(std::shared_ptr<WorkbenchV2ProjectRepository>(makeRepository())),
          m_service(ProjectContextSaveService::over(m_repository)) {}

    std::size_t count(const std::string& method, const std::string& pattern) {
        return standin().requestsMatching(method, pattern).size();
    }
    // The index counts context PUTs since the log was last cleared, from 0. An index beyond the
    // sends made throws and fails the test.
    json contextBody(std::size_t index) {
        return json::parse(standin().requestsMatching("PUT", kContextPattern).at(index).body);
    }

    std::shared_ptr<WorkbenchV2ProjectRepository> m_repository;
    ProjectContextSaveService m_service;
};

TEST_F(ContextSaveTest, ALocalSaveSendsOnlyTheChangedFieldsAgainstTheKnownVersion) {
    const auto id = seedProject();
    auto next = baseSettings();
    next.videoDuration = 10;
    // The false asks for no forced reload; baseSettings() and 1 are what the caller believes the
    // server holds. With both known, the change goes out without a read first.
    const auto record = awaitTask(saveProjectContextChanges(m_service, false, baseSettings(), 1, id, next));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->context.settings(), next);
    EXPECT_EQ(record->context.contextVersion, 2);
    const json body = contextBody(0);
    // Three entries are the one changed field, the expected version and the mutation id; the six
    // unchanged settings stay out of the body.
    EXPECT_EQ(body.size(), 3u);
    EXPECT_EQ(body["videoDuration"], 10);
    EXPECT_EQ(body["expectedContextVersion"], 1);
    EXPECT_EQ(body["clientMutationId"].get<std::string>().size(), 36u);
    EXPECT_EQ(count("GET", kProjectPattern), 0u);
}

TEST_F(ContextSaveTest, NothingDifferingSendsNothing) {
    const auto id = seedProject();
    const auto record = awaitTask(saveProjectContextChanges(m_service, false, baseSettings(), 1, id, baseSettings()));
    // An empty difference ends the save with no record, which finishContextSave must be able to
    // tell from a saved one.
    EXPECT_FALSE(record.has_value());
    EXPECT_TRUE(workbenchRequests().empty());
}

TEST_F(ContextSaveTest, AStaleVersionIsReloadedAndTheRecomputedChangesResentOnce) {
    // Changed elsewhere: another image model and two saves later.
    const auto id = seedProject([](StandinWorkbenchProject& p) {
        p.context.imageModelId = 12;
        p.context.contextVersion = 3;
    });
    auto next = baseSettings();
    next.videoDuration = 10;
    // The first PUT carries duration 10 and expects version 1, but the server is at 3 and refuses.
    // The reload shows image model 12, so the difference is computed anew against that: image
    // model 11 and duration 10, expecting 3, which leaves version 4. The wanted settings win as a
    // whole, including over a field changed elsewhere.
    const auto record = awaitTask(saveProjectContextChanges(m_service, false, baseSettings(), 1, id, next));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->context.settings(), next);
    EXPECT_EQ(record->context.contextVersion, 4);

    ASSERT_EQ(count("PUT", kContextPattern), 2u);
    EXPECT_EQ(count("GET", kProjectPattern), 1u);
    const json resent = contextBody(1);
    EXPECT_EQ(resent["expectedContextVersion"], 3);
    EXPECT_EQ(resent["imageModelId"], 11);
    EXPECT_EQ(resent["videoDuration"], 10);
    EXPECT_NE(resent["clientMutationId"], contextBody(0)["clientMutationId"]) << "a new attempt needs a new id";
}

TEST_F(ContextSaveTest, WhenTheServerAlreadyHoldsTheWantedSettingsNothingMoreIsSent) {
    auto next = baseSettings();
    next.videoRatio = QStringLiteral("16:9");
    const auto id = seedProject([](StandinWorkbenchProject& p) {
        p.context.videoRatio = "16:9";
        p.context.contextVersion = 2;
    });
    const auto record = awaitTask(saveProjectContextChanges(m_service, false, baseSettings(), 1, id, next));
    ASSERT_TRUE(record.has_value());
    // The PUT expecting version 1 is refused at version 2, and the reload already shows 16:9.
    // Nothing is left to send, so the reloaded record is returned, and the caller still learns the
    // newer version.
    EXPECT_EQ(record->context.contextVersion, 2);
    EXPECT_EQ(count("PUT", kContextPattern), 1u);
    EXPECT_EQ(count("GET", kProjectPattern), 1u);
}

TEST_F(ContextSaveTest, ASecondConflictGoesToTheCallerWithoutAThirdSend) {
    const auto id = seedProject();
    auto next = baseSettings();
    next.videoDuration = 10;
    struct Case {
        const char* name;
        bool forceReload;
        std::optional<std::int64_t> contextVersion;
        std::size_t reads;
    };
    // A plain local save reads once, between its two sends. A forced reload or an unknown version
    // adds a read before the first send, which makes two.
    const Case cases[] = {
        {"local save", false, 1, 1},
        {"forced reload", true, 1, 2},
        {"no known version", false, std::nullopt, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standin().clearLog();
        // Two uses cover the first send and the resend. As neither PUT is applied, the project
        // keeps its version and can serve the next case.
        standin().injectFault("PUT", kContextPattern, standin::Fault::business(kProjectContextChangedCode), 2);
        const auto error =
            failureOf(saveProjectContextChanges(m_service, c.forceReload, baseSettings(), c.contextVersion, id, next));
        EXPECT_TRUE(isProjectContextConflict(error)) << messageOf(error).toStdString();
        EXPECT_EQ(count("PUT", kContextPattern), 2u);
        EXPECT_EQ(count("GET", kProjectPattern), c.reads);
        standin().clearFaults();
    }
}

TEST_F(ContextSaveTest, OtherFailuresAreNotRetried) {
    const auto id = seedProject();
    auto next = baseSettings();
    next.videoDuration = 10;
    // Only the code for a changed context leads to a reload; this one ends the save after a single
    // PUT and keeps the server's code and message in the exception.
    standin().injectFault("PUT", kContextPattern, standin::Fault::business("model_unavailable", "模型暂不可用"));
    const auto error = failureOf(saveProjectContextChanges(m_service, false, baseSettings(), 1, id, next));
    EXPECT_EQ(messageOf(error).toStdString(),
              "WorkbenchV2BusinessException(workbench project context, model_unavailable, 模型暂不可用)");
    EXPECT_EQ(count("PUT", kContextPattern), 1u);
    EXPECT_EQ(count("GET", kProjectPattern), 0u);
}

TEST_F(ContextSaveTest, PutChecksEverythingBeforeSending) {
    const auto id = seedProject();
    const WorkbenchContextChangeSet duration{{QStringLiteral("videoDuration"), 10}};
    struct Case {
        const char* name;
        std::int64_t projectId;
        WorkbenchContextChangeSet changes;
        std::int64_t expectedContextVersion;
        QString clientMutationId;
        const char* argument;
        const char* message;
    };
    // Each row spoils one argument and leaves the others valid, so the reported name can come from
    // that argument alone. The id of 65 characters is one over the limit.
    const Case cases[] = {
        {"project 0", 0, duration, 1, QStringLiteral("m-1"), "projectId", "must be positive"},
        {"version 0", id, duration, 0, QStringLiteral("m-1"), "expectedContextVersion", "must be positive"},
        {"no changes", id, {}, 1, QStringLiteral("m-1"), "changedFields", "must not be empty"},
        {"blank ratio", id, {{QStringLiteral("videoRatio"), " "}}, 1, QStringLiteral("m-1"), "videoRatio",
         "must be a non-blank string"},
        {"mutation id of blanks", id, duration, 1, QStringLiteral("   "), "clientMutationId",
         "must contain between 1 and 64 characters"},
        {"mutation id of 65", id, duration, 1, QString(65, u'm'), "clientMutationId",
         "must contain between 1 and 64 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = failureOf(
            putProjectContext(m_api, c.projectId, c.changes, c.expectedContextVersion, c.clientMutationId));
        try {
            std::rethrow_exception(error);
        } catch (const ArgumentError& argumentError) {
            EXPECT_EQ(argumentError.name(), QLatin1String(c.argument));
            EXPECT_EQ(argumentError.message(), QLatin1String(c.message));
        } catch (...) {
            ADD_FAILURE() << "expected an argument error, got: " << messageOf(error).toStdString();
        }
    }
    // Must come before the accepted call below, which does send a request.
    EXPECT_TRUE(workbenchRequests().empty());

    // The id is trimmed before it is measured: 2 blanks, 64 letters and 1 blank make 67
    // characters, yet 64 remain, so it passes and is sent without the blanks.
    awaitTask(putProjectContext(m_api, id, duration, 1, QStringLiteral("  ") + QString(64, QLatin1Char('m')) + QLatin1Char(' ')));
    EXPECT_EQ(contextBody(0)["clientMutationId"], std::string(64, 'm'));
}

TEST(ContextSaveStateTest, TheSaveUpdatesTheStateThroughItsThreeSteps) {
    WorkbenchState state;
    state.generationSettings = baseSettings();
    state.contextVersion = 1;
    auto next = baseSettings();
    next.videoDuration = 10;
    WorkbenchProjectRecord record;
    // The record differs from both the base and the wanted settings, so each case below shows
    // which source the final state was taken from.
    record.context = {.textModelId = 2, .imageModelId = 12, .videoModelId = 22, .videoRatio = QStringLiteral("16:9"),
                      .videoResolution = QStringLiteral("1080p"), .videoDuration = 10, .contextVersion = 7};

    const auto saving = markContextSaving(state);
    EXPECT_TRUE(saving.savingGenerationSettings);

    struct Case {
        const char* name;
        std::optional<WorkbenchProjectRecord> record;
        bool keepLocal;
        WorkbenchProjectGenerationSettings settings;
        std::int64_t contextVersion;
    };
    // A record brings its own settings and version 7. Without one nothing was sent, so the version
    // stays 1, and keepLocal decides between the wanted settings and the ones the state already
    // had.
    const Case cases[] = {
        {"with the service's record", record, false, record.context.settings(), 7},
        {"nothing sent, kept locally", std::nullopt, true, next, 1},
        {"nothing sent, not kept", std::nullopt, false, baseSettings(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto finished = finishContextSave(saving, c.record, c.keepLocal, next);
        EXPECT_FALSE(finished.savingGenerationSettings);
        EXPECT_EQ(finished.generationSettings, c.settings);
        EXPECT_EQ(finished.contextVersion, c.contextVersion);
    }

    const auto failed = failContextSave(saving);
    EXPECT_FALSE(failed.savingGenerationSettings);
    EXPECT_EQ(failed.notice, QStringLiteral("配置保存失败，请重试"));
    // A failure clears the saving flag and sets a notice but leaves the settings as they were
    // before the save, so the wanted values are not shown as saved.
    EXPECT_EQ(failed.generationSettings, state.generationSettings);
}

}  // namespace
}  // namespace corvane
