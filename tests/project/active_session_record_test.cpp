/*
 * Checks how a workbench session is written to JSON, read back under schema versions 1 to 3, and
 * refused when malformed. Two sample sessions, one bound to a project and one holding a local
 * draft, feed the tests, which change a copy of their JSON or call copyWith on them. Reading goes
 * through parseActiveSessionRecord, and failureOf turns its exceptions into text that a table can
 * compare. The last tests cover time zones, episode limits, the rules copyWith keeps and the
 * preference key of a session.
 */
#include "app/core/app_exceptions.h"
#include "app/workbench/core/workbench_active_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace corvane {
namespace {

// The text needs its Z. Qt takes an ISO time without a zone as local time, and toUTC() would then
// shift it by the machine's offset.
QDateTime utc(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toUTC(); }

// A valid project session that the malformed cases edit by index, so the order of the references
// matters: 0 is project-scoped, 1 is copy-scoped with a copy id. Both carry the session's own
// project id, 12, as the session's rules demand. The 250 milliseconds show that fractions of a
// second survive writing.
WorkbenchActiveSession projectSession() {
    return {.sessionId = QStringLiteral("s-1"),
            .projectId = 12,
            .projectTitle = QStringLiteral("雨夜"),
            .currentStep = WorkbenchStep::storyboard,
            .contentVersion = 4,
            .updatedAt = utc("2026-03-01T08:30:00.250Z"),
            .localDraft = std::nullopt,
            .taskRefs = {{.taskId = 91,
                          .scopeKind = WorkbenchTaskScopeKind::project,
                          .projectId = 12,
                          .scriptCopyId = std::nullopt,
                          .type = WorkbenchRecoverableTaskType::storyboardGeneration,
                          .startedAt = utc("2026-03-01T08:29:00Z")},
                         {.taskId = 92,
                          .scopeKind = WorkbenchTaskScopeKind::copy,
                          .projectId = 12,
                          .scriptCopyId = 5,
                          .type = WorkbenchRecoverableTaskType::export_,
                          .startedAt = utc("2026-03-01T08:29:30Z")}}};
}

// Has no project id and no task references, because a session is tied either to a project or to a
// local draft, not to both.
WorkbenchActiveSession draftSession() {
    return {.sessionId = QStringLiteral("d-1"),
            .updatedAt = utc("2026-03-01T09:00:00Z"),
            .localDraft = WorkbenchLocalDraft{.projectTitle = QStringLiteral("新剧"),
                                              .ideaText = QStringLiteral("一个雨夜的故事"),
                                              .pastedScriptText = QString(),
                                              .episodeLimit = EpisodeLimit::of(6),
                                              .aspectRatio = QStringLiteral("16:9"),
                                              .styleId = QStringLiteral("3")}};
}

// The persisted form of a session, as another version of the app may have written it.
nlohmann::json recordOf(const WorkbenchActiveSession& session, int schemaVersion) {
    // Only the version number changes; the body remains what toJson() writes today.
    auto json = session.toJson();
    json["schemaVersion"] = schemaVersion;
    return json;
}

// The message of the format failure a record gives, with the cause of an invalid one.
std::string failureOf(const nlohmann::json& record) {
    try {
        // A broken session rule arrives as ActiveSessionRecordError and gives "message / cause",
        // while a bad field or schema version gives its message alone. Any other exception type
        // passes through and fails the test.
        parseActiveSessionRecord(record);
    } catch (const ActiveSessionRecordError& error) {
        return (error.message() + QStringLiteral(" / ") + error.cause()).toStdString();
    } catch (const WorkbenchDataException& error) {
        return error.message().toStdString();
    }
    // Reached when the record was accepted, so a missing refusal shows up as "read" against the
    // expected message.
    return "read";
}

TEST(ActiveSessionRecordTest, WritesSchemaThreeAndReadsEverySchemaBack) {
    const auto written = projectSession().toJson();
    EXPECT_EQ(written["schemaVersion"], 3);
    EXPECT_EQ(written["currentStep"], "storyboard");
    EXPECT_EQ(written["updatedAt"], "2026-03-01T08:30:00.250Z");
    // The enumerator is export_ because export is a C++ keyword; the record holds the plain word.
    EXPECT_EQ(written["taskRefs"][1]["type"], "export");
    // The limit is stored as text, "6", and not as a JSON number.
    EXPECT_EQ(draftSession().toJson()["localDraft"]["episodeLimit"], "6");
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items()) keys.push_back(key);
    // Eight session fields and the schema version. The unset localDraft is counted too, so empty
    // fields are written rather than left out, and a field added to the record makes this check
    // fail.
    EXPECT_EQ(keys.size(), 9u);

