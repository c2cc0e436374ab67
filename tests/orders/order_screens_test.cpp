#include "app/account/invoice_request_form.h"
#include "app/account/order_detail_dialog.h"
#include "app/account/order_list.h"
#include "app/account/orders_list_area.h"
#include "app/account/orders_list_notifier.h"
#include "app/core/crash_report_zone.h"
#include "app/ui/widgets/app_badge.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_status_view.h"
#include "standin/fault.h"
#include "standin/order_endpoints.h"
#include "tests/orders/orders_screen_fixture.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>

namespace corvane {
namespace {

using testing::awaitTask;
using testing::clickOn;
using testing::eventually;
using testing::typeInto;

// Adds nothing to its base; it gives these tests a suite name of their own.
class OrderScreensTest : public testing::OrdersScreenFixture {};

// Goes through the card's texts, then its layout at three widths, then the empty list. The order
// matters: the last part takes the orders away that the first two need.
TEST_F(OrderScreensTest, CardsShowWhatEachOrderSays) {
    showOrders();
    ASSERT_EQ(list()->cards().size(), 10);
    struct Case {
        const char* name;
        // Orders are chosen by what they are and not by id or position, so a row keeps its meaning
        // if the seeded orders are rearranged.
        std::function<bool(const standin::StandinOrder&)> pick;
        QString title;
        QString price;
        QString payment;
        QString invoice;
        // Left empty where the payment line isn't checked; the loop then skips it.
        QString paid;
    };
    const std::vector<Case> cases{
        {"awaiting payment", [](const auto& o) { return o.status == 1; }, QStringLiteral("专业版月卡"),
         QStringLiteral("¥59.00"), QStringLiteral("待支付"), QStringLiteral("未申请"), QStringLiteral("支付: --")},
        {"no package name", [](const auto& o) { return o.packageName.empty(); }, QStringLiteral("普通会员"),
         QStringLiteral("¥9.90"), QStringLiteral("已支付"), QStringLiteral("未申请"), {}},
        {"an invoice being prepared", [](const auto& o) { return o.invoice && o.invoice->status == 1; },
         QStringLiteral("创作者季卡"), QStringLiteral("¥49.90"), QStringLiteral("已支付"), QStringLiteral("已提交"), {}},
        {"an issued invoice", [](const auto& o) { return o.invoice && o.invoice->status == 2; }, QStringLiteral("专业版年卡"),
         QStringLiteral("¥398.00"), QStringLiteral("已支付"), QStringLiteral("已开票"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrderCard* card = cardOf(seeded(c.pick).id);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->titleLines(), QStringList{c.title});
        EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("profile-order-card-price"))->text(), c.price);
        EXPECT_EQ(card->findChild<AppBadge*>(QStringLiteral("profile-order-card-payment-status"))->label(), c.payment);
        EXPECT_EQ(card->findChild<AppBadge*>(QStringLiteral("profile-order-card-invoice-status"))->label(), c.invoice);
        // The spoken label uses the order's own package name, not the title on the card. For the
        // order without a name the title reads "普通会员", yet this label is expected to start
        // directly with the comma: "，已支付".
        EXPECT_EQ(card->semanticLabel(), QString::fromStdString(standinOrder(card->model().entry.id).packageName) +
                                             QStringLiteral("，") + c.payment);
        QStringList texts;
        // These lines are looked up by their text among the card's labels, so the check doesn't
        // depend on where in the card they stand.
        for (auto* label : card->findChildren<QLabel*>()) texts.append(label->text());
        if (!c.paid.isEmpty()) {
            EXPECT_TRUE(texts.contains(c.paid)) << texts.join(u'|').toStdString();
        }
        EXPECT_TRUE(texts.contains(QStringLiteral("下单: ") + formatOrderTime(card->model().entry.createdAt)));
    }

