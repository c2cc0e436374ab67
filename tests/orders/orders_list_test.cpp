#include "app/account/orders_list_notifier.h"
#include "app/core/app_error.h"
#include "standin/fault.h"
#include "standin/order_endpoints.h"
#include "tests/profile/profile_test_support.h"

namespace corvane {
namespace {

using testing::awaitTask;
using testing::eventually;

// These are patterns as well as addresses: requestsMatching takes the {id} form and counts
// requests for different order ids together.
constexpr const char* kOrdersPath = "/api/mobile/user/orders";
constexpr const char* kOrderPath = "/api/mobile/user/orders/{id}";
constexpr const char* kInvoicePath = "/api/mobile/user/orders/{id}/invoice";

class OrdersListTest : public testing::ProfileFixture {
protected:
    std::shared_ptr<OrdersListNotifier> orders() { return scope().read(ordersListProvider); }

    // Returns a copy made while the lock is held; the lock ends with the call, so callers can loop
    // over the result freely.
    std::vector<standin::StandinOrder> standinOrders(const QString& userId) {
        auto lock = standin().lockState();
        return standin().state<standin::StandinOrders>().ordersOf(userId.toStdString());
    }
    // Replaces the user's whole list at the service. The notifier keeps showing what it loaded
    // until the next refresh.
    void setStandinOrders(const QString& userId, std::vector<standin::StandinOrder> list) {
        auto lock = standin().lockState();
        standin().state<standin::StandinOrders>().byUser[userId.toStdString()] = std::move(list);
    }
    // The first seeded order with the state asked for.
    OrderSummary seeded(const QString& userId, const std::function<bool(const standin::StandinOrder&)>& wanted) {
        for (const auto& order : standinOrders(userId)) {
            if (!wanted(order)) continue;
            // A match only counts if the notifier has loaded it. A matching order beyond the
            // loaded pages is passed over and the next match is tried; with nothing loaded,
            // value_or gives an empty list and no order is found.
            const QList<OrderSummary> loaded = orders()->items().value_or(QList<OrderSummary>());
            for (const auto& item : loaded) {
                if (item.id == order.id) return item;
            }
        }
        // ADD_FAILURE marks the test as failed without leaving it, so the caller goes on with an
        // empty summary.
        ADD_FAILURE() << "no such seeded order";
        return {};
    }
};

// The seeded account has 13 orders, so the pages hold 10 and 3.
TEST_F(OrdersListTest, PagesOfTenUntilTheTotalIsReached) {
    const QString user = signIn();
    auto list = orders();
    EXPECT_TRUE(list->state().isLoading());
    // Reading the provider only creates the notifier in its loading state; the first request comes
    // from refresh.
    EXPECT_EQ(standin().requestsMatching("GET", kOrdersPath).size(), 0u) << "nothing loads until asked";

    awaitTask(list->refresh());
    ASSERT_TRUE(list->state().isData());
    EXPECT_EQ(list->items()->size(), 10);
    EXPECT_EQ(list->total(), 13);
    EXPECT_TRUE(list->hasMore());
    const auto first = standin().requestsMatching("GET", kOrdersPath).at(0);
    EXPECT_EQ(first.queryValue("page"), "1");
    EXPECT_EQ(first.queryValue("limit"), "10");

    awaitTask(list->loadNextPage());
    EXPECT_EQ(list->items()->size(), 13);
    EXPECT_FALSE(list->hasMore());
    EXPECT_EQ(standin().requestsMatching("GET", kOrdersPath).at(1).queryValue("page"), "2");
    // All 13 of 13 are loaded, so this call must return without a request and the count stays at
    // 2.
    awaitTask(list->loadNextPage());
    EXPECT_EQ(standin().requestsMatching("GET", kOrdersPath).size(), 2u) << "no page beyond the total";

    // 25 orders: more after pages 1 and 2, none after page 3.
    auto many = standinOrders(user);
    // Each copy is made from the one before and its id grows by 1000 plus the current size, so no
    // two copies share an id: from 13 orders the first adds 1013, the second another 1014.
    while (many.size() < 25) {
        auto copy = many.back();
        copy.id += 1000 + qint64(many.size());
        many.push_back(copy);
    }
    setStandinOrders(user, many);
    awaitTask(list->refresh());
    // The totals run 10, 20 and 25 of 25. The last round loads nothing, which leaves page() at 3
    // for the check below.
    for (const bool more : {true, true, false}) {
        EXPECT_EQ(list->hasMore(), more) << "page " << list->page();
        if (more) awaitTask(list->loadNextPage());
    }
    EXPECT_EQ(list->items()->size(), 25);
    EXPECT_EQ(list->page(), 3);

    // A failed next page is silent and can be asked for again.
    awaitTask(list->refresh());
    // The fault is used up by one request, so the second loadNextPage gets through. The page
    // number may only advance on success: it stays at 1 here, and the retry therefore brings page
    // 2 and takes the list from 10 to 20 instead of skipping ten orders.
    standin().injectFault("GET", kOrdersPath, standin::Fault::status(403));
    awaitTask(list->loadNextPage());
    EXPECT_TRUE(list->state().isData());
    EXPECT_EQ(list->items()->size(), 10);
    EXPECT_EQ(list->page(), 1);
    awaitTask(list->loadNextPage());
    EXPECT_EQ(list->items()->size(), 20);
}

// Orders belong to one account, so signing out must clear them at once, and an answer that was
// asked for by the old account must not bring them back.
TEST_F(OrdersListTest, AnAccountChangeDropsTheListAndTheAnswerInFlight) {
    signIn("13800000001");
    auto list = orders();
    awaitTask(list->refresh());
    ASSERT_TRUE(list->state().isData());

    // Holds the answer at the service until releaseHeldRequests, so that the account can change
    // while the reload is under way.
    standin().injectFault("GET", kOrdersPath, standin::Fault::hold());
    auto reloading = list->refresh();
    // The request travels asynchronously. Signing out before it has arrived would test a reload
    // that was never in flight.
    ASSERT_TRUE(eventually([&] { return standin().heldRequestCount() == 1; }));
    EXPECT_TRUE(list->state().isLoading());
    EXPECT_EQ(list->items()->size(), 10) << "the loaded list stays on screen while it reloads";
    signOutNow();
    EXPECT_TRUE(list->state().isLoading());
    EXPECT_FALSE(list->items());
    standin().releaseHeldRequests();
    // The reload still has to finish after the sign-out. Awaiting it ensures the late answer was
    // handled before the state is checked again.
    awaitTask(reloading);
    EXPECT_TRUE(list->state().isLoading()) << "the late answer is dropped";
    EXPECT_FALSE(list->items());

    // Without a session the page comes back as a failure result and not as an exception. It
    // carries a technical message next to the text meant for the user.
    const auto page = awaitTask(list->fetchPage(1));
    ASSERT_TRUE(page.isFailure());
    EXPECT_EQ(page.error().message(), QStringLiteral("Account session unavailable"));
    EXPECT_EQ(page.error().userMessage(), QStringLiteral("发生异常，请稍后重试"));

    // A failed first page is an error without a list.
    signIn("13800000002");
    // Unlike a failed next page, this one shows as an error, and the new account has no earlier
    // list to keep beneath it.
    standin().injectFault("GET", kOrdersPath, standin::Fault::status(403));
    awaitTask(list->refresh());
    ASSERT_TRUE(list->state().isError());
    EXPECT_EQ(list->state().message, QStringLiteral("你暂时没有执行此操作的权限"));
    EXPECT_FALSE(list->items());
}

// Walks an order through its invoice stages and checks that the detail has the invoice and the
// file exactly when the service has them.
TEST_F(OrdersListTest, DetailsCarryTheirInvoiceAndItsFile) {
    const QString user = signIn();
    auto list = orders();
    awaitTask(list->refresh());
    struct Case {
        const char* name;
        std::function<bool(const standin::StandinOrder&)> pick;
        bool invoice;
        bool file;
        // Only its presence is compared, so the 1 in the cases means "has a pay time" and is no
        // expected timestamp.
        std::optional<qint64> payTime;
    };
    // Invoice and file are separate answers: an issued invoice with an empty fileUrl must give a
    // detail with an invoice but without a file.
    const std::vector<Case> cases{
        {"awaiting payment", [](const auto& o) { return o.status == 1; }, false, false, std::nullopt},
        {"paid without an invoice", [](const auto& o) { return o.status == 2 && !o.invoice; }, false, false, 1},
        {"an invoice being prepared", [](const auto& o) { return o.invoice && o.invoice->status == 1; }, true, false, 1},
        {"issued without a file", [](const auto& o) { return o.invoice && o.invoice->status == 2 && o.invoice->fileUrl.empty(); },
         true, false, 1},
        {"issued with a file", [](const auto& o) { return o.invoice && !o.invoice->fileUrl.empty(); }, true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OrderSummary entry = seeded(user, c.pick);
        const auto result = awaitTask(list->fetchOrderDetail(entry.id));
        ASSERT_TRUE(result.isSuccess());
        const OrderDetail& detail = result.value();
        EXPECT_EQ(detail.order.id, entry.id);
        EXPECT_EQ(detail.order.amountFen, entry.amountFen);
        EXPECT_EQ(detail.invoice.has_value(), c.invoice);
        EXPECT_EQ(detail.invoiceFile.has_value(), c.file);
        EXPECT_EQ(detail.order.payTime.has_value(), c.payTime.has_value());
        // The file is an optional, so it is read only where the case expects one. The prefix stops
        // at the colon and thus accepts any port.
        if (c.file) {
            EXPECT_TRUE(detail.invoiceFile->fileUrl.startsWith(QStringLiteral("http://127.0.0.1:")));
        }
    }
    const auto foreign = awaitTask(list->fetchOrderDetail(1));
    ASSERT_TRUE(foreign.isFailure());
    EXPECT_EQ(foreign.error().kind(), AppErrorKind::notFound);
    const auto invalid = awaitTask(list->fetchOrderDetail(0));
    ASSERT_TRUE(invalid.isFailure());
    EXPECT_EQ(invalid.error().message(), QStringLiteral("orderId must be greater than zero"));
    // Five cases and the foreign id make 6 requests. Id 0 is turned down in the app and adds none.
    EXPECT_EQ(standin().requestsMatching("GET", kOrderPath).size(), cases.size() + 1);
}

// Follows one paid order through a refused form, a request in flight, the reload after success and
// a refusal by the service.
TEST_F(OrdersListTest, AnInvoiceRequestIsSentOnceAndTheListFollowsTheService) {
    const QString user = signIn();
    auto list = orders();
    auto submitting = scope().read(invoiceSubmittingProvider);
    awaitTask(list->refresh());
    // The pick comes from the loaded first page, which is also the page the list returns to after
    // a successful request, so the entry can be found again there.
    const OrderSummary entry = seeded(user, [](const auto& o) { return o.status == 2 && !o.invoice; });
    ASSERT_EQ(entry.invoiceStatus, 0);

    // A company without a tax number never leaves the app.
    EXPECT_FALSE(awaitTask(list->submitInvoiceRequest(
        {.orderId = entry.id, .invoiceType = InvoiceType::company, .title = QStringLiteral("公司")})));
    // The failure becomes the list's state while its items remain readable.
    EXPECT_EQ(list->state().message, QStringLiteral("发生异常，请稍后重试"));
    EXPECT_EQ(list->items()->size(), 10) << "the list stays under the failure";
    EXPECT_EQ(standin().requestsMatching("POST", kInvoicePath).size(), 0u);

    // Keeps the first request open long enough to try a second one.
    standin().injectFault("POST", kInvoicePath, standin::Fault::hold());
    const InvoiceRequest request{.orderId = entry.id, .invoiceType = InvoiceType::personal, .title = QStringLiteral("张三"),
                                 .taxNo = {}, .remark = QStringLiteral("请尽快")};
    auto sending = list->submitInvoiceRequest(request);
    ASSERT_TRUE(eventually([&] { return standin().heldRequestCount() == 1; }));
    EXPECT_TRUE(submitting->state());
    EXPECT_TRUE(list->state().isLoading());
    // Refused straight away while the first is still held; the single POST counted below shows
    // that it was not sent later either.
    EXPECT_FALSE(awaitTask(list->submitInvoiceRequest(request))) << "one at a time";
    standin().releaseHeldRequests();
    EXPECT_TRUE(awaitTask(sending));
    EXPECT_FALSE(submitting->state());
    // No further wait is needed, because the submit task ends only after the list has been loaded
    // again.
    ASSERT_TRUE(list->state().isData());
    // A named copy, so that begin, end and the found iterator all belong to the same list.
    const QList<OrderSummary> items = *list->items();
    const auto reloaded = std::find_if(items.begin(), items.end(), [&](const OrderSummary& o) { return o.id == entry.id; });
    ASSERT_NE(reloaded, items.end());
    EXPECT_EQ(reloaded->invoiceStatus, 1) << "reloaded from the first page";
    const auto posts = standin().requestsMatching("POST", kInvoicePath);
    ASSERT_EQ(posts.size(), 1u);
    // The whole body is compared, so this also shows that an empty tax number is left out and not
    // sent as an empty string. Parsing makes the order of the keys irrelevant.
    EXPECT_EQ(nlohmann::json::parse(posts[0].body), nlohmann::json({{"invoice_type", 1}, {"title", "张三"}, {"remark", "请尽快"}}));

    // The service refuses a second request for the order.
    EXPECT_FALSE(awaitTask(list->submitInvoiceRequest(request)));
    ASSERT_TRUE(list->state().isError());
    EXPECT_EQ(list->state().message, QStringLiteral("发生异常，请稍后重试"));
    EXPECT_EQ(list->items()->size(), 10);
}

// An address is handed to the system only if it is http or https and names a host; otherwise the
// answer is false and the link opener is not called.
TEST_F(OrdersListTest, OnlyAWebAddressOfAnInvoiceFileIsOpened) {
    auto open = scope().read(invoiceFileOpenerProvider);
    struct Case {
        QString url;
        bool opened;
    };
    const std::vector<Case> cases{
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("/invoices/1.pdf"), false},
        {QStringLiteral("invoices/1.pdf"), false},
        {QStringLiteral("https:///no-host.pdf"), false},
        {QStringLiteral("ftp://files.example.com/1.pdf"), false},
        {QStringLiteral("https://files.example.com/1.pdf?sig=a"), true},
        {QStringLiteral("http://127.0.0.1:8787/standin/invoices/1.pdf"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        // The recorder is shared by the cases, so it is emptied for the size check to count this
        // case alone.
        m_opener->opened.clear();
        EXPECT_EQ(awaitTask((*open)({.fileUrl = c.url, .fileName = QStringLiteral("1.pdf")})), c.opened);
        EXPECT_EQ(m_opener->opened.size(), c.opened ? 1 : 0);
        if (c.opened) {
            // Compares the full address, so a query such as ?sig=a has to survive.
            EXPECT_EQ(m_opener->opened.at(0), QUrl(c.url));
        }
    }
    // A link opener that declines and one that throws must look the same to the caller: the task
    // gives false and lets no exception out.
    for (const auto answer : {testing::RecordingLinkOpener::Answer::declined, testing::RecordingLinkOpener::Answer::throws}) {
        m_opener->answer = answer;
        EXPECT_FALSE(awaitTask((*open)({.fileUrl = QStringLiteral("https://files.example.com/1.pdf"), .fileName = QStringLiteral("1.pdf")})));
    }
}

}  // namespace
}  // namespace corvane
