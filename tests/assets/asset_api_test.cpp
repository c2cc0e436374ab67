/*
 * Runs the workbench asset repository and the image download flow against the in-process standin
 * service, checking both what the client sends and what it makes of the answers. Repository tests
 * await a call, then compare its result with the requests the service recorded and the copy it
 * stores. Download tests go through saveAssetImage, which reads the image slots, asks for a
 * ticket, fetches the bytes and writes them where a fake save panel points. Copy versions tie the
 * mutation calls together: a create or delete needs the current version and raises it. Faults are
 * injected just before the call that should meet them, because a fault is used up by one request.
 */
#include "app/workbench/assets/asset_image_download.h"
#include "app/workbench/assets/workbench_v2_asset_repository.h"

#include "app/core/api_path_masking.h"
#include "app/core/api_request.h"
#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/core/workbench_business_error.h"
#include "app/workbench/script/script_file_controller.h"
#include "platform/file_dialogs.h"
#include "platform/logger.h"
#include "standin/asset_endpoints.h"
#include "standin/fault.h"
#include "tests/script/script_test_support.h"
#include "tests/support/nested_json.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace corvane {
namespace {

using corvane::testing::argumentErrorOf;
using corvane::testing::awaitTask;
using corvane::testing::failureOf;
using corvane::testing::messageOf;
using corvane::testing::ScriptCopyFixture;
using nlohmann::json;

// Route patterns, not real paths: the braces match one segment when recorded requests are looked
// up, faults injected or routes replaced. kAsset is built from kAssets, so it has to stay below
// it.
const std::string kAssets = "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/assets";
const std::string kAsset = kAssets + "/{assetId}";
// The star also covers a token that contains a slash, which the token test below relies on.
const std::string kDownload = "/api/mobile/v2/workbench/images/download/*";

// Tells whether a captured failure is an Error or a type derived from it, by rethrowing it and
// seeing which handler catches it.
template <class Error>
bool isA(const std::exception_ptr& failure) {
    try {
        // Rethrowing a null exception_ptr is undefined, so "no failure" skips the throw and ends
        // in false.
        if (failure) std::rethrow_exception(failure);
    } catch (const Error&) {
        return true;
    } catch (...) {
        // Any other type is the answer "no".
    }
    return false;
}

// The save panel of a user who picks a file in a temporary folder; remembers what it was offered.
class FolderSavePanel final : public platform::FilePanels {
public:
    explicit FolderSavePanel(QString folder) : m_folder(std::move(folder)) {}
    QCoro::Task<std::optional<QString>> savePath(platform::SavePanelRequest request, QWidget*) override {
        offered = request;
        // The request is stored before this check, so a cancelled panel still shows what it was
        // offered.
        if (cancel) co_return std::nullopt;
        // The suggested name is appended as it comes: a name with "../" in it would lead out of
        // the folder, so the tests see whether the caller stripped it.
        co_return m_folder + QLatin1Char('/') + request.suggestedName;
    }
    QCoro::Task<std::optional<QString>> openPath(platform::OpenPanelRequest, QWidget*) override {
        co_return std::nullopt;
    }
    // Empty until savePath first runs, then holds the latest request.
    std::optional<platform::SavePanelRequest> offered;
    bool cancel = false;

private:
    QString m_folder;
};

// Fixture with one seeded project and its first script copy. The tests act through m_repo and use
// the stored copy as the reference for what really changed.
class AssetApiTest : public ScriptCopyFixture {
public:
    AssetApiTest()
        : m_projectId(seedScriptProject(1)), m_copyId(copyIdsOf(m_projectId).front()),
          m_repo(std::make_shared<WorkbenchV2AssetRepository>(m_api)) {
    }

