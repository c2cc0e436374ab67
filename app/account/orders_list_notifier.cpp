/*
 * Keeps one account's order list, page position and invoice gate, and wires them into providers.
 * The work runs in coroutines, so the account, the list or the notifier itself may change at each
 * co_await. Methods therefore note a counter or the identity beforehand and compare it afterwards,
 * dropping answers that no longer belong. An invoice request ends in a reload, and the submitting
 * flag reaches its own provider through changed().
 */
#include "app/account/orders_list_notifier.h"

#include "app/account/api_auth_interceptor.h"
#include "app/ui/rich_text_links.h"

#include <QPointer>
#include <QUrl>

namespace corvane {

namespace {

// Lets calls without a session and superseded calls end as an ordinary failure result, so callers
// need no separate path for them.
template <typename T>
AppResult<T> unexpectedFailure(const char* message) {
    return AppResult<T>(AppFailure(UnexpectedAppError(QString::fromLatin1(message))));
}

}  // namespace

OrdersListNotifier::OrdersListNotifier(std::shared_ptr<OrdersRepo> repo, std::optional<SessionIdentity> identity)
    : m_repo(std::move(repo)), m_identity(std::move(identity)) {}

QCoro::Task<AppResult<OrdersPageSlice>> OrdersListNotifier::fetchPage(int page) {
    if (!m_identity) co_return unexpectedFailure<OrdersPageSlice>("Account session unavailable");
    QPointer self(this);
    const int sequence = ++m_listSequence;
    // Identity and repository are copied to locals because the notifier may be gone, or hold
    // another account, when the answer arrives.
    const SessionIdentity identity = *m_identity;
    const auto repo = m_repo;
    const auto result = co_await repo->fetchOrders(page, kPageSize);
    // The self test must come first, since the other operands read members. The newest fetch wins:
    // if page 2 took sequence 5 and a reload then took 6, page 2 ends as superseded.
    if (!self || m_disposed || sequence != m_listSequence || m_identity != identity) {
        co_return unexpectedFailure<OrdersPageSlice>("Request superseded");
    }
    if (const auto* failure = result.failure()) co_return AppResult<OrdersPageSlice>(*failure);
    const OrderPage& loaded = result.success()->value;
    co_return AppResult<OrdersPageSlice>(AppSuccess<OrdersPageSlice>{OrdersPageSlice{loaded.items, loaded.total}});
}

QCoro::Task<void> OrdersListNotifier::refresh() {
    if (m_disposed) co_return;
    QPointer self(this);
    const int generation = ++m_generation;
    // A loadNextPage() overtaken by this reload returns at its generation check without clearing
    // the flag, so it is cleared here; otherwise paging would stay blocked.
    m_loadingMore = false;
    m_page = 1;
    // Only a data state hands its list on; reloading from an error state starts without cards,
    // even if that error still carried some.
    setState(OrdersLoadState::loading(state().isData() ? state().value : std::nullopt));
    const auto result = co_await fetchPage(1);
    if (!self || m_disposed || generation != m_generation) co_return;
    if (const auto* success = result.success()) {
        m_total = success->value.total;
        setState(OrdersLoadState::data(success->value.items));
    } else {
        setState(OrdersLoadState::error(result.failure()->userMessage()));
    }
}

QCoro::Task<void> OrdersListNotifier::loadNextPage() {
    // With 10 per page and a total of 25, pages 1 and 2 have more (10 and 20 are below 25) and
    // page 3 does not (30). The data test also keeps paging off during a reload, an invoice
    // request or a failure.
    if (m_disposed || m_loadingMore || !hasMore() || !state().isData()) co_return;
    QPointer self(this);
    // Read without incrementing: loading more does not outdate a reload, but a reload outdates
    // this call.
    const int generation = m_generation;
    m_loadingMore = true;
    const int page = ++m_page;
    emit changed();  // the list area shows that more is coming
    const auto result = co_await fetchPage(page);
    if (!self || m_disposed || generation != m_generation) co_return;
    m_loadingMore = false;
    const auto* success = result.success();
    // A page that lands while an invoice request holds the list is dropped; the request reloads it.
    if (!success || !state().isData()) {
        // Gives the page number back, so the next attempt asks for the same page instead of
        // skipping it.
        --m_page;
        emit changed();
        co_return;
    }
    m_total = success->value.total;
    QList<OrderSummary> items = *state().value;
    items.append(success->value.items);
    setState(OrdersLoadState::data(std::move(items)));
}

QCoro::Task<AppResult<OrderDetail>> OrdersListNotifier::fetchOrderDetail(qint64 orderId) {
    if (!m_identity) co_return unexpectedFailure<OrderDetail>("Account session unavailable");
    QPointer self(this);
    // Details count separately from pages, so opening an order does not discard a list load; a
    // second detail request does discard the first.
    const int sequence = ++m_detailSequence;
    const SessionIdentity identity = *m_identity;
    const auto repo = m_repo;
    auto result = co_await repo->fetchOrderDetail(orderId);
    if (!self || m_identity != identity || sequence != m_detailSequence) {
        co_return unexpectedFailure<OrderDetail>("Request superseded");
    }
    co_return result;
}

QCoro::Task<bool> OrdersListNotifier::submitInvoiceRequest(InvoiceRequest request) {
    if (!m_identity || m_gate.busy) co_return false;
    QPointer self(this);
    const int gateSequence = ++m_gate.sequence;
    const SessionIdentity identity = *m_identity;
    // Taken before the state turns to loading, so a failed request can still show the cards next
    // to its message.
    const std::optional<QList<OrderSummary>> shown = items();
    m_gate.busy = true;
    setState(OrdersLoadState::loading(shown));
    emit changed();  // the busy flag, also when the state was loading already

    const auto repo = m_repo;
    const auto result = co_await repo->submitInvoiceRequest(std::move(request));
    if (!self) co_return false;
    // An account change raises the gate sequence and frees the gate. The flag is cleared here only
    // if the sequence is still this call's, as a newer request may hold the gate by now.
    if (m_identity != identity || !m_gate.busy || m_gate.sequence != gateSequence) {
        if (m_gate.sequence == gateSequence) setGateBusy(false);
        co_return false;
    }
    m_gate.busy = false;
    if (const auto* failure = result.failure()) {
        setState(OrdersLoadState::error(failure->userMessage(), shown));
        co_return false;
    }
    // Must precede refresh(), which carries the list over only from a data state; from loading,
    // the cards would give way to the spinner.
    setState(shown ? OrdersLoadState::data(*shown) : OrdersLoadState::loading());
    emit changed();
    co_await refresh();
    if (!self) co_return false;
    // A failed reload shows in the state, not in this result, which depends on the account alone.
    co_return m_identity == identity;
}

void OrdersListNotifier::onSessionChanged(const std::optional<SessionIdentity>& identity) {
    if (identity == m_identity) return;
    m_identity = identity;
    // Raising every counter makes answers still in flight for the former account fail their
    // checks. Nothing is fetched here, and the zero total makes hasMore() false until a page
    // arrives.
    ++m_listSequence;
    ++m_detailSequence;
    ++m_gate.sequence;
    m_gate.busy = false;
    ++m_generation;
    m_loadingMore = false;
    m_page = 1;
    m_total = 0;
    setState(OrdersLoadState::loading());
    emit changed();
}

void OrdersListNotifier::setGateBusy(bool busy) {
    if (m_gate.busy == busy) return;
    m_gate.busy = busy;
    emit changed();
}

bool isOpenableInvoiceUrl(const QString& fileUrl) {
    const QUrl url(fileUrl, QUrl::StrictMode);
    // A bare path fails as relative and a mail address for lack of a host; an ftp address with a
    // host passes here but fails the scheme test below.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

const platform::Provider<OrdersRemoteDataSource> ordersRemoteDataSourceProvider{
    QStringLiteral("ordersRemoteDataSource"), [](platform::ProviderRef& ref) {
        return std::make_shared<OrdersRemoteDataSource>(ref.watch(apiClientProvider));
    }};

const platform::Provider<OrdersRepo> ordersRepoProvider{
    QStringLiteral("ordersRepo"),
    [](platform::ProviderRef& ref) { return std::make_shared<OrdersRepo>(ref.watch(ordersRemoteDataSourceProvider)); }};

const platform::Provider<OrdersListNotifier> ordersListProvider{
    QStringLiteral("ordersList"), [](platform::ProviderRef& ref) {
        const auto view = ref.read(authSessionViewProvider);
        auto notifier = std::make_shared<OrdersListNotifier>(ref.watch(ordersRepoProvider), view->sessionIdentity());
        ref.onDispose([raw = notifier.get()] { raw->dispose(); });
        std::weak_ptr<OrdersListNotifier> weak = notifier;
        // Later accounts are passed to the existing notifier, whose counters then retire the old
        // requests. The weak pointer keeps the listener from owning it.
        ref.listen(authSessionViewProvider, [weak](AuthSessionViewNotifier& changed) {
            if (auto alive = weak.lock()) alive->onSessionChanged(changed.sessionIdentity());
        });
        return notifier;
    }};

const platform::Provider<platform::Notifier<bool>> invoiceSubmittingProvider{
    QStringLiteral("invoiceSubmitting"), [](platform::ProviderRef& ref) {
        const auto orders = ref.watch(ordersListProvider);
        auto submitting = std::make_shared<platform::Notifier<bool>>(orders->invoiceSubmitting());
        std::weak_ptr<platform::Notifier<bool>> weak = submitting;
        // Runs on the notifier's change signal, which is why the gate code emits changed() even
        // where the list state may stay the same.
        ref.listen(ordersListProvider, [weak](OrdersListNotifier& changed) {
            if (auto alive = weak.lock()) alive->setState(changed.invoiceSubmitting());
        });
        return submitting;
    }};

const platform::Provider<const InvoiceFileOpener> invoiceFileOpenerProvider{
    QStringLiteral("invoiceFileOpener"), [](platform::ProviderRef& ref) {
        std::weak_ptr<platform::LinkOpener> opener = ref.watch(linkOpenerProvider);
        return std::make_shared<const InvoiceFileOpener>([opener](InvoiceFile file) -> QCoro::Task<bool> {
            // Whatever the service sends, only a web address leaves the app.
            if (!isOpenableInvoiceUrl(file.fileUrl)) co_return false;
            // The opener is held only weakly between calls; locking it here keeps it alive until
            // the launch has finished.
            const auto alive = opener.lock();
            if (!alive) co_return false;
            LinkLauncher launch = [alive](QUrl url) { return openExternalUrl(alive, std::move(url)); };
            const bool opened = co_await safeLaunch(std::move(launch), QUrl(file.fileUrl, QUrl::StrictMode));
            co_return opened;
        });
    }};

}  // namespace corvane
