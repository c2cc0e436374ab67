/*
 * Loads and pages the project list, keeping the filter, cursor, snapshot id and a generation
 * number beside the visible state. load starts again from the first page and loadMore appends the
 * next; both raise the generation before they wait and compare it when the answer comes, so a late
 * answer is dropped. The provider feeds account changes into onIdentityChanged, which empties the
 * list and may start a new load.
 */
#include "app/discover/my_dramas_notifier.h"

#include "app/account/auth_session_view.h"
#include "app/core/app_error.h"
#include "app/core/crash_report_zone.h"

#include <QPointer>

#include <set>

namespace corvane {

namespace {

// The cast gives null for other kinds of error, so just a business error with this code counts.
bool isExpiredSnapshot(const AppFailure& failure) {
    const auto* business = dynamic_cast<const BusinessRuleError*>(&failure.error());
    return business && business->businessCode() == kQuerySnapshotExpiredCode;
}

}  // namespace

MyDramasNotifier::MyDramasNotifier(RepoReader repo, std::optional<SessionIdentity> identity)
    : platform::Notifier<MyDramasState>(MyDramasState::loading()), m_repo(std::move(repo)), m_identity(std::move(identity)) {}

// Leaves the generation alone: a caller that must also drop a request in flight raises it itself.
void MyDramasNotifier::resetPaging() {
    m_querySnapshotId.reset();
    m_nextCursor.reset();
    m_hasMore = false;
    m_loadingMore = false;
}

bool MyDramasNotifier::isCurrent(const std::optional<SessionIdentity>& identity, int generation) const {
    return !m_disposed && m_identity == identity && m_generation == generation;
}

QCoro::Task<AppResult<MyDramaProjectPage>> MyDramasNotifier::fetchPage(std::optional<QString> cursor,
                                                                       std::optional<QString> querySnapshotId) {
    // Read anew for each request; the local pointer holds the repo until the answer is back.
    const auto repo = m_repo();
    // The filter comes from the members, so load has to set them before it calls this.
    co_return co_await repo->fetchMyProjects(std::move(cursor), m_keyword, std::move(querySnapshotId), m_status);
}

QCoro::Task<void> MyDramasNotifier::load(std::optional<QString> keyword, std::optional<QString> status,
                                         bool isExpiryRestart) {
    if (!m_identity) co_return;
    QPointer self(this);
    const auto identity = m_identity;
    // A load asked for from outside may restart once; the restart itself must keep the flag.
    if (!isExpiryRestart) m_expiryRestarted = false;
    m_started = true;
    m_keyword = keyword;
    m_status = status;
    resetPaging();
    // With two quick loads numbered 1 and 2, the answer to the first finds 2 here and is dropped.
    const int generation = ++m_generation;
    auto result = co_await fetchPage();
    if (!self || !isCurrent(identity, generation)) co_return;
    if (const auto* failure = result.failure()) {
        if (isExpiredSnapshot(*failure)) {
            // The first expiry raises the flag and asks for page one again; if that expires too,
            // the flag is still up and the error is shown, so restarts cannot loop. The restart is
            // not awaited, so whoever awaits this load may get control back before the list is
            // there.
            if (!m_expiryRestarted) {
                m_expiryRestarted = true;
                resetPaging();
                setState(MyDramasState::loading());
                runInZone(load(keyword, status, true));
                co_return;
            }
            setState(MyDramasState::error(kExpiredTwiceMessage));
            co_return;
        }
        setState(MyDramasState::error(failure->userMessage()));
        co_return;
    }
    auto page = std::move(result).value();
    m_expiryRestarted = false;
    m_querySnapshotId = page.querySnapshotId;
    m_nextCursor = page.nextCursor;
    m_hasMore = page.hasMore;
    setState(MyDramasState::data(std::move(page.items)));
}

QCoro::Task<void> MyDramasNotifier::refresh(std::optional<QString> keyword, std::optional<QString> status) {
    co_await load(std::move(keyword), std::move(status));
}

// load takes both by value, so it works on copies while it assigns these same members.
QCoro::Task<void> MyDramasNotifier::reloadCurrent() { co_await load(m_keyword, m_status); }

QCoro::Task<void> MyDramasNotifier::loadMore() {
    if (!m_identity || !state().isData() || m_loadingMore || !canLoadMore()) co_return;
    QPointer self(this);
    const auto identity = m_identity;
    m_loadingMore = true;
    const int generation = ++m_generation;
    emit changed();  // the loading-more flag is part of what the pages show
    auto result = co_await fetchPage(m_nextCursor, m_querySnapshotId);
    if (!self) co_return;
    m_loadingMore = false;
    if (!isCurrent(identity, generation)) {
        // The flag changed though the list did not, so the watchers are told directly.
        emit changed();
        co_return;
    }
    // Read after the wait, so a project removed meanwhile stays out: 1, 2, 3 with 2 removed
    // continues from 1, 3.
    std::vector<MyDramaProject> list = state().value.value_or(std::vector<MyDramaProject>{});
    if (const auto* failure = result.failure()) {
        setState(MyDramasState::error(failure->userMessage(), std::move(list)));
        co_return;
    }
    auto page = std::move(result).value();
    m_querySnapshotId = page.querySnapshotId;
    m_nextCursor = page.nextCursor;
    m_hasMore = page.hasMore;
    // Pages can overlap: 7, 8 followed by a page of 8, 9 gives 7, 8, 9, and the 8 already shown is
    // kept.
    std::set<qint64> known;
    for (const auto& item : list) known.insert(item.projectId);
    for (auto& item : page.items) {
        if (!known.contains(item.projectId)) list.push_back(std::move(item));
    }
    const auto next = MyDramasState::data(std::move(list));
    // A page of known ids alone leaves the state equal, yet the flag and cursor have moved, so the
    // signal is sent by hand.
    if (next == state()) {
        emit changed();
    } else {
        setState(next);
    }
}

void MyDramasNotifier::removeProject(qint64 projectId) {
    const auto* items = state().dataValue();
    if (!items) return;
    std::vector<MyDramaProject> kept;
    for (const auto& item : *items) {
        if (item.projectId != projectId) kept.push_back(item);
    }
    setState(MyDramasState::data(std::move(kept)));
}

void MyDramasNotifier::onIdentityChanged(const std::optional<SessionIdentity>& identity) {
    if (identity == m_identity) return;
    m_identity = identity;
    // Raised even when no load follows, as at sign-out, so that an answer for the old account is
    // dropped.
    ++m_generation;
    resetPaging();
    setState(MyDramasState::loading());
    if (m_started && m_identity) runInZone(load(m_keyword, m_status));
}

const platform::Provider<MyDramasNotifier> myDramasNotifierProvider{
    QStringLiteral("myDramasNotifier"), [](platform::ProviderRef& ref) {
        const auto view = ref.read(authSessionViewProvider);
        // A copy, because the reader runs after this function has returned.
        platform::ProviderRef reader = ref;
        auto notifier = std::make_shared<MyDramasNotifier>(
            [reader]() mutable { return reader.read(dramasRepoProvider); }, view->sessionIdentity());
        ref.onDispose([raw = notifier.get()] { raw->dispose(); });
        // Held weakly, so the listener does not keep the notifier alive.
        std::weak_ptr<MyDramasNotifier> weak = notifier;
        ref.listen(authSessionViewProvider, [weak](AuthSessionViewNotifier& changed) {
            if (auto alive = weak.lock()) alive->onIdentityChanged(sessionIdentityOf(changed.state()));
        });
        return notifier;
    }};

}  // namespace corvane