    // Reads the stored version afresh at each call, so a test must keep the number itself if it
    // wants the one from before a mutation.
    std::int64_t copyVersion() { return storedCopy(m_copyId).scriptVersion; }
    // Returns a snapshot by value: its assetVersion does not follow later changes, which is why a
    // test adds 1 after an upload. A kind other than "person" or "scene" yields a prop, and the
    // chosen list must not be empty.
    standin::StandinScriptAsset firstOf(const std::string& kind) {
        const auto copy = storedCopy(m_copyId);
        if (kind == "person") return copy.people.front();
        if (kind == "scene") return copy.scenes.front();
        return copy.props.front();
    }
    // Turns a stored asset into the record the client would hold, by fetching the copy through the
    // API and grouping its detail. The versions that saveAssetImage needs thus come from a real
    // answer, not from values filled in by hand.
    WorkbenchAsset recordOf(const standin::StandinScriptAsset& stored) {
        const ScriptCopyDetail detail = awaitTask(m_copies->fetchCopy(m_projectId, m_copyId));
        const WorkbenchAssetGroups groups = assetGroupsFromDetail(detail);
        for (const auto* list : {&groups.scenes, &groups.persons, &groups.props}) {
            for (const auto& asset : *list) {
                // Records carry the id as text while the store has a number, so the number is
                // converted for the comparison.
                if (asset.id == QString::number(stored.assetId)) return asset;
            }
        }
        // Marks the test as failed but lets it run on with an empty record, so later failures in
        // the same test may only follow from this one.
        ADD_FAILURE() << "no asset " << stored.assetId;
        return {};
    }