    // The amount goes under the information in a card narrower than 720, and wraps below 240.
    struct Width {
        // The width of the window, while the limits in the comment above are those of the card. At
        // 250 the amount is expected to wrap, so the card must by then be narrower than 240.
        int window;
        bool wide;
        bool wraps;
    };
    OrderCard* card = list()->cards().at(0);
    for (const auto& w : std::vector<Width>{{1000, true, false}, {700, false, false}, {250, false, true}}) {
        SCOPED_TRACE(w.window);
        m_window.resize(w.window, 760);
        // Layout requests are posted events, and laying out a parent can post new ones for its
        // children. Several rounds let the sizes settle before positions are read.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(card->isWideLayout(), w.wide);
        EXPECT_EQ(card->wrapsAmount(), w.wraps);
        auto* titleView = card->findChild<QWidget*>(QStringLiteral("profile-order-card-title"));
        // Both positions are mapped into the card, since y values relative to different parents
        // could not be compared.
        const int amountTop = card->amountBlock()->mapTo(card, QPoint(0, 0)).y();
        const int titleBottom = titleView->mapTo(card, QPoint(0, titleView->height())).y();
        // Covers both directions at once: below the title when narrow, and not below it when wide.
        EXPECT_EQ(amountTop > titleBottom, !w.wide) << "below the information when narrow";
    }

    setStandinOrders({});
    awaitTask(orders()->refresh());
    // Asks for list() on each attempt, with a null check, because a refresh may change which list
    // is on screen. The card pointer used above is not touched again after this.
    ASSERT_TRUE(eventually([&] { return list() && list()->cards().isEmpty(); }));
    auto* empty = list()->findChild<AppStatusView*>(QString::fromLatin1(OrderList::kEmptyKey));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->shownTitle(), QStringLiteral("暂无订单"));
}

// Follows one area through loading, data, reloading, failure and retry. It is created by hand so
// that its first view can be caught while the request is still held.
TEST_F(OrderScreensTest, TheListAreaFollowsTheOrdersValue) {
    showWindow();
    signIn();
    standin().injectFault("GET", "/api/mobile/user/orders", standin::Fault::hold());
    auto* area = new OrdersListArea(ref(), m_screen);
    area->resize(900, 600);
    area->show();
    auto reloading = orders()->refresh();
    // Waiting for the held request proves that loading has begun and cannot end yet, so the
    // loading view is checked at a known moment.
    ASSERT_TRUE(eventually([&] { return standin().heldRequestCount() == 1; }));
    EXPECT_EQ(area->shownView()->objectName(), QString::fromLatin1(OrdersListArea::kLoadingKey));
    standin().releaseHeldRequests();
    awaitTask(reloading);
    ASSERT_NE(area->list(), nullptr);
    EXPECT_EQ(area->list()->cards().size(), 10);
    // Kept to compare the list object itself later on, not merely its contents.
    OrderList* shown = area->list();

    // While the list reloads the same cards stay on screen.
    standin().injectFault("GET", "/api/mobile/user/orders", standin::Fault::hold());
    reloading = orders()->refresh();
    ASSERT_TRUE(eventually([&] { return standin().heldRequestCount() == 1; }));
    // Shows that a reload really is under way; without this the unchanged pointer below would
    // prove nothing.
    EXPECT_TRUE(orders()->state().isLoading());
    // The same object must remain, which rules out a list rebuilt with equal cards.
    EXPECT_EQ(area->list(), shown);
    standin().releaseHeldRequests();
    awaitTask(reloading);
    EXPECT_EQ(area->list()->cards().size(), 10);

    // A first page that fails offers "重试", which loads it again.
    signIn("13800000002");
    // The retry further down goes out with no fault cleared in between, so the test counts on this
    // one being used up by a single request.
    standin().injectFault("GET", "/api/mobile/user/orders", standin::Fault::status(403));
    awaitTask(orders()->refresh());
    ASSERT_EQ(area->shownView()->objectName(), QString::fromLatin1(OrdersListArea::kErrorKey));
    // Here the view under kErrorKey is itself the status view, so a cast is enough; in the detail
    // dialog it sits inside the shown view and has to be searched for.
    auto* failure = qobject_cast<AppStatusView*>(area->shownView());
    EXPECT_EQ(failure->shownTitle(), QStringLiteral("你暂时没有执行此操作的权限"));
    clickOn(failure->actionButton());
    ASSERT_TRUE(eventually([&] { return area->list() != nullptr; }));
    EXPECT_EQ(area->list()->cards().size(), 10);
}

