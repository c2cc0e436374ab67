/*
 * Checks the conversions that turn workbench input into request data: asset references, the name
 * of the input source and the picked script file. Most expectations sit in tables whose rows are
 * run in a loop, with SCOPED_TRACE naming the row that failed. The file tests use real files in a
 * temporary directory and a picker whose answer the test sets.
 */
#include "app/workbench/core/workbench_input_conversions.h"

#include "platform/file_dialogs.h"
#include "tests/support/await_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace corvane {
namespace {

using corvane::testing::awaitTask;
using nlohmann::json;

TEST(ReferencedAssetRefTest, EachAssetBecomesItsReferenceOrIsLeftOut) {
    struct Case {
        const char* name;
        json asset;
        std::optional<json> forCreation;
        std::optional<json> forRegeneration;
    };
    // Each row gives one asset and its result for both uses. An assetId of 12 becomes
    // sourceAssetId 12 for creation but copyAssetId 12 for regeneration, whereas a source id stays
    // a source id in both. An asset with only a copyAssetId can be referenced for regeneration
    // alone. Two valid ids are ambiguous and yield nothing, but an id of 0 does not count, so the
    // other one is used.
    const Case cases[] = {
        {"asset id", {{"assetId", 12}, {"kind", "person"}}, json{{"sourceAssetId", 12}, {"kind", "person"}},
         json{{"copyAssetId", 12}, {"kind", "person"}}},
        {"legacy source id", {{"source_asset_id", 4}, {"kind", "prop"}}, json{{"sourceAssetId", 4}, {"kind", "prop"}},
         json{{"sourceAssetId", 4}, {"kind", "prop"}}},
        {"library asset", {{"sourceAssetId", 8}, {"kind", "scene"}, {"nameSnapshot", "街"}},
         json{{"sourceAssetId", 8}, {"kind", "scene"}}, json{{"sourceAssetId", 8}, {"kind", "scene"}}},
        {"copy asset only", {{"copyAssetId", 6}, {"kind", "scene"}}, std::nullopt,
         json{{"copyAssetId", 6}, {"kind", "scene"}}},
        {"two identities", {{"assetId", 12}, {"sourceAssetId", 4}, {"kind", "person"}}, std::nullopt, std::nullopt},
        {"an identity that does not count beside one that does", {{"assetId", 0}, {"sourceAssetId", 4}, {"kind", "prop"}},
         json{{"sourceAssetId", 4}, {"kind", "prop"}}, json{{"sourceAssetId", 4}, {"kind", "prop"}}},
        {"id as text", {{"assetId", "12"}, {"kind", "person"}}, std::nullopt, std::nullopt},
        {"blank kind", {{"assetId", 12}, {"kind", "  "}}, std::nullopt, std::nullopt},
        {"no object", json(3), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag selects the use: false for creation, true for regeneration.
        EXPECT_EQ(referencedAssetRef(c.asset, false), c.forCreation);
        EXPECT_EQ(referencedAssetRef(c.asset, true), c.forRegeneration);
    }

    const std::vector<json> assets{{{"assetId", 1}, {"kind", "person"}},
                                   {{"assetId", 2}, {"sourceAssetId", 3}, {"kind", "scene"}},
                                   {{"sourceAssetId", 5}, {"kind", "prop"}}};
    // The list form gives the creation references, keeps their order and skips what cannot be
    // referenced: the second asset has two ids, so only 1 and 5 remain.
    EXPECT_EQ(toReferencedAssetRefs(assets),
              (std::vector<json>{{{"sourceAssetId", 1}, {"kind", "person"}}, {{"sourceAssetId", 5}, {"kind", "prop"}}}));
}

TEST(ScriptInputSourceTest, DependsOnTheFileAndWhetherThereIsAnIdea) {
    EXPECT_EQ(scriptInputSourceOf(QStringLiteral("x"), std::nullopt), QStringLiteral("idea"));
    // Without a file the source is idea even if no idea was entered; the text matters only once
    // there is a file.
    EXPECT_EQ(scriptInputSourceOf(QString(), std::nullopt), QStringLiteral("idea"));
    // An idea of blanks counts as none, so the file alone decides.
    EXPECT_EQ(scriptInputSourceOf(QStringLiteral("  "), 9), QStringLiteral("upload"));
    EXPECT_EQ(scriptInputSourceOf(QStringLiteral(" 一个想法 "), 9), QStringLiteral("idea_upload"));
}

// Answers each pick with the next scripted paths (none: the user cancelled).
class ScriptedFilePicker : public platform::FilePicker {
public:
    QCoro::Task<std::optional<QStringList>> pickFiles(platform::FilePickRequest request, QWidget*) override {
        requests.push_back(request);
        // The answer is not used up: it is repeated until the test sets another. Each request is
        // kept, so the filter passed to the dialog can be checked afterwards.
        co_return answer;
    }

    std::optional<QStringList> answer;
    std::vector<platform::FilePickRequest> requests;
};

TEST(PickScriptFileTest, AnswersTheNameAndBytesOfOneNonEmptyTextOrMarkdownFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The file is closed when the lambda returns, so its bytes are on disk before pickScriptFile
    // opens the path.
    const auto write = [&folder](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QByteArray script = QByteArray("第一集\n雨夜。");
    const QString scriptPath = write(QStringLiteral("雨夜.md"), script);
    const QString emptyPath = write(QStringLiteral("空.txt"), {});

    struct Case {
        const char* name;
        std::optional<QStringList> answer;
        std::optional<PickedScriptFile> picked;
    };
    // Only the first row yields a file, with its bare name and not the folder path. A cancelled
    // dialog, an empty selection, an empty file and a path that was never written all end in the
    // same nullopt, so a caller cannot tell them apart.
    const Case cases[] = {
        {"a script", QStringList{scriptPath}, PickedScriptFile{QStringLiteral("雨夜.md"), script}},
        {"cancelled", std::nullopt, std::nullopt},
        {"nothing picked", QStringList{}, std::nullopt},
        {"an empty file", QStringList{emptyPath}, std::nullopt},
        {"a file that is gone", QStringList{folder.filePath(QStringLiteral("gone.txt"))}, std::nullopt},
    };
    auto picker = std::make_shared<ScriptedFilePicker>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        picker->answer = c.answer;
        EXPECT_EQ(awaitTask(pickScriptFile(picker)), c.picked);
    }
    // Stops the test here if the picker was never asked, because indexing an empty vector below
    // would be undefined behaviour.
    ASSERT_FALSE(picker->requests.empty());
    EXPECT_EQ(picker->requests[0].extensions, (QStringList{QStringLiteral("txt"), QStringLiteral("md")}));
    EXPECT_FALSE(picker->requests[0].allowMultiple);
}

}  // namespace
}  // namespace corvane