    // Declaration order matters: m_copyId is looked up with m_projectId in the constructor, and
    // members are initialized in the order they stand here.
    std::int64_t m_projectId;
    std::int64_t m_copyId;
    std::shared_ptr<WorkbenchV2AssetRepository> m_repo;
};

// Bad arguments must surface as an ArgumentError with the exact argument name and message, before
// a request leaves the client.
TEST_F(AssetApiTest, ArgumentsAreCheckedBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        std::function<ArgumentError()> call;
        QString argument;
        QString message;
    };
    const QString id = QStringLiteral("m-1");
    const QByteArray png = QByteArrayLiteral("\x89PNG");
    // Each row spoils one argument and keeps the others valid, so the error can be pinned to it.
    // The mutation id has 65 characters, one over the limit of 64. An unknown slot is reported as
    // "slotType", but a blank slot or token as "segment", the name used for a piece of the URL
    // path.
    const Case cases[] = {
        {"unknown kind", [&] { return argumentErrorOf(m_repo->createAsset(m_projectId, m_copyId, "monster", "a", "", 1, id)); },
         "kind", "is unsupported"},
        {"blank name", [&] { return argumentErrorOf(m_repo->createAsset(m_projectId, m_copyId, "prop", "  ", "", 1, id)); },
         "name", "must not be blank"},
        {"copy 0", [&] { return argumentErrorOf(m_repo->fetchAssetImageSlots(m_projectId, 0, 3)); }, "scriptCopyId",
         "must be positive"},
        {"asset 0", [&] { return argumentErrorOf(m_repo->fetchMainImageHistory(m_projectId, m_copyId, 0)); }, "assetId",
         "must be positive"},
        {"long mutation id",
         [&] { return argumentErrorOf(m_repo->deleteAsset(m_projectId, m_copyId, 3, 1, QString(65, u'x'))); },
         "clientMutationId", "must not exceed 64 characters"},
        {"unknown slot",
         [&] { return argumentErrorOf(m_repo->uploadAssetImage(m_projectId, m_copyId, 3, "side", png, "a.png", 1, 1, id)); },
         "slotType", "is unsupported"},
        {"blank slot",
         [&] { return argumentErrorOf(m_repo->uploadAssetImage(m_projectId, m_copyId, 3, " ", png, "a.png", 1, 1, id)); },
         "segment", "must not be blank"},
        {"empty file",
         [&] { return argumentErrorOf(m_repo->uploadAssetImage(m_projectId, m_copyId, 3, "main", {}, "a.png", 1, 1, id)); },
         "filename", "must name a non-empty file"},
        {"no file name",
         [&] { return argumentErrorOf(m_repo->uploadAssetImage(m_projectId, m_copyId, 3, "main", png, " ", 1, 1, id)); },
         "filename", "must name a non-empty file"},
        {"asset version 0",
         [&] { return argumentErrorOf(m_repo->generateAssetSlotImage(m_projectId, m_copyId, 3, "main", 1, 0, id)); },
         "expectedAssetVersion", "must be positive"},
        {"image 0", [&] { return argumentErrorOf(m_repo->restoreMainImage(m_projectId, m_copyId, 3, 0, 1, id)); },
         "imageId", "must be positive"},
        {"download image 0", [&] { return argumentErrorOf(m_repo->requestAssetImageDownload(m_projectId, m_copyId, 3, 0)); },
         "imageId", "must be positive"},
        {"batch kind", [&] { return argumentErrorOf(m_repo->generateMainImagesOfKind(m_projectId, m_copyId, "character", 1, id)); },
         "kind", "is unsupported"},
        {"blank token", [&] { return argumentErrorOf(m_repo->downloadAssetImage(QStringLiteral("  "))); }, "segment",
         "must not be blank"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ArgumentError error = c.call();
        EXPECT_EQ(error.name(), c.argument);
        EXPECT_EQ(error.message(), c.message);
    }
    // Checked once after the loop, so a single request from any row fails the test.
    EXPECT_TRUE(workbenchRequests().empty());
}

// Follows the version through a create, a replay, a refused create and a delete. If it starts at
// v1, the create leaves v1 + 1 and the delete v1 + 2; the replay and the refusal add nothing.
TEST_F(AssetApiTest, MutationsCarryTheCopyVersionAndARepeatedIdAnswersTheSame) {
    const std::int64_t v1 = copyVersion();
    const AssetMutationResult created =
        awaitTask(m_repo->createAsset(m_projectId, m_copyId, "prop", " 油纸伞 ", "一把旧伞", v1, "c-1"));
    ASSERT_TRUE(created.asset);
    EXPECT_EQ(created.scriptVersion, v1 + 1);
    const auto sent = standin().requestsMatching("POST", kAssets);
    ASSERT_EQ(sent.size(), 1u);
    // The name went in with spaces around it and must be sent trimmed.
    EXPECT_EQ(json::parse(sent[0].body), (json{{"kind", "prop"}, {"name", "油纸伞"}, {"description", "一把旧伞"},
                                               {"expectedVersion", v1}, {"clientMutationId", "c-1"}}));
    // The version is already stale here, yet the known mutation id "c-1" brings back the first
    // result instead of a conflict.
    EXPECT_EQ(awaitTask(m_repo->createAsset(m_projectId, m_copyId, "prop", "油纸伞", "一把旧伞", v1, "c-1")), created);

    // The version the first create left behind is stale now.
    const auto stale = failureOf(m_repo->createAsset(m_projectId, m_copyId, "scene", "渡口", "", v1, "c-2"));
    ASSERT_TRUE(stale);
    EXPECT_NE(messageOf(stale), QString());
    // One seeded prop and one created: the replay did not store a second umbrella.
    EXPECT_EQ(storedCopy(m_copyId).props.size(), 2u);

    // Expecting v1 + 1 works only because neither the replay nor the refused scene moved the
    // version.
    const AssetMutationResult deleted =
        awaitTask(m_repo->deleteAsset(m_projectId, m_copyId, created.asset->assetId, v1 + 1, "d-1"));
    EXPECT_EQ(deleted.scriptVersion, v1 + 2);
    EXPECT_FALSE(deleted.asset);
    EXPECT_EQ(storedCopy(m_copyId).props.size(), 1u);
}

// Takes one person through the image calls in an order that matters: the upload fills a slot and
// raises the asset version, the generation adds a second main image, the restore needs that older
// one, and the video reference uses the uploaded image.
TEST_F(AssetApiTest, SlotsUploadsGenerationRestoreAndReferenceRoundTrip) {
    const auto person = firstOf("person");
    const std::int64_t v1 = copyVersion();
    const AssetImageSlots before = awaitTask(m_repo->fetchAssetImageSlots(m_projectId, m_copyId, person.assetId));
    EXPECT_EQ(before.assetId, person.assetId);
    // Later checks address slots by index, so the count and order are fixed first: index 0 is
    // "main", index 2 is "six_view", which starts without an image.
    ASSERT_EQ(before.imageSlots.size(), 4u);
    EXPECT_EQ(before.imageSlots[0].slotType, QStringLiteral("main"));
    EXPECT_EQ(before.imageSlots[2].slotType, QStringLiteral("six_view"));
    EXPECT_FALSE(before.imageSlots[2].imageId);

    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    {
        // The inner scope ends the buffer before its byte array is handed to the upload.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    // Slot type and file name are padded with spaces on purpose; the request path below must hold
    // the trimmed "six_view".
    const AssetImageUploadResult uploaded = awaitTask(m_repo->uploadAssetImage(
        m_projectId, m_copyId, person.assetId, " six_view ", png, " 侧面.png ", v1, person.assetVersion, "u-1"));
    EXPECT_EQ(uploaded.assetId, person.assetId);
    const auto upload = standin().requestsMatching("POST", kAsset + "/image-slots/{slotType}/upload");
    ASSERT_EQ(upload.size(), 1u);
    EXPECT_TRUE(upload[0].path.ends_with("/image-slots/six_view/upload"));
    const AssetImageSlots after = awaitTask(m_repo->fetchAssetImageSlots(m_projectId, m_copyId, person.assetId));
    // Fatal on failure, because the image id is dereferenced further down.
    ASSERT_TRUE(after.imageSlots[2].imageId);
    EXPECT_EQ(after.imageSlots[2].sourceType, QStringLiteral("upload"));

    // Read again because the upload used v1. The same v2 then serves both the generation and the
    // restore.
    const std::int64_t v2 = copyVersion();
    // The upload raised the asset version by one, so the snapshot's value plus 1 is the current
    // one.
    const auto start = awaitTask(
        m_repo->generateAssetSlotImage(m_projectId, m_copyId, person.assetId, "main", v2, person.assetVersion + 1, "g-1"));
    EXPECT_EQ(start.taskStatus, QStringLiteral("queued"));
    {
        // Generation only queues a task; finishing it by hand makes the image appear without
        // waiting. The braces release the state lock before the next request.
        const auto lock = standin().lockState();
        standin::finishAssetTask(standin(), start.taskId);
    }
    const MainImageHistory history = awaitTask(m_repo->fetchMainImageHistory(m_projectId, m_copyId, person.assetId));
    ASSERT_EQ(history.list.size(), 2u);  // the seeded main image and the generated one
    // The list runs from newest to oldest, so index 1 is the seeded image, which is not the
    // current one until it is restored.
    const std::int64_t older = history.list[1].imageId;

    const auto restored = awaitTask(m_repo->restoreMainImage(m_projectId, m_copyId, person.assetId, older, v2, "r-1"));
    EXPECT_EQ(restored.assetId, person.assetId);
    EXPECT_EQ(awaitTask(m_repo->fetchMainImageHistory(m_projectId, m_copyId, person.assetId)).currentImageId, older);

    const auto chosen = awaitTask(
        m_repo->selectVideoReferenceImage(m_projectId, m_copyId, person.assetId, *after.imageSlots[2].imageId, "s-1"));
    EXPECT_EQ(chosen.selectedVideoReferenceImageId, after.imageSlots[2].imageId);
}

// Starts a real batch first, then feeds hand-made answers to the parser to show that one bad child
// rejects the whole answer.
TEST_F(AssetApiTest, BatchStartsAreReadStrictly) {
    const auto start = awaitTask(m_repo->generateMainImagesOfKind(m_projectId, m_copyId, "person", copyVersion(), "b-1"));
    EXPECT_EQ(start.childTaskIds.size(), 2u);
    EXPECT_EQ(start.batchAssetCount, 2);
    const auto sent = standin().requestsMatching("POST", kAssets + "/{kind}/main-images/generate");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].path.ends_with("/assets/person/main-images/generate"));