// One row for each state of the invoice action: none, a button to ask, two notes that offer
// nothing to press, and a button to download. The last part checks that a second tap is ignored.
TEST_F(OrderScreensTest, TheDetailShowsTheOrderAndItsInvoiceAction) {
    showOrders();
    struct Case {
        const char* name;
        std::function<bool(const standin::StandinOrder&)> pick;
        QString action;  // the button's label or the note; empty: none
        // Tells whether the action is an AppButton or a plain QLabel, and so which type the loop
        // casts it to.
        bool button;
        // Empty where the payment time isn't checked. An unpaid order must show "--" in a row that
        // is still there.
        QString payTime;
        bool taxRow;
    };
    const std::vector<Case> cases{
        {"awaiting payment", [](const auto& o) { return o.status == 1; }, {}, false, QStringLiteral("--"), false},
        {"paid without an invoice", [](const auto& o) { return o.status == 2 && !o.invoice && !o.packageName.empty(); },
         QStringLiteral("开发票"), true, {}, false},
        {"an invoice being prepared", [](const auto& o) { return o.invoice && o.invoice->status == 1; },
         QStringLiteral("待开票"), false, {}, false},
        {"issued without a file", [](const auto& o) { return o.invoice && o.invoice->status == 2 && o.invoice->fileUrl.empty(); },
         QStringLiteral("发票文件暂不可用"), false, {}, false},
        {"issued with a file", [](const auto& o) { return o.invoice && !o.invoice->fileUrl.empty(); },
         QStringLiteral("下载发票"), true, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The entry supplies the expected number, amount and time, so the dialog is compared with
        // the seeded order and not with copied values.
        const OrderSummary entry = seeded(c.pick);
        auto* dialog = openDetail(entry);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(rowValue(dialog, QStringLiteral("订单号")), entry.orderNo);
        EXPECT_EQ(rowValue(dialog, QStringLiteral("金额")), QStringLiteral("¥") + formatYuan(entry.amountFen));
        EXPECT_EQ(rowValue(dialog, QStringLiteral("下单时间")), formatOrderTime(entry.createdAt));
        if (!c.payTime.isEmpty()) {
            EXPECT_EQ(rowValue(dialog, QStringLiteral("支付时间")), c.payTime);
        }
        // Where there is no tax number to show, the row must be missing altogether and not merely
        // blank.
        EXPECT_EQ(dialog->findChild<OrderDetailRow*>(OrderDetailRow::keyFor(QStringLiteral("税号"))) != nullptr, c.taxRow);
        QWidget* action = dialog->invoiceAction();
        if (c.action.isEmpty()) {
            EXPECT_EQ(action, nullptr);
        } else {
            ASSERT_NE(action, nullptr);
            const QString text = c.button ? qobject_cast<AppButton*>(action)->label() : qobject_cast<QLabel*>(action)->text();
            EXPECT_EQ(text, c.action);
        }
        clickOn(dialog->closeButton());
        // Closing takes a while, and an order that is still open would block the next one, as the
        // end of this test shows. The loop therefore waits until the launcher has let go of the
        // order.
        ASSERT_TRUE(eventually([&] { return !m_area->launcher().openOrderId(); }));
    }

    // A quick second tap while a detail is open (or opening) opens nothing more.
    const OrderSummary entry = seeded([](const auto& o) { return o.status == 1; });
    OrderCard* card = cardOf(entry.id);
    // The two calls follow each other with no event handled in between, so the second comes while
    // the first detail is still opening.
    card->model().openDetail();
    card->model().openDetail();
    ASSERT_TRUE(eventually([&] { return AppDialogRoute::topOf(&m_window) != nullptr; }));
    auto* dialog = topDialog<OrderDetailDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(eventually([&] { return dialog->shownView()->objectName() == QLatin1String(OrderDetailDialog::kRowsKey); }));
    EXPECT_EQ(openDialogCount(), 1);
    // Five rows and this last opening make six requests. A second tap that got through would make
    // seven, even if its dialog never appeared.
    EXPECT_EQ(requestCount("GET", "/api/mobile/user/orders/{id}"), cases.size() + 1);
}

// Opening a file that works is silent; a refusal by the link opener is reported, and the button
// has to stay usable for another try.
TEST_F(OrderScreensTest, DownloadingOpensTheFileAndSaysSoWhenItCannot) {
    showOrders();
    auto* dialog = openDetail(seeded([](const auto& o) { return o.invoice && !o.invoice->fileUrl.empty(); }));
    ASSERT_NE(dialog, nullptr);
    auto* download = qobject_cast<AppButton*>(dialog->invoiceAction());
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(download->objectName(), QString::fromLatin1(OrderDetailDialog::kDownloadKey));

    clickOn(download);
    ASSERT_TRUE(eventually([&] { return !dialog->isDownloading(); }));
    // An ASSERT, because reading at(0) from an empty list is not allowed.
    ASSERT_EQ(m_opener->opened.size(), 1);
    EXPECT_TRUE(m_opener->opened.at(0).toString().endsWith(QStringLiteral(".pdf")));
    EXPECT_TRUE(testing::shownToastMessage().isEmpty());

    // Set between the two clicks: the first uses the opener's initial answer, and this one applies
    // to the second.
    m_opener->answer = testing::RecordingLinkOpener::Answer::declined;
    clickOn(download);
    ASSERT_TRUE(eventually([&] { return !dialog->isDownloading(); }));
    EXPECT_EQ(testing::shownToastMessage(), QStringLiteral("发票文件打开失败，请稍后重试"));
    EXPECT_EQ(AppToast::current()->tone, AppFeedbackTone::error);
    // The label and the enabled state are checked after the failure so that the button is known to
    // have left its busy state.
    EXPECT_EQ(download->label(), QStringLiteral("下载发票"));
    EXPECT_TRUE(download->isEnabled());
}

TEST_F(OrderScreensTest, ADetailThatFailsToLoadOffersRetry) {
    showOrders();
    // Has to be in place before the detail is opened, since opening is what sends the request.
    standin().injectFault("GET", "/api/mobile/user/orders/{id}", standin::Fault::status(403));
    const OrderSummary entry = seeded([](const auto& o) { return o.status == 2; });
    cardOf(entry.id)->model().openDetail();
    OrderDetailDialog* dialog = nullptr;
    // The lambda also stores the dialog it finds, so the pointer is set once the wait succeeds.
    // Early attempts may find no dialog yet, hence the null check.
    ASSERT_TRUE(eventually([&] {
        dialog = topDialog<OrderDetailDialog>();
        return dialog && dialog->shownView()->objectName() == QLatin1String(OrderDetailDialog::kErrorKey);
    }));
    auto* failure = dialog->shownView()->findChild<AppStatusView*>();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->shownTitle(), QStringLiteral("你暂时没有执行此操作的权限"));
    ASSERT_NE(failure->actionButton(), nullptr);
    EXPECT_EQ(failure->actionButton()->label(), QStringLiteral("重试"));
    clickOn(failure->actionButton());
    // The rows are expected in the same dialog: a retry loads again in place and doesn't open a
    // new one.
    ASSERT_TRUE(eventually([&] { return dialog->shownView()->objectName() == QLatin1String(OrderDetailDialog::kRowsKey); }));
    EXPECT_EQ(rowValue(dialog, QStringLiteral("订单号")), entry.orderNo);
}

