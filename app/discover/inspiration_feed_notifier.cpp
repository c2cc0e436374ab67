/*
 * Keeps two sets of works for the views to watch: a feed that grows page by page and a short list
 * loaded whole. refresh() and reload() pass through joinOrStart(), so callers who arrive during a
 * load wait on the same completer. Each load remembers m_generation and publishes its answer only
 * if the number is unchanged after the wait; a new refresh, a new list load or dispose() raises
 * it. The providers at the end create the notifiers and tie dispose() to their scope.
 */
#include "app/discover/inspiration_feed_notifier.h"

#include "app/core/crash_report_zone.h"

#include <QPointer>
#include <QTimer>

namespace corvane {

namespace {

// The load in flight, or a new one started by start; kept before it runs, because an answer
// already at hand (the repository's kept first page) ends the load inside start.
template <typename Start>
platform::Completer<void> joinOrStart(std::optional<platform::Completer<void>>& inFlight, Start start) {
    if (inFlight) return *inFlight;
    platform::Completer<void> flight;
    inFlight = flight;
    runInZone(start(flight));
    // Returns the local copy because start may already have finished and emptied inFlight. The
    // copies share one state, so waiting on this one still works.
    return flight;
}

}  // namespace

// Works on a copy, so the published state stays untouched until setState().
InspirationFeedState InspirationFeedState::copyWith(bool loadingMore, Changes changes) const {
    InspirationFeedState next = *this;
    next.isLoadingMore = loadingMore;
    if (changes.items) next.items = std::move(*changes.items);
    if (changes.nextPage) next.nextPage = *changes.nextPage;
    // An absent value means keep, so copyWith() cannot clear the snapshot or the cursor. Callers
    // that need an absent cursor assign nextCursor on the result.
    if (changes.querySnapshotId) next.querySnapshotId = std::move(changes.querySnapshotId);
    if (changes.nextCursor) next.nextCursor = std::move(changes.nextCursor);
    if (changes.hasMore) next.hasMore = *changes.hasMore;
    if (changes.isLoading) next.isLoading = *changes.isLoading;
    // clearError wins over a message passed with it; with neither given, the error still becomes
    // absent.
    next.errorMessage = changes.clearError ? std::nullopt : std::move(changes.errorMessage);
    return next;
}

InspirationFeedNotifier::InspirationFeedNotifier(InspirationRepositoryReader repository)
    : platform::Notifier<InspirationFeedState>(InspirationFeedState{}), m_repository(std::move(repository)) {}

QCoro::Task<void> InspirationFeedNotifier::refresh() {
    const auto flight = joinOrStart(m_refresh, [this](platform::Completer<void> f) { return runRefresh(f); });
    co_await flight.wait();
}

QCoro::Task<void> InspirationFeedNotifier::runRefresh(platform::Completer<void> flight) {
    QPointer self(this);
    // Outdates a load-more still waiting for its answer. That load will then not reset its own
    // flag, so the copyWith(false, ...) below does it. The items stay in place during the refresh.
    const int generation = ++m_generation;
    setState(state().copyWith(false, {.isLoading = true, .clearError = true}));
    const auto repository = m_repository();
    auto loading = repository->fetchInspirationsPage(kPageSize, 1);
    auto result = co_await std::move(loading);
    if (self && !m_disposed && generation == m_generation) {
        if (const auto* failure = result.failure()) {
            // Starts from a fresh state, so a failed refresh drops the items, snapshot and cursor.
            // With those absent, loadMore() does nothing until a refresh succeeds.
            InspirationFeedState failed;
            failed.isLoading = false;
            failed.errorMessage = failure->userMessage();
            setState(std::move(failed));
        } else {
            auto page = std::move(result).value();
            auto next = state().copyWith(false, {.items = std::move(page.items),
                                                 .nextPage = page.page + 1,
                                                 .querySnapshotId = page.querySnapshotId,
                                                 .hasMore = page.hasMore,
                                                 .isLoading = false,
                                                 .clearError = true});
            // An absent cursor in the page is absent in the state too, not the old one.
            next.nextCursor = page.nextCursor;
            setState(std::move(next));
        }
    }
    // Clears the slot only if it still holds this flight, since dispose() may have emptied it in
    // the meantime. Clearing comes before complete(), so a waiter that refreshes again starts a
    // new load instead of joining a finished one.
    if (self && m_refresh && m_refresh->sharesStateWith(flight)) m_refresh.reset();
    // Outside the checks above, so waiters are let go even when the answer was dropped or the
    // notifier is gone.
    flight.complete();
}

QCoro::Task<void> InspirationFeedNotifier::loadMore() {
    const auto& current = state();
    // Continuing needs both the snapshot and the cursor from an earlier page. The two loading
    // flags keep this from running beside a refresh or another load-more.
    if (m_disposed || current.isLoading || current.isLoadingMore || !current.hasMore || !current.querySnapshotId ||
        !current.nextCursor) {
        co_return;
    }
    QPointer self(this);
    // Read but not raised: a load-more gives way to a refresh and must not outdate one.
    const int generation = m_generation;
    // Copied out because current refers to the live state, which setState() below replaces.
    const qint64 page = current.nextPage;
    const auto snapshot = current.querySnapshotId;
    const auto cursor = current.nextCursor;
    setState(current.copyWith(true, {.clearError = true}));
    const auto repository = m_repository();
    auto loading = repository->fetchInspirationsPage(kPageSize, page, snapshot, cursor);
    auto result = co_await std::move(loading);
    if (!self || m_disposed || generation != m_generation) co_return;  // a refresh took over
    // The items, page number and cursor are kept, so a retry asks for the same page again.
    if (const auto* failure = result.failure()) {
        setState(state().copyWith(false, {.errorMessage = failure->userMessage()}));
        co_return;
    }
    auto loaded = std::move(result).value();
    auto items = state().items;
    // The new page goes after what is shown: 20 items and a page of 20 give 40.
    items.append(loaded.items);
    auto next = state().copyWith(false, {.items = std::move(items),
                                         .nextPage = loaded.page + 1,
                                         .querySnapshotId = loaded.querySnapshotId,
                                         .hasMore = loaded.hasMore,
                                         .clearError = true});
    // Assigned directly so that an absent cursor replaces the old one; loadMore() then stops at
    // its first check.
    next.nextCursor = loaded.nextCursor;
    setState(std::move(next));
}

void InspirationFeedNotifier::dispose() {
    m_disposed = true;
    ++m_generation;
    // Only lets go of the slot; the running refresh still holds its own copy and completes it for
    // the waiters.
    m_refresh.reset();
}

InspirationListNotifier::InspirationListNotifier(InspirationRepositoryReader repository)
    : platform::Notifier<InspirationListState>(InspirationListState::loading()), m_repository(std::move(repository)) {
    m_pendingFirstLoad = true;
    // Passing this as context means the callback is dropped if the notifier is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (m_disposed || !m_pendingFirstLoad) return;
        m_pendingFirstLoad = false;
        runInZone(reload());
    });
}

