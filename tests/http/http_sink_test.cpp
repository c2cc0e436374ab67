/*
 * Downloads bodies from a test server straight into a file through HttpClient, then checks what
 * the caller gets back and what lies on disk afterwards. The fixture saves a noise file, sets up
 * routes that serve it, redirect to it or answer with a failure envelope, and points the client at
 * that server. A test picks the target path with sunkInto(), may inject a fault before it starts
 * the request, and takes the outcome from awaitTask() or httpErrorOf(). The last test needs no
 * server: it follows the lifetime of a DownloadedFile from temporary file to saved one.
 */
#include "platform/downloaded_file.h"
#include "platform/http_client.h"

#include "platform/manual_clock.h"
#include "standin/standin_server.h"
#include "tests/http/http_test_support.h"
#include "tests/support/standin_fixture.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane::platform {
namespace {

using corvane::testing::awaitTask;
using corvane::testing::httpErrorOf;
using corvane::testing::ScopedStandin;
using standin::Fault;
using standin::StandinRequest;

// The fixed seed gives the same bytes on every run, so a mismatch can be repeated. Noise also
// exposes a lost, doubled or swapped chunk that a constant fill could hide. The buffer may start
// uninitialized because the loop writes every byte.
QByteArray noise(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (auto& byte : bytes) byte = char(generator.bounded(256));
    return bytes;
}

// A file that cannot be opened reads as empty, so this cannot tell a missing file from an empty
// one; tests that expect no file ask QFileInfo::exists instead.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A body streamed into a file: what arrives, where it lands, and what is left when it breaks off.
class HttpSinkTest : public ::testing::Test {
protected:
    HttpSinkTest() {
        QFile file(m_served);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(m_body);
        file.close();
        // The handler captures its own copy of the path, because it runs long after this
        // constructor's locals are gone.
        const std::string served = m_served.toStdString();
        m_standin.server().route("GET", "/t/file", [served](const StandinRequest&) {
            return standin::fileResponse(served, "video/mp4");
        });
        // Qt starts the target's request afresh, on a new request of its own.
        m_standin.server().route("GET", "/t/moved", [](const StandinRequest&) {
            auto moved = standin::rawResponse(302, "", "text/plain");
            // The address has no host, so the client has to resolve it against the address it
            // asked first.
            moved.headers.emplace_back("Location", "/t/file");
            return moved;
        });
        m_standin.server().route("GET", "/t/missing", [](const StandinRequest&) {
            return standin::businessFailure("download_token_invalid", "下载凭证已失效");
        });
    }

    HttpRequestOptions sunkInto(const QString& path) {
        HttpRequestOptions options;
        options.sinkFilePath = path;
        return options;
    }

    // Declaration order matters here: the two paths are built from m_dir, and m_client takes the
    // server's address and a pointer to m_clock. Destruction runs backwards, so the client goes
    // before the server and the clock, and the directory goes last.
    QTemporaryDir m_dir;
    QString m_served = m_dir.filePath(QStringLiteral("served.mp4"));
    QString m_target = m_dir.filePath(QStringLiteral("saved.mp4"));
    // Several times Qt's read buffer, so the body arrives in many chunks.
    QByteArray m_body = noise(3 * 1024 * 1024 + 17);
    ManualClock m_clock;
    ScopedStandin m_standin{ScopedStandin::Options{.serviceEndpoints = false}};
    HttpClient m_client{HttpClientOptions{.baseUrl = m_standin.baseUrl()}, &m_clock};
};

TEST_F(HttpSinkTest, WritesTheWholeBodyIntoTheFileAndKeepsNoneOfItInMemory) {
    const auto response = awaitTask(m_client.download(QStringLiteral("/t/file"), sunkInto(m_target)));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_TRUE(response.bytes.isEmpty());
    // The size is 3 * 1024 * 1024 + 17 = 3145745 bytes, and the client's own count, the file and
    // the content-length header must all agree on it.
    EXPECT_EQ(response.sunkBytes, m_body.size());
    EXPECT_EQ(readFile(m_target), m_body);
    EXPECT_EQ(response.headers.value(QStringLiteral("content-length")), QString::number(m_body.size()));
}

TEST_F(HttpSinkTest, ARedirectedDownloadWritesOnlyTheTargetsBody) {
    const auto response = awaitTask(m_client.download(QStringLiteral("/t/moved"), sunkInto(m_target)));
    // Status and count describe the answer after the redirect, not the 302 itself.
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.sunkBytes, m_body.size());
    EXPECT_EQ(readFile(m_target), m_body);
}

TEST_F(HttpSinkTest, ARangeOfTheFileArrivesAsPartialContent) {
    HttpRequestOptions options = sunkInto(m_target);
    // Both ends of a byte range are inclusive: 100 to 1099 is 1000 bytes, which is why the
    // expected part is mid(100, 1000).
    options.headers.set(QStringLiteral("Range"), QStringLiteral("bytes=100-1099"));
    const auto response = awaitTask(m_client.download(QStringLiteral("/t/file"), options));
    EXPECT_EQ(response.statusCode, 206);
    EXPECT_EQ(readFile(m_target), m_body.mid(100, 1000));
}