// Follows a request from the detail to the reloaded list: local refusals first, then a change of
// type, then one submission held halfway and released. Later steps rely on the state the earlier
// ones leave in the form.
TEST_F(OrderScreensTest, AnInvoiceIsAskedForFromTheDetail) {
    showOrders();
    const OrderSummary entry = seeded([](const auto& o) { return o.status == 2 && !o.invoice && !o.packageName.empty(); });
    auto* dialog = openDetail(entry);
    ASSERT_NE(dialog, nullptr);
    clickOn(dialog->invoiceAction());
    InvoiceRequestForm* form = nullptr;
    ASSERT_TRUE(eventually([&] {
        form = topDialog<InvoiceRequestForm>();
        // The form takes the detail's place, so it must be visible and the detail must no longer
        // be on top before anything is typed.
        return form && form->isVisible() && !topDialog<OrderDetailDialog>();
    }));
    // A new form starts out as a personal one: it asks for a person's name and hides the tax
    // number.
    EXPECT_EQ(form->titleInput()->hint(), QStringLiteral("请输入姓名"));
    EXPECT_FALSE(form->taxRow()->isVisible());

    struct Case {
        const char* name;
        InvoiceType type;
        QString title;
        QString tax;
        QString warning;
    };
    // The two company rows come last on purpose for the checks after the loop, which expect the
    // company hint, a visible tax row and a typed tax number that can be lost. That number has 17
    // characters, one short of the 18 required.
    const std::vector<Case> cases{
        {"no title", InvoiceType::personal, QStringLiteral("   "), {}, QStringLiteral("请填写发票抬头")},
        {"a company without a tax number", InvoiceType::company, QStringLiteral("澜鸢影视"), {}, QStringLiteral("企业发票请填写税号")},
        {"a tax number of 17", InvoiceType::company, QStringLiteral("澜鸢影视"), QStringLiteral("91310000MA1K8XYZ3"),
         QStringLiteral("税号必须为18位")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous row's message, which could otherwise be taken for this row's
        // warning.
        AppToast::reset();
        clickOn(form->option(c.type));
        EXPECT_EQ(form->selectedType(), c.type);
        typeInto(form->titleInput(), c.title);
        // Typed for companies only, as the field is hidden in a personal form.
        if (c.type == InvoiceType::company) typeInto(form->taxInput(), c.tax);
        clickOn(form->submitButton());
        // Read straight after the click with no waiting, so the warning must appear within the
        // click itself.
        EXPECT_EQ(testing::shownToastMessage(), c.warning);
        EXPECT_EQ(AppToast::current()->tone, AppFeedbackTone::warning);
    }
    // Shows that the three refusals were made in the form and nothing reached the server.
    EXPECT_EQ(requestCount("POST", "/api/mobile/user/orders/{id}/invoice"), 0u);
    EXPECT_EQ(form->titleInput()->hint(), QStringLiteral("请输入公司名称"));
    EXPECT_TRUE(form->taxRow()->isVisible());

    // Back to a person and again to a company: the tax number is gone.
    clickOn(form->option(InvoiceType::personal));
    EXPECT_FALSE(form->taxRow()->isVisible());
    clickOn(form->option(InvoiceType::company));
    EXPECT_TRUE(form->taxInput()->text().isEmpty());
    // Back to a person, so the body sent below has invoice_type 1 and no tax_no.
    clickOn(form->option(InvoiceType::personal));

    // While the request is out the form can neither change nor close.
    typeInto(form->titleInput(), QStringLiteral("张三"));
    typeInto(form->remarkInput(), QStringLiteral("用于报销"));
    standin().injectFault("POST", "/api/mobile/user/orders/{id}/invoice", standin::Fault::hold());
    AppToast::reset();
    clickOn(form->submitButton());
    // Waits for both sides, the server holding the request and the form knowing it is submitting,
    // before the locked controls are checked.
    ASSERT_TRUE(eventually([&] { return standin().heldRequestCount() == 1 && form->isSubmitting(); }));
    EXPECT_EQ(form->submitButton()->label(), QStringLiteral("提交中…"));
    EXPECT_FALSE(form->submitButton()->isEnabled());
    EXPECT_FALSE(form->cancelButton()->isEnabled());
    EXPECT_FALSE(form->closeButton()->isEnabled());
    EXPECT_FALSE(form->option(InvoiceType::company)->isEnabled());
    EXPECT_FALSE(form->titleInput()->isEnabled());
    // A click beside the dialog and the Escape key are the two ways to dismiss it that don't go
    // through a button, so disabling the buttons alone would not stop them.
    QTest::mouseClick(m_window.windowHandle(), Qt::LeftButton, {}, QPoint(4, 4));  // the barrier
    QTest::keyClick(m_window.windowHandle(), Qt::Key_Escape);
    EXPECT_NE(AppDialogRoute::topOf(&m_window), nullptr);

    standin().releaseHeldRequests();
    ASSERT_TRUE(eventually([&] { return AppDialogRoute::topOf(&m_window) == nullptr; }));
    EXPECT_EQ(testing::shownToastMessage(), QStringLiteral("发票申请已提交，请等待审核开票"));
    EXPECT_EQ(AppToast::current()->tone, AppFeedbackTone::success);
    const auto sent = standin().requestsMatching("POST", "/api/mobile/user/orders/{id}/invoice");
    // Exactly one, counting the refused attempts and the clicks made while the request was out. It
    // also guards sent[0] in the next line.
    ASSERT_EQ(sent.size(), 1u);
    // Compares the whole body, so a key too many, such as an empty tax_no, would fail as well as a
    // wrong value.
    EXPECT_EQ(nlohmann::json::parse(sent[0].body), nlohmann::json({{"invoice_type", 1}, {"title", "张三"}, {"remark", "用于报销"}}));

    // The list reloaded from the first page; its card now says the invoice was asked for.
    ASSERT_TRUE(eventually([&] {
        // The card is looked up by id on each attempt, because a reload may replace the cards and
        // leave none for a moment.
        auto* card = cardOf(entry.id);
        return card && card->findChild<AppBadge*>(QStringLiteral("profile-order-card-invoice-status"))->label() ==
                           QStringLiteral("已提交");
    }));
}

// A 422 from the server must cost the user nothing: the same form stays open with its text and can
// be submitted again.
TEST_F(OrderScreensTest, ARefusedInvoiceRequestKeepsTheFormAndSaysWhy) {
    showOrders();
    const OrderSummary entry = seeded([](const auto& o) { return o.status == 2 && !o.invoice; });
    auto* dialog = openDetail(entry);
    ASSERT_NE(dialog, nullptr);
    clickOn(dialog->invoiceAction());
    InvoiceRequestForm* form = nullptr;
    // The assignment inside the condition is intended: it stores the form, and the visibility
    // check runs only if one was found.
    ASSERT_TRUE(eventually([&] { return (form = topDialog<InvoiceRequestForm>()) && form->isVisible(); }));
    standin().injectFault("POST", "/api/mobile/user/orders/{id}/invoice", standin::Fault::status(422));
    typeInto(form->titleInput(), QStringLiteral("张三"));
    clickOn(form->submitButton());
    // Waits for the message and for the end of the submission, since either could come first and
    // the checks below need both.
    ASSERT_TRUE(eventually([&] { return !testing::shownToastMessage().isEmpty() && !form->isSubmitting(); }));
    EXPECT_EQ(testing::shownToastMessage(), QStringLiteral("请检查填写内容后重试"));
    EXPECT_EQ(AppToast::current()->tone, AppFeedbackTone::error);
    // Compares with the pointer from before the request, so a form closed and opened afresh would
    // not pass.
    EXPECT_EQ(topDialog<InvoiceRequestForm>(), form);
    EXPECT_EQ(form->titleInput()->text(), QStringLiteral("张三"));
    EXPECT_TRUE(form->submitButton()->isEnabled());
}

}  // namespace
}  // namespace corvane