    struct Case {
        const char* name;
        WorkbenchActiveSession session;
        int schemaVersion;
        std::function<void(WorkbenchActiveSession&)> expect;  // what an older schema reads differently
    };
    WorkbenchActiveSession legacyProject = projectSession();
    legacyProject.taskRefs.pop_back();  // a copy reference with its copy id cannot be read as a project one
    const std::vector<Case> cases = {
        {"project session, schema 3", projectSession(), 3, {}},
        {"draft session, schema 3", draftSession(), 3, {}},
        {"project session, schema 2", legacyProject, 2, {}},
        {"draft session, schema 1", draftSession(), 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The text form is what the preferences hold.
        const auto text = recordOf(c.session, c.schemaVersion).dump();
        const auto read = parseActiveSessionRecord(nlohmann::json::parse(text));
        EXPECT_EQ(read, c.session);
        // Whatever version was read, writing the session again gives schema 3, so an old record is
        // upgraded on its next save.
        EXPECT_EQ(read.toJson()["schemaVersion"], 3);
    }

    auto userRef = projectSession().toJson();
    userRef["taskRefs"][0]["scopeKind"] = "user";
    // The copy reference has to go, since its scriptCopyId is refused under schema 2 and the scope
    // of the first reference would never be compared.
    userRef["taskRefs"].erase(1);
    userRef["schemaVersion"] = 2;
    EXPECT_EQ(parseActiveSessionRecord(userRef).taskRefs[0].scopeKind, WorkbenchTaskScopeKind::project)
        << "an older schema's references are project references, whatever they say";
}

TEST(ActiveSessionRecordTest, RefusesMalformedRecordsNamingTheFieldOrTheRuleBroken) {
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> edit;
        std::string failure;
    };
    // Each edit breaks a valid project record in one way. The type of the version counts as well
    // as its value: 3.0 is a floating-point number in JSON and is refused although it equals 3.
    const std::vector<Case> cases = {
        {"schema 4", [](auto& r) { r["schemaVersion"] = 4; }, "Unsupported active-session schema version."},
        {"schema as text", [](auto& r) { r["schemaVersion"] = "3"; }, "Unsupported active-session schema version."},
        {"schema 3.0", [](auto& r) { r["schemaVersion"] = 3.0; }, "Unsupported active-session schema version."},
        {"draft as list", [](auto& r) { r["localDraft"] = nlohmann::json::array(); }, "localDraft must be an object or null."},
        {"no task references", [](auto& r) { r.erase("taskRefs"); }, "taskRefs must be a list."},
        {"null task references", [](auto& r) { r["taskRefs"] = nullptr; }, "taskRefs must be a list."},
        {"session id as number", [](auto& r) { r["sessionId"] = 7; }, "sessionId must be a string."},
        {"project id 0", [](auto& r) { r["projectId"] = 0; }, "projectId must be a positive integer or null."},
        {"title as number", [](auto& r) { r["projectTitle"] = 1; }, "projectTitle must be a string."},
        {"unknown step", [](auto& r) { r["currentStep"] = "export"; }, "currentStep is invalid."},
        {"version as text", [](auto& r) { r["contentVersion"] = "4"; }, "contentVersion must be a positive integer or null."},
        {"time without zone", [](auto& r) { r["updatedAt"] = "2026-03-01T08:30:00"; }, "updatedAt must be a UTC timestamp."},
        {"time not a date", [](auto& r) { r["updatedAt"] = "yesterday"; }, "updatedAt must be a UTC timestamp."},
        {"reference not an object", [](auto& r) { r["taskRefs"][0] = 91; }, "Each taskRef must be an object."},
        {"reference scope unknown", [](auto& r) { r["taskRefs"][0]["scopeKind"] = "team"; }, "scopeKind is invalid."},
        {"reference task id 0", [](auto& r) { r["taskRefs"][0]["taskId"] = 0; }, "taskId must be a positive integer."},
        {"copy reference without copy", [](auto& r) { r["taskRefs"][1]["scriptCopyId"] = nullptr; },
         "scriptCopyId must be a positive integer."},
        {"reference type unknown", [](auto& r) { r["taskRefs"][0]["type"] = "dubbing"; }, "type is invalid."},
        {"reference of another project", [](auto& r) { r["taskRefs"][0]["projectId"] = 13; },
         "Invalid active-session record. / Task references must belong to the session project."},
        {"user reference in a project session",
         [](auto& r) {
             r["taskRefs"][0]["scopeKind"] = "user";
             // The project id is cleared along with the scope, so the refusal comes from the
             // session's ownership rule and not from a project id of the wrong value.
             r["taskRefs"][0]["projectId"] = nullptr;
         },
         "Invalid active-session record. / Task references must belong to the session project."},
        {"schema 2 copy reference", [](auto& r) { r["schemaVersion"] = 2; },
         "Invalid active-session record. / A project task reference cannot contain scriptCopyId."},
        {"blank session id", [](auto& r) { r["sessionId"] = "  "; },
         "Invalid active-session record. / Invalid argument (sessionId): must not be empty: \"  \""},
        {"project session with a draft", [](auto& r) { r["localDraft"] = draftSession().localDraft->toJson(); },
         "Invalid active-session record. / A project session cannot contain a local draft."},
        {"draft missing a key",
         [](auto& r) {
             // A draft is not allowed beside a project, so the project id and the references are
             // removed first. The missing styleId is then the one thing wrong.
             r["projectId"] = nullptr;
             r["taskRefs"] = nlohmann::json::array();
             auto draft = draftSession().localDraft->toJson();
             draft.erase("styleId");
             r["localDraft"] = draft;
         },
         "styleId must be a string."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so no edit carries over into the next.
        auto record = projectSession().toJson();
        c.edit(record);
        EXPECT_EQ(failureOf(record), c.failure);
    }
}

TEST(ActiveSessionRecordTest, ReadsTimesWithAnOffsetInUtcAndEpisodeLimitsByTheirFirstNumber) {
    auto record = projectSession().toJson();
    // 16:30 at eight hours ahead of UTC is 08:30 UTC.
    record["updatedAt"] = "2026-03-01T16:30:00+08:00";
    const auto read = parseActiveSessionRecord(record);
    EXPECT_EQ(read.updatedAt, utc("2026-03-01T08:30:00Z"));
    // Comparing two QDateTime values compares the instants, so the line above would also pass for
    // a time kept in another zone. The UTC form needs its own check.
    EXPECT_EQ(read.updatedAt.timeSpec(), Qt::UTC);

    EXPECT_EQ(parseEpisodeLimit(QStringLiteral("12集")), EpisodeLimit::of(12));
    // Text without a positive number at its start means automatic: "-5" is not read as 5, and "0"
    // is no limit of zero.
    for (const char* automatic : {"auto", "0", "-5", ""}) {
        SCOPED_TRACE(automatic);
        EXPECT_TRUE(parseEpisodeLimit(QString::fromLatin1(automatic)).isAuto());
    }
    // Parsing text turns 0 into automatic, whereas the checked conversion from a number refuses
    // it.
    EXPECT_THROW(checkedEpisodeLimit(0), ArgumentError);
}

TEST(ActiveSessionRecordTest, CopyWithKeepsTheSessionsRules) {
    const auto session = projectSession();
    // Written as try and catch because the message is compared too, which EXPECT_THROW alone does
    // not do.
    try {
        session.copyWith({.contentVersion = 3, .clearContentVersion = true});
        ADD_FAILURE() << "setting and clearing the version together is refused";
    } catch (const ArgumentError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Cannot set and clear contentVersion together."));
    }
    // A field left out of the changes keeps its value, as sessionId does below, so emptying one
    // needs a separate clear flag.
    EXPECT_FALSE(session.copyWith({.clearContentVersion = true}).contentVersion);
    EXPECT_EQ(session.copyWith({.currentStep = WorkbenchStep::preview}).sessionId, session.sessionId);
    EXPECT_THROW(session.copyWith({.localDraft = WorkbenchLocalDraft{}}), ArgumentError)
        << "a project session cannot take a draft";
    // Turning a draft into a project session takes both changes in one call, because a project id
    // beside the remaining draft breaks the rule checked above.
    const auto promoted = draftSession().copyWith({.projectId = 40, .clearLocalDraft = true});
    EXPECT_EQ(promoted.projectId, 40);
    EXPECT_FALSE(promoted.localDraft);

    // The id is trimmed before use, so "  42 " ends the key with 42, and an id of spaces alone is
    // refused as empty.
    EXPECT_EQ(activeSessionKey(QStringLiteral("  42 ")), QStringLiteral("workbench.active-session.v1.42"));
    EXPECT_THROW(activeSessionKey(QStringLiteral("  ")), ArgumentError);
}

}  // namespace
}  // namespace corvane
