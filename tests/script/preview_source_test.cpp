#include "app/workbench/copy/preview_source.h"

#include "app/core/app_exceptions.h"
#include "tests/script/script_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

using corvane::testing::awaitTask;
using corvane::testing::failureOf;
using corvane::testing::messageOf;
using corvane::testing::ScriptCopyFixture;

const std::string kProjectPattern = "/api/mobile/v2/workbench/projects/{id}";

class PreviewSourceTest : public ScriptCopyFixture {
public:
    // Members are initialised in declaration order, so m_projectId has to stay declared before
    // m_copyIds, which is looked up with it. The project's 16:9 differs from the 9:16 default, so
    // a result shows which of them was used.
    PreviewSourceTest()
        : m_projectId(seedScriptProject(2, [](standin::StandinWorkbenchProject& p) { p.context.videoRatio = "16:9"; })),
          m_copyIds(copyIdsOf(m_projectId)) {}

    std::int64_t m_projectId;
    std::vector<std::int64_t> m_copyIds;
};

TEST_F(PreviewSourceTest, TheSourceFallsBackFromTheHeldOneToTheProjectsCurrentCopy) {
    const std::int64_t p = m_projectId;
    const std::int64_t first = m_copyIds[0];
    const std::int64_t second = m_copyIds[1];
    auto held = [](std::int64_t project, std::int64_t copy, const char* title, const char* ratio) {
        return PreviewEpisodeSource{.projectId = project,
                                    .scriptCopyId = copy,
                                    .title = QString::fromUtf8(title),
                                    .aspectRatio = QString::fromUtf8(ratio)};
    };
    struct Case {
        const char* name;
        std::optional<PreviewEpisodeSource> held;
        std::optional<std::int64_t> asked;
        std::function<void(standin::StandinWorkbenchProject&, standin::StandinScriptCopy&)> edit;
        std::int64_t copy;
        QString title;
        QString ratio;
        std::size_t projectReads;
    };
    // A copy known from the asked id or from a matching held source needs no project read, but
    // then the project's ratio is not seen either. In the third case the second copy is asked for
    // while the first is held: the held 1:1 is dropped and the ratio becomes 9:16, with zero
    // reads. The loaded title comes first; the held one, trimmed, serves only when that is blank.
    const std::vector<Case> cases = {
        {"held source of this project and copy", held(p, second, " 旧标题 ", " 1:1 "), std::nullopt, {}, second,
         QStringLiteral("雨夜来信"), QStringLiteral("1:1"), 0},
        {"held source of another project", held(p + 1, second, "别的", "1:1"), std::nullopt, {}, first,
         QStringLiteral("雨夜来信"), QStringLiteral("16:9"), 1},
        {"held source of another copy than asked", held(p, first, "旧标题", "1:1"), second, {}, second,
         QStringLiteral("雨夜来信"), QStringLiteral("9:16"), 0},
        {"nothing held, the project's current copy", std::nullopt, std::nullopt, {}, first, QStringLiteral("雨夜来信"),
         QStringLiteral("16:9"), 1},
        {"a blank detail title takes the held one", held(p, second, " 旧标题 ", ""),
         std::nullopt, [](auto& project, auto&) { project.title = "  "; }, second, QStringLiteral("旧标题"),
         QStringLiteral("9:16"), 0},
        {"no ratio held nor set on the project", std::nullopt, std::nullopt,
         [](auto& project, auto&) { project.context.videoRatio = ""; }, first, QStringLiteral("雨夜来信"),
         QStringLiteral("9:16"), 1},
        {"copy id 0 asked counts as none", std::nullopt, 0, {}, first, QStringLiteral("雨夜来信"),
         QStringLiteral("16:9"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.edit) {
            const auto lock = standin().lockState();
            auto& project = standin().state<standin::StandinWorkbenchProjects>().projects.at(p);
            c.edit(project, standin().state<standin::StandinScriptCopies>().copies.at(c.copy));
        }
        // The count below is taken from the log, so requests of the setup and of earlier cases
        // have to go.
        standin().clearLog();
        const auto source = awaitTask(resolvePreviewSource(m_projects, [c] { return c.held; }, p, c.asked));
        EXPECT_EQ(source.projectId, p);
        EXPECT_EQ(source.scriptCopyId, c.copy);
        EXPECT_EQ(source.title, c.title);
        EXPECT_EQ(source.aspectRatio, c.ratio);
        EXPECT_EQ(source.episodes.size(), 2u);
        EXPECT_EQ(countRequests("GET", kProjectPattern), c.projectReads);
        // Undoes the edit for the next case. The sixth case empties the project's ratio; left that
        // way, the seventh would resolve to 9:16 instead of 16:9.
        editStoredProject(p, [](standin::StandinWorkbenchProject& project) {
            project.title = "雨夜来信";
            project.context.videoRatio = "16:9";
        });
    }
}

TEST_F(PreviewSourceTest, AProjectWithoutACopyHasNothingToPreview) {
    const std::int64_t empty = seedScriptProject(0);
    const auto error = failureOf(resolvePreviewSource(m_projects, {}, empty));
    try {
        std::rethrow_exception(error);
    } catch (const StateError& state) {
        EXPECT_EQ(state.message(), QStringLiteral("当前项目没有可预览的剧本副本"));
    } catch (...) {
        ADD_FAILURE() << messageOf(error).toStdString();
    }
    // Failures of the loads themselves pass through as they are.
    const auto missing = failureOf(resolvePreviewSource(m_projects, {}, m_projectId, 999999));
    try {
        std::rethrow_exception(missing);
    } catch (const platform::HttpClientError& http) {
        // An error without a response counts as status 0, so it shows up as a mismatch with 404
        // and not as a null dereference.
        EXPECT_EQ(http.response() ? http.response()->statusCode : 0, 404);
    } catch (...) {
        ADD_FAILURE() << messageOf(missing).toStdString();
    }
}

}  // namespace
}  // namespace corvane