    struct Case {
        json children;
        QString text;
    };
    // Children are counted from 0 in the message. In the first row child[0] with taskId 5 passes
    // and child[1] with 0 fails, as ids must be positive. A number in quotes is refused, not
    // converted.
    const Case cases[] = {
        {json::array({{{"taskId", 5}}, {{"taskId", 0}}}), "batch child[1] returned invalid positive integer field taskId"},
        {json::array({{{"taskId", 5}}, 7}), "batch child[1] returned invalid object field child"},
        {json::array({{{"taskId", "5"}}}), "batch child[0] returned invalid positive integer field taskId"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The parent fields are valid in every row, so the error can come only from the children.
        const json data{{"childTasks", c.children}, {"parentTaskId", 9}, {"parentTaskStatus", "queued"},
                        {"batchAssetCount", 2}};
        try {
            parseBatchGenerationStart(data);
            ADD_FAILURE() << "accepted";
        } catch (const WorkbenchDataException& error) {
            EXPECT_EQ(error.message(), c.text);
        }
    }
}

// Starts from a ticket that parses and changes one field per row. A status other than "ready" and
// an unknown watermark mode give the same message, while a missing boolean and one of the wrong
// type are told apart.
TEST_F(AssetApiTest, DownloadTicketsMustBeReady) {
    const json ready{{"status", "ready"}, {"watermarkMode", "none"}, {"imageId", 3}, {"fileName", "a.png"},
                     {"downloadToken", "t"}, {"expiresAt", 100}, {"watermark", false}, {"watermarkVersion", 0}};
    EXPECT_EQ(parseAssetImageDownloadTicket(ready).downloadToken, QStringLiteral("t"));
    struct Case {
        const char* key;
        json value;
        QString text;
    };
    const Case cases[] = {
        {"status", "pending", "asset image download request returned unsupported state"},
        {"watermarkMode", "blurred", "asset image download request returned unsupported state"},
        {"watermark", nullptr, "asset image download request returned missing boolean field watermark"},
        {"watermark", "no", "asset image download request returned invalid boolean field watermark"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        json data = ready;
        // A null in the table means "remove the key", which leads to the "missing" text; another
        // value replaces the field and leads to "unsupported" or "invalid".
        if (c.value.is_null()) data.erase(c.key);
        else data[c.key] = c.value;
        try {
            parseAssetImageDownloadTicket(data);
            ADD_FAILURE() << "accepted";
        } catch (const WorkbenchDataException& error) {
            EXPECT_EQ(error.message(), c.text);
        }
    }
}

// Covers the two helpers that shape the offered file name: one completes the extension, the other
// derives it from the content type.
TEST(ImageFileNameTest, TheOfferedNameEndsInAnImageExtension) {
    struct Case {
        QString name;
        QString extension;
        QString offered;
    };
    // A known image extension is kept whatever its case, and "jpeg" is accepted where "jpg" is
    // asked for. Another one counts as part of the name, so "林夏.gif" becomes "林夏.gif.png". A blank
    // name falls back to "image".
    const Case cases[] = {
        {"林夏.PNG", "png", "林夏.PNG"},   {" 林夏.jpeg ", "jpg", "林夏.jpeg"}, {"林夏", "png", "林夏.png"},
        {"", "jpg", "image.jpg"},         {"   ", "png", "image.png"},       {"林夏.gif", "png", "林夏.gif.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(ensureImageFileExtension(c.name, c.extension), c.offered) << c.name.toStdString();
    // Spaces, case and the parameter after the semicolon must not affect the match.
    EXPECT_EQ(imageExtensionForContentType(QStringLiteral(" Image/JPEG; charset=x")), QStringLiteral("jpg"));
    try {
        imageExtensionForContentType(QStringLiteral("image/gif"));
        ADD_FAILURE() << "accepted";
    } catch (const ArgumentError& error) {
        EXPECT_EQ(error.name(), QStringLiteral("contentType"));
        EXPECT_EQ(error.message(), QStringLiteral("must be a supported image type"));
    }
}

// Adds a temporary folder and a panel that saves into it, so the whole download can run without a
// dialog.
class AssetDownloadTest : public AssetApiTest {
public:
    AssetDownloadTest() : m_panel(m_folder.path()) {}

    // Returns the path written, or an empty string when the panel was cancelled; a failed download
    // throws out of awaitTask. The grid position counts from 1 and picks the slot type: 1 is
    // "main" and 2 is "three_view".
    QString save(const WorkbenchAsset& asset, int grid = 1) {
        return awaitTask(saveAssetImage(m_repo, m_panel, m_projectId, asset, grid));
    }

    // Must stand before m_panel, whose constructor argument is this folder's path. The folder and
    // what was saved in it are removed with the fixture.
    QTemporaryDir m_folder;
    FolderSavePanel m_panel;
};

TEST_F(AssetDownloadTest, APngAndAJpegAreSavedWhereTheUserChose) {
    const WorkbenchAsset scene = recordOf(firstOf("scene"));
    const QString pngPath = save(scene);
    EXPECT_EQ(pngPath, m_folder.path() + QStringLiteral("/雨夜邮局.png"));
    ASSERT_TRUE(m_panel.offered);
    EXPECT_EQ(m_panel.offered->filterName, QStringLiteral("Image"));
    EXPECT_EQ(m_panel.offered->extensions,
              (QStringList{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")}));
    QImage saved(pngPath);
    EXPECT_EQ(saved.size(), QSize(240, 320));

    // A JPEG drawn for the prop, under a ticket name with a folder and no extension.
    WorkbenchAsset prop = recordOf(firstOf("prop"));
    {
        // The type is set before the generation below, so the prop's new image is drawn as a JPEG
        // while the scene's stays a PNG.
        const auto lock = standin().lockState();
        auto& store = standin().state<standin::StandinAssetImages>();
        store.drawnContentType = "image/jpeg";
    }
    const auto generated = awaitTask(m_repo->generateAssetSlotImage(m_projectId, m_copyId, prop.id.toLongLong(),
                                                                    "three_view", copyVersion(), *prop.assetVersion, "g"));
    {
        const auto lock = standin().lockState();
        standin::finishAssetTask(standin(), generated.taskId);
    }
    // Replaces the ticket route to control the file name. The handler must also register the token
    // in the store, or the download that follows would not find it.
    standin().route("POST", kAsset + "/images/{imageId}/download", [this](const standin::StandinRequest& request) {
        auto& store = standin().state<standin::StandinAssetImages>();
        const auto imageId = std::stoll(request.pathParam("imageId"));
        // The stored expiry is the largest possible, so the service accepts the token. The answer
        // itself says expiresAt 1, and the save still goes ahead.
        store.downloads["jpeg-token"] = {.imageId = imageId, .expiresAt = std::numeric_limits<std::int64_t>::max()};
        return standin::ok({{"status", "ready"}, {"watermarkMode", "watermarked"}, {"imageId", imageId},
                            {"fileName", "../../etc/旧信封"}, {"downloadToken", "jpeg-token"}, {"expiresAt", 1},
                            {"watermark", true}, {"watermarkVersion", 2}});
    });
    const QString jpegPath = save(prop, 2);
    // From "../../etc/旧信封" only the last part survives, and ".jpg" is added from the type of the
    // image.
    EXPECT_EQ(jpegPath, m_folder.path() + QStringLiteral("/旧信封.jpg"));
    QFile file(jpegPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // FF D8 opens every JPEG stream, so the bytes were saved as JPEG and not merely named so.
    EXPECT_TRUE(file.readAll().startsWith("\xFF\xD8"));

    // Cancelling is no failure: the result is an empty path and nothing is thrown.
    m_panel.cancel = true;
    EXPECT_EQ(save(scene), QString());
}

// The user reads the code's own text: the failure is a validation failure, shown as it is.
TEST_F(AssetDownloadTest, EachBusinessCodeHasItsText) {
    const WorkbenchAsset scene = recordOf(firstOf("scene"));
    struct Case {
        const char* code;
        bool onTicket;  // else on the download itself
        QString text;
    };
    const Case cases[] = {
        {"download_rate_limited", true, "图片下载过于频繁，请稍后再试"},
        {"download_token_invalid", false, "下载凭证已失效，请重新下载"},
        {"asset_not_found", true, "图片不存在或暂不可下载"},
        {"image_invalid", false, "图片不存在或暂不可下载"},
        {"image_download_media_missing", false, "图片不存在或暂不可下载"},
        {"image_variant_generate_failed", true, "下载图片生成失败，请稍后重试"},
        {"quota_exceeded", false, "图片下载失败，请稍后重试"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const bool onTicket = c.onTicket;
        // With the fault on the GET, the ticket request before it succeeds as usual, so the two
        // stages are tested apart. A code without a text of its own, such as quota_exceeded, gets
        // the general one.
        standin().injectFault(onTicket ? "POST" : "GET", onTicket ? kAsset + "/images/{imageId}/download" : kDownload,
                              standin::Fault::business(c.code));
        const auto failure = failureOf(saveAssetImage(m_repo, m_panel, m_projectId, scene, 1));
        ASSERT_TRUE(failure);
        EXPECT_TRUE(isA<WorkbenchValidationError>(failure));
        EXPECT_EQ(messageOf(failure), c.text);
    }
    // A failure that carries no business code at all gets the general text too.
    EXPECT_EQ(assetImageDownloadErrorText(std::make_exception_ptr(NetworkError(QStringLiteral("offline")))),
              QStringLiteral("图片下载失败，请稍后重试"));
    // None of the refused downloads may leave a file behind, not even an empty one.
    EXPECT_TRUE(QDir(m_folder.path()).isEmpty());

    // An expired ticket is refused by the service as an invalid token.
    {
        const auto lock = standin().lockState();
        // A negative lifetime issues the ticket already expired, so the test needs no waiting.
        standin().state<standin::StandinAssetImages>().ticketLifetimeSeconds = -10;
    }
    EXPECT_EQ(messageOf(failureOf(saveAssetImage(m_repo, m_panel, m_projectId, scene, 1))),
              QStringLiteral("下载凭证已失效，请重新下载"));
}

// A JSON answer to the image download is never taken for the picture, whatever its content type: a
// body nested far too deeply to decode (600 KB) is the download's format failure and the process
// lives; an envelope that says success holds no image either; neither is a body that is not an
// image. Nothing is written.
TEST_F(AssetDownloadTest, AJsonAnswerToTheImageDownloadIsAFailureNotAPicture) {
    const WorkbenchAsset scene = recordOf(firstOf("scene"));
    struct Case {
        const char* name;
        standin::Fault fault;
        QString message;
    };
    // The rows separate the grounds for refusal. JSON is recognized by the body, even after
    // leading whitespace and under "image/png"; an envelope and an object that is none get
    // different messages. A body that is not JSON is judged by its content type, and an empty one
    // under an image type fails as invalid bytes.
    const Case cases[] = {
        {"objects nested 100,000 deep", standin::Fault::malformedBody(testing::nestedJsonObjects(100'000)),
         "asset image download returned invalid JSON failure"},
        {"lists nested 300,000 deep", standin::Fault::malformedBody(testing::nestedJsonArrays(300'000)),
         "asset image download returned invalid JSON failure"},
        {"a successful envelope", standin::Fault::answerWith(standin::ok({{"url", "https://cdn.example/a.png"}})),
         "asset image download returned JSON instead of image bytes"},
        {"a successful envelope with empty data", standin::Fault::answerWith(standin::ok()),
         "asset image download returned JSON instead of image bytes"},
        {"an envelope called a picture",
         standin::Fault::answerWith(
             standin::rawResponse(200, " \n" + standin::envelope(0, "ok", json::object()).dump(), "image/png")),
         "asset image download returned JSON instead of image bytes"},
        {"an object that is no envelope", standin::Fault::answerWith(standin::rawResponse(200, "{\"a\":1}", "image/png")),
         "asset image download returned invalid JSON failure"},
        {"a web page", standin::Fault::answerWith(standin::rawResponse(200, "<html></html>", "text/html")),
         "asset image download returned a non-image content type"},
        {"no content type", standin::Fault::answerWith(standin::rawResponse(200, "\x89PNG", "")),
         "asset image download returned a non-image content type"},
        {"an empty body", standin::Fault::answerWith(standin::rawResponse(200, "", "image/png")),
         "asset image download returned invalid bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standin().injectFault("GET", kDownload, c.fault);
        const auto failure = failureOf(saveAssetImage(m_repo, m_panel, m_projectId, scene, 1));
        ASSERT_TRUE(failure);
        EXPECT_EQ(messageOf(failure), c.message);
        // The failure itself keeps the technical message; the user's text comes from this
        // translation and is the general one for all rows.
        EXPECT_EQ(assetImageDownloadErrorText(failure), QStringLiteral("图片下载失败，请稍后重试"));
    }
    EXPECT_TRUE(QDir(m_folder.path()).isEmpty());
    // The next download is the picture again.
    EXPECT_FALSE(save(scene).isEmpty());
}

// The token holds characters with a meaning in URLs, and the word "secret" to search for in
// messages and logs.
TEST_F(AssetDownloadTest, ATokenWithSlashAndQuestionMarkTravelsAsOneSegmentAndIsNeverShown) {
    const WorkbenchAsset scene = recordOf(firstOf("scene"));
    const std::string token = "ab/cd?x=1&secret";
    {
        const auto lock = standin().lockState();
        standin().state<standin::StandinAssetImages>().nextDownloadToken = token;
    }
    // Created before the first save so that it records both the successful and the failed
    // download.
    platform::LogCapture log;
    EXPECT_FALSE(save(scene).isEmpty());
    const auto downloads = standin().requestsMatching("GET", kDownload);
    ASSERT_EQ(downloads.size(), 1u);
    // The recorded path holds the decoded token. Had the question mark gone out unescaped, the
    // path would stop at "ab/cd" and the rest would appear as a query.
    EXPECT_EQ(downloads[0].path, "/api/mobile/v2/workbench/images/download/" + token);
    EXPECT_TRUE(downloads[0].rawQuery.empty());
    EXPECT_EQ(apiRequestLabel(QStringLiteral("GET"), assetImageDownloadPath(QString::fromStdString(token))),
              QStringLiteral("GET /api/mobile/v2/workbench/images/download/{token}"));
    // What a retry writes to the log.
    EXPECT_EQ(maskDownloadToken(assetImageDownloadPath(QString::fromStdString(token))),
              QStringLiteral("/api/mobile/v2/workbench/images/download/{token}"));

    // A failed download names the request without the token.
    {
        const auto lock = standin().lockState();
        standin().state<standin::StandinAssetImages>().nextDownloadToken = token;
    }
    // A bare HTTP status carries no business code, so the error has to describe the request
    // itself, which is where a token could slip into the message.
    standin().injectFault("GET", kDownload, standin::Fault::status(404));
    const auto failure = failureOf(saveAssetImage(m_repo, m_panel, m_projectId, scene, 1));
    ASSERT_TRUE(failure);
    const QString secret = QStringLiteral("secret");
    EXPECT_FALSE(messageOf(failure).contains(secret)) << messageOf(failure).toStdString();
    EXPECT_FALSE(log.joined().contains(secret)) << log.joined().toStdString();
    // Shows that the request was logged at all; without this, an empty log would also pass the
    // check above.
    EXPECT_TRUE(log.joined().contains(QStringLiteral("{token}"))) << log.joined().toStdString();
}

// These refusals come before a ticket is requested. Missing versions are a data error, while an
// empty slot and an unsaved project are validation errors with a text for the user.
TEST_F(AssetDownloadTest, AnAssetWithoutVersionsOrAnEmptySlotIsRefused) {
    WorkbenchAsset scene = recordOf(firstOf("scene"));
    WorkbenchAsset unversioned = scene;
    unversioned.assetVersion.reset();
    try {
        awaitTask(saveAssetImage(m_repo, m_panel, m_projectId, unversioned, 1));
        ADD_FAILURE() << "saved";
    } catch (const WorkbenchDataException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("V2 素材缺少有效的副本或并发版本"));
    }
    // Grid position 3 has no picture in the seeded scene.
    const auto empty = failureOf(saveAssetImage(m_repo, m_panel, m_projectId, scene, 3));
    EXPECT_TRUE(isA<WorkbenchValidationError>(empty));
    EXPECT_EQ(messageOf(empty), QStringLiteral("当前图位尚未生成可下载图片"));
    const auto noProject = failureOf(saveAssetImage(m_repo, m_panel, 0, scene, 1));
    EXPECT_TRUE(isA<WorkbenchValidationError>(noProject));
    EXPECT_EQ(messageOf(noProject), QStringLiteral("当前项目尚未创建，无法下载图片"));
    // Counts over the whole test, so it covers all three refusals.
    EXPECT_EQ(standin().requestsMatching("POST", kAsset + "/images/{imageId}/download").size(), 0u);
}

// Only the first slot of the grid position's type counts, and only once its picture has an address:
// an image id alone is a picture still being made.
TEST_F(AssetDownloadTest, TheFirstSlotOfTheTypeMustHaveAnImageAndItsAddress) {
    const WorkbenchAsset scene = recordOf(firstOf("scene"));
    const std::int64_t assetId = scene.id.toLongLong();
    // Wraps a slot list in a successful answer for this very scene, so that the slots are the one
    // thing a row varies; the two totals stay fixed.
    const auto slotsWith = [assetId](json listed) {
        return standin::Fault::answerWith(standin::ok(
            {{"slots", listed}, {"assetId", assetId}, {"generatedImageCount", 1}, {"totalImageSlots", 4}}));
    };
    // A complete slot that could be downloaded. It stands second in the last row, where the save
    // would succeed if later slots of the type were considered.
    const json drawn = {{"slotType", "main"}, {"imageId", 1}, {"url", "http://x/1.png"}, {"generatedCount", 1}};
    struct Case {
        const char* name;
        json listed;
    };
    // A blank address counts as none, and an address without an image id is not enough either: the
    // first slot needs both.
    const Case cases[] = {
        {"an image id with an empty address",
         json::array({{{"slotType", "main"}, {"imageId", 1}, {"url", " "}, {"generatedCount", 1}}})},
        {"an image id without an address", json::array({{{"slotType", "main"}, {"imageId", 1}, {"generatedCount", 1}}})},
        {"an address without an image id",
         json::array({{{"slotType", "main"}, {"url", "http://x/1.png"}, {"generatedCount", 0}}})},
        {"a later slot of the type drawn, the first not",
         json::array({{{"slotType", "main"}, {"generatedCount", 0}}, drawn})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Injected anew for each row, since the answer replaces just one slots request.
        standin().injectFault("GET", kAsset + "/image-slots", slotsWith(c.listed));
        EXPECT_EQ(messageOf(failureOf(saveAssetImage(m_repo, m_panel, m_projectId, scene, 1))),
                  QStringLiteral("当前图位尚未生成可下载图片"));
    }
    EXPECT_EQ(standin().requestsMatching("POST", kAsset + "/images/{imageId}/download").size(), 0u);
}

}  // namespace
}  // namespace corvane
