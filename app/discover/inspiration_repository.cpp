/*
 * Offers the inspiration calls as AppResult values, so callers get failures as results, and shares
 * one request for the feed's first page. Calls go through guardResult to the remote data source
 * with a token that ends with the caller or with the repository. The first page differs: the first
 * caller starts it, later ones wait on the same completer, and each gets its own cut. The State
 * behind a shared pointer holds that completer and the lifetime token, and running work may
 * outlive the repository object through it. The providers at the end wire the pieces together.
 */
#include "app/discover/inspiration_repository.h"

#include "app/account/api_auth_interceptor.h"
#include "app/discover/inspiration_parsers.h"
#include "app/discover/inspiration_remote_data_source.h"
#include "platform/completer.h"

namespace corvane {

using SharedPage = platform::Completer<AppResult<InspirationPage>>;

// Kept apart from the repository so that runSharedFirstPage can own a reference and still find
// valid state after the repository is destroyed.
struct InspirationRepository::State {
    std::shared_ptr<InspirationRemoteDataSource> remote;
    std::optional<SharedPage> initial;  // the shared first page, while it runs and after a success
    platform::CancelSource lifetime;    // cancelled when the repository goes
};

namespace {

const QString kPageTag = QStringLiteral("InspirationRepository.fetchInspirationsPage");
const QString kInitialPageTag = QStringLiteral("InspirationRepository.fetchInspirationsPage.initial");

// A call's request ends with the caller's token and with the repository.
platform::CancelToken callToken(const InspirationRepository::State& state, const platform::CancelToken& caller) {
    return platform::CancelSource::linkedTo({caller, state.lifetime.token()}).token();
}

// Both arguments are taken by value, so the coroutine keeps them alive while nobody awaits it. It
// uses the repository's token, not a caller's: one caller giving up must not end the request for
// the others. It asks for the full service page so that smaller limits can be cut from it.
QCoro::Task<void> runSharedFirstPage(std::shared_ptr<InspirationRepository::State> state, SharedPage shared) {
    auto fetch = [remote = state->remote, cancel = state->lifetime.token()]() {
        return remote->fetchInspirations(InspirationRemoteDataSource::kServicePageSize, 1, std::nullopt, std::nullopt,
                                         cancel);
    };
    auto result = co_await guardResult(std::move(fetch), kInitialPageTag);
    // Only a failure is forgotten, and only while it is still the held request.
    if (result.isFailure() && state->initial && state->initial->sharesStateWith(shared)) state->initial.reset();
    // Completed last, after a failure has been cleared, so a waiter that retries as soon as it
    // resumes starts a new request instead of meeting the old failure.
    shared.complete(std::move(result));
}

SharedPage sharedFirstPage(const std::shared_ptr<InspirationRepository::State>& state) {
    // A finished success is returned too, and nothing here drops it, so later first-page reads get
    // the same data without another request.
    if (state->initial) return *state->initial;
    SharedPage shared;
    // Stored before the fetch starts: if that fails without suspending, runSharedFirstPage has to
    // find the entry to clear it. In the other order the failed completer would stay held.
    state->initial = shared;
    runSharedFirstPage(state, shared);  // runs on by itself; every caller awaits `shared`
    return shared;
}

// The caller's token ends only this caller's wait; the shared request runs on.
QCoro::Task<AppResult<InspirationPage>> awaitSharedFirstPage(SharedPage shared, qint64 limit,
                                                             platform::CancelToken cancel) {
    // This lambda is itself a coroutine, so its captures live in the closure object, which has to
    // last until the wait is over.
    auto wait = [shared, cancel]() mutable -> QCoro::Task<AppResult<InspirationPage>> {
        co_return co_await shared.wait(cancel);
    };
    auto waited = co_await guardResult(std::move(wait), kPageTag);
    // Two results are nested here. The outer one fails when the wait itself fails, the inner one
    // when the shared request did, and that failure goes to every waiter.
    if (waited.isFailure()) co_return AppResult<InspirationPage>(*waited.failure());
    auto result = std::move(waited).value();
    if (const auto* success = result.success()) {
        // The held page stays whole: from 20 items a limit of 12 yields 12 with hasMore true, and
        // another caller asking for 20 still gets them all.
        co_return AppResult<InspirationPage>(AppSuccess<InspirationPage>{trimInspirationPage(success->value, limit)});
    }
    co_return result;
}

}  // namespace

InspirationRepository::InspirationRepository(std::shared_ptr<InspirationRemoteDataSource> remote)
    : m_state(std::make_shared<State>()) {
    m_state->remote = std::move(remote);
}

// Ends requests in flight, the shared first page included, since their tokens are linked to or
// taken from this source.
InspirationRepository::~InspirationRepository() { m_state->lifetime.cancel(QStringLiteral("The repository was disposed")); }

QCoro::Task<AppResult<InspirationPage>> InspirationRepository::fetchInspirationsPage(
    qint64 limit, qint64 page, std::optional<QString> querySnapshotId, std::optional<QString> cursor,
    platform::CancelToken cancel) {
    const auto state = m_state;
    // Only a plain first page is shared. A limit below 1 goes the direct way, where the data
    // source raises its ValidationError inside guardResult.
    if (page == 1 && !querySnapshotId && !cursor && limit >= 1) {
        co_return co_await awaitSharedFirstPage(sharedFirstPage(state), limit, cancel);
    }
    auto fetch = [remote = state->remote, limit, page, querySnapshotId, cursor, token = callToken(*state, cancel)]() {
        return remote->fetchInspirations(limit, page, querySnapshotId, cursor, token);
    };
    co_return co_await guardResult(std::move(fetch), kPageTag);
}

// Doesn't use the shared first page: each call sends its own request and returns only the items,
// without the cursor or hasMore.
QCoro::Task<AppResult<QList<InspirationWork>>> InspirationRepository::fetchInspirations(platform::CancelToken cancel) {
    auto fetch = [remote = m_state->remote, token = callToken(*m_state, cancel)]() -> QCoro::Task<QList<InspirationWork>> {
        const auto page = co_await remote->fetchInspirations(12, 1, std::nullopt, std::nullopt, token);
        co_return page.items;
    };
    co_return co_await guardResult(std::move(fetch), QStringLiteral("InspirationRepository.fetchInspirations"));
}

QCoro::Task<AppResult<InspirationWork>> InspirationRepository::getWorkDetail(InspirationWorkRef ref,
                                                                           platform::CancelToken cancel) {
    // The captures copy all the request needs, so the callable holds no pointer to the repository
    // itself.
    auto fetch = [remote = m_state->remote, ref, token = callToken(*m_state, cancel)]() {
        return remote->getWorkDetail(ref, token);
    };
    co_return co_await guardResult(std::move(fetch), QStringLiteral("InspirationRepository.getWorkDetail"));
}

QCoro::Task<AppResult<InspirationWork>> InspirationRepository::getDetail(QString id, platform::CancelToken cancel) {
    // The id is checked in the data source, within the guarded call, so no separate check is made
    // here.
    auto fetch = [remote = m_state->remote, id, token = callToken(*m_state, cancel)]() { return remote->getDetail(id, token); };
    co_return co_await guardResult(std::move(fetch), QStringLiteral("InspirationRepository.getDetail"));
}

QCoro::Task<AppResult<InspirationPlayToken>> InspirationRepository::issuePlayToken(qint64 episodeId,
                                                                                  InspirationWorkRef ref,
                                                                                  platform::CancelToken cancel) {
    auto issue = [remote = m_state->remote, episodeId, ref, token = callToken(*m_state, cancel)]() {
        return remote->issuePlayToken(episodeId, ref, token);
    };
    co_return co_await guardResult(std::move(issue), QStringLiteral("InspirationRepository.issuePlayToken"));
}

QCoro::Task<AppResult<InspirationForkResult>> InspirationRepository::forkInspiration(QString id, QString idempotencyKey,
                                                                                    platform::CancelToken cancel) {
    // The key is passed on unchanged and no new one is made here; choosing it is up to the caller.
    auto fork = [remote = m_state->remote, id, idempotencyKey, token = callToken(*m_state, cancel)]() {
        return remote->forkInspiration(id, idempotencyKey, token);
    };
    co_return co_await guardResult(std::move(fork), QStringLiteral("InspirationRepository.forkInspiration"));
}

const platform::Provider<InspirationRemoteDataSource> inspirationRemoteDataSourceProvider{
    QStringLiteral("inspirationRemoteDataSource"), [](platform::ProviderRef& ref) {
        return std::make_shared<InspirationRemoteDataSource>(ref.watch(apiClientProvider));
    }};

const platform::Provider<InspirationRepository> inspirationRepositoryProvider{
    QStringLiteral("inspirationRepository"), [](platform::ProviderRef& ref) {
        return std::make_shared<InspirationRepository>(ref.watch(inspirationRemoteDataSourceProvider));
    }};

const platform::Provider<InspirationWorkDetailLoader> inspirationWorkDetailLoaderProvider{
    QStringLiteral("inspirationWorkDetailLoader"), [](platform::ProviderRef& ref) {
        std::shared_ptr<InspirationRepository> repository = ref.watch(inspirationRepositoryProvider);
        // The loader's function holds the repository, which therefore lives at least as long as
        // the loader. No caller token is passed on this path.
        return std::make_shared<InspirationWorkDetailLoader>(
            [repository](InspirationWorkRef work) { return repository->getWorkDetail(work); });
    }};

const platform::Provider<InspirationDetailByIdLoader> inspirationDetailByIdProvider{
    QStringLiteral("inspirationDetailById"), [](platform::ProviderRef& ref) {
        std::shared_ptr<InspirationRepository> repository = ref.watch(inspirationRepositoryProvider);
        return std::make_shared<InspirationDetailByIdLoader>(
            [repository](QString id, platform::CancelToken cancel) {
                // Here the caller's token is handed on, so a single load can be cancelled on its
                // own.
                return repository->getDetail(std::move(id), std::move(cancel));
            });
    }};

}  // namespace corvane