QCoro::Task<void> InspirationListNotifier::reload() {
    // Turns the scheduled first load into a no-op, so an early reload is not followed by a second
    // one.
    m_pendingFirstLoad = false;
    const auto flight = joinOrStart(m_load, [this](platform::Completer<void> f) { return runLoad(f); });
    co_await flight.wait();
}

QCoro::Task<void> InspirationListNotifier::runLoad(platform::Completer<void> flight) {
    QPointer self(this);
    const int generation = ++m_generation;
    std::optional<QList<InspirationWork>> previous;
    // works has meaning only in the ready state, so from the other kinds previous stays absent.
    if (state().kind == InspirationListState::Kind::ready) previous = state().works;
    const auto repository = m_repository();
    auto loading = repository->fetchInspirations();
    auto result = co_await std::move(loading);
    if (self && !m_disposed && generation == m_generation) {
        if (const auto* failure = result.failure()) {
            setState(InspirationListState::failed(failure->userMessage(), std::move(previous)));
        } else {
            setState(InspirationListState::ready(std::move(result).value()));
        }
    }
    // The same order as in runRefresh(): free the slot if it is still this flight's, then release
    // the waiters.
    if (self && m_load && m_load->sharesStateWith(flight)) m_load.reset();
    flight.complete();
}

void InspirationListNotifier::dispose() {
    m_disposed = true;
    m_pendingFirstLoad = false;
    ++m_generation;
    m_load.reset();
}

const platform::Provider<InspirationFeedNotifier> inspirationFeedNotifierProvider{
    QStringLiteral("inspirationFeedNotifier"), [](platform::ProviderRef& ref) {
        // The notifier keeps the reader after this function returns, so it captures a copy of ref
        // and not the reference.
        platform::ProviderRef reader = ref;
        auto notifier = std::make_shared<InspirationFeedNotifier>(
            [reader]() { return reader.read(inspirationRepositoryProvider); });
        // A raw pointer lets the scope call dispose() without becoming another owner of the
        // notifier.
        ref.onDispose([raw = notifier.get()] { raw->dispose(); });
        // The feed starts loading as soon as something asks for it; later refreshes join it.
        runInZone(notifier->refresh());
        return notifier;
    }};

// No load is started here, because the notifier's constructor has already scheduled one.
const platform::Provider<InspirationListNotifier> inspirationListNotifierProvider{
    QStringLiteral("inspirationListNotifier"), [](platform::ProviderRef& ref) {
        platform::ProviderRef reader = ref;
        auto notifier = std::make_shared<InspirationListNotifier>(
            [reader]() { return reader.read(inspirationRepositoryProvider); });
        ref.onDispose([raw = notifier.get()] { raw->dispose(); });
        return notifier;
    }};

}  // namespace corvane