TEST_F(HttpSinkTest, AFailedOrCancelledDownloadLeavesNoFile) {
    struct Case {
        const char* name;
        Fault fault;
        bool cancelWhileHeld;
        HttpClientErrorKind kind;
    };
    // The cases break off at different stages: with 1048576 of 3145745 bytes sent, with only 10
    // sent, with an error status, without any answer, and by the caller's own cancel.
    const std::vector<Case> cases = {
        {"body cut after 1 MiB", Fault::cutBody(1024 * 1024), false, HttpClientErrorKind::connectionError},
        {"body cut after 10 bytes", Fault::cutBody(10), false, HttpClientErrorKind::connectionError},
        {"error status", Fault::status(503), false, HttpClientErrorKind::badResponse},
        {"dropped before the answer", Fault::dropConnection(), false, HttpClientErrorKind::connectionError},
        {"cancelled while waiting", Fault::hold(), true, HttpClientErrorKind::cancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A file of the same name from before is no excuse to report success.
        QFile stale(m_target);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
        stale.close();
        m_standin.server().injectFault("GET", "/t/file", c.fault);
        CancelSource cancel;
        HttpRequestOptions options = sunkInto(m_target);
        options.cancel = cancel.token();
        // The task stays in a variable because the cancel case has to act between starting the
        // request and waiting for its end.
        auto task = m_client.download(QStringLiteral("/t/file"), options);
        if (c.cancelWhileHeld) {
            // Waiting until the server holds the request makes the cancel hit one that is under
            // way, not one that has yet to be sent.
            ASSERT_TRUE(corvane::testing::waitUntil([&] { return m_standin.server().heldRequestCount() == 1; }));
            cancel.cancel(QStringLiteral("left the page"));
        }
        const auto error = httpErrorOf(task);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.kind) << error->message().toStdString();
        EXPECT_FALSE(QFileInfo::exists(m_target));
        m_standin.server().releaseHeldRequests();
    }
}

TEST_F(HttpSinkTest, AnErrorAnswerIsKeptInMemoryForItsEnvelopeAndWritesNoFile) {
    awaitTask(m_client.download(QStringLiteral("/t/missing"), sunkInto(m_target)));
    // The envelope says failure with HTTP 200: the body went into the file like any other.
    EXPECT_TRUE(readFile(m_target).contains("download_token_invalid"));

    // With a real error status the body stays in the error's response, where the caller can read
    // the message. The first download left a file at m_target, so the final check also shows that
    // the failed one takes it away.
    m_standin.server().injectFault("GET", "/t/missing", Fault::status(404, {}, "没有这个文件"));
    const auto error = httpErrorOf(m_client.download(QStringLiteral("/t/missing"), sunkInto(m_target)));
    ASSERT_TRUE(error && error->response());
    EXPECT_TRUE(QString::fromUtf8(error->response()->bytes).contains(QStringLiteral("没有这个文件")));
    EXPECT_FALSE(QFileInfo::exists(m_target));
}

TEST(DownloadedFileTest, IsRemovedWhenDroppedUnsavedAndMovedWhenSaved) {
    QTemporaryDir dir;
    QString dropped;
    {
        auto file = DownloadedFile::createTemporary();
        ASSERT_FALSE(file.isNull());
        dropped = file.path();
        const DownloadedFile copy = file;  // copies share the file
        EXPECT_TRUE(QFileInfo::exists(dropped));
    }
    // Both handles ended with the block above, and with the last of them the file went too.
    EXPECT_FALSE(QFileInfo::exists(dropped));

    auto file = DownloadedFile::createTemporary();
    {
        // The block closes the file, which flushes the buffered bytes to disk before the reads
        // below.
        QFile out(file.path());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("clip bytes");
    }
    EXPECT_EQ(file.readHead(4), QByteArray("clip"));
    // "clip bytes" is 10 bytes long: a limit of 10 returns it whole, a limit of 9 returns no value
    // instead of a shortened text.
    EXPECT_EQ(file.readAllUpTo(10), QByteArray("clip bytes"));
    EXPECT_FALSE(file.readAllUpTo(9));
    const QString target = dir.filePath(QStringLiteral("第1集.mp4"));
    QFile existing(target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("an older file the user chose to replace");
    existing.close();
    // Noted before the save, so the later check asks about the temporary path whatever path()
    // returns by then.
    const QString temporary = file.path();
    ASSERT_TRUE(file.saveTo(target));
    EXPECT_EQ(readFile(target), QByteArray("clip bytes"));
    EXPECT_FALSE(QFileInfo::exists(temporary));
    // Assigning an empty object lets go of the saved file, which must survive that.
    file = DownloadedFile();
    EXPECT_TRUE(QFileInfo::exists(target)) << "a saved file is the user's, not ours to remove";
    // While it downloads only the user may read it; saved, it opens like any file they made.
    const auto kept = QFileInfo(target).permissions();
    EXPECT_TRUE(kept.testFlag(QFileDevice::ReadGroup) && kept.testFlag(QFileDevice::ReadOther)) << int(kept);

    auto refused = DownloadedFile::createTemporary();
    // A refused save reports false and leaves the temporary file in place, so the download is not
    // lost and another target can still be tried.
    EXPECT_FALSE(refused.saveTo(dir.path())) << "a folder is no file name";
    EXPECT_FALSE(refused.saveTo(dir.filePath(QStringLiteral("no/such/folder/x.mp4"))));
    EXPECT_TRUE(QFileInfo::exists(refused.path()));
}

}  // namespace
}  // namespace corvane::platform
