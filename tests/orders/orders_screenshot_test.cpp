/*
 * Writes PNG pictures of the orders list, the order detail in five states and the invoice form, at
 * a wide and, for the list and the form, a narrow window size. The single test walks through the
 * screens in one session, so each step relies on the window size and the dialogs the step before
 * has left.
 */
#include "app/account/invoice_request_form.h"
#include "app/account/order_detail_dialog.h"
#include "tests/orders/orders_screen_fixture.h"

#include <QDir>

namespace corvane {
namespace {

using testing::eventually;

// Pictures for a person to look at; set CORVANE_SCREENSHOTS to a folder to write them there.
class OrdersScreenshotTest : public testing::OrdersScreenFixture {
protected:
    void save(const QString& name) {
        // Lets pending layout and paint work finish, so that the picture doesn't show a
        // half-updated window.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        ASSERT_TRUE(m_window.grab().save(QDir(m_folder).filePath(name)));
    }

    QString m_folder = qEnvironmentVariable("CORVANE_SCREENSHOTS");
};

TEST_F(OrdersScreenshotTest, TheListTheDetailInEachStateAndTheInvoiceForm) {
    // Leaves before showOrders, so a run without the variable opens no window. A variable set to
    // an empty text counts as not set.
    if (m_folder.isEmpty()) GTEST_SKIP() << "CORVANE_SCREENSHOTS is not set";
    showOrders();
    save(QStringLiteral("orders-list.png"));
    m_window.resize(520, 760);
    save(QStringLiteral("orders-list-narrow.png"));
    // Back to the wide size, which the detail pictures below are taken at.
    m_window.resize(1000, 760);

    struct Shot {
        const char* file;
        std::function<bool(const standin::StandinOrder&)> pick;
    };
    const std::vector<Shot> shots{
        {"order-detail-unpaid.png", [](const auto& o) { return o.status == 1; }},
        {"order-detail-no-invoice.png", [](const auto& o) { return o.status == 2 && !o.invoice && !o.packageName.empty(); }},
        {"order-detail-invoice-submitted.png", [](const auto& o) { return o.invoice && o.invoice->status == 1; }},
        {"order-detail-invoice-no-file.png",
         [](const auto& o) { return o.invoice && o.invoice->status == 2 && o.invoice->fileUrl.empty(); }},
        {"order-detail-invoice-file.png", [](const auto& o) { return o.invoice && !o.invoice->fileUrl.empty(); }},
    };
    for (const auto& shot : shots) {
        auto* dialog = openDetail(seeded(shot.pick));
        ASSERT_NE(dialog, nullptr);
        save(QString::fromLatin1(shot.file));
        AppDialogRoute::popFrom(dialog);
        // Waits until the launcher has let go of the order; otherwise the next openDetail could
        // find the previous dialog on top and save the wrong picture.
        ASSERT_TRUE(eventually([&] { return !m_area->launcher().openOrderId(); }));
    }

    auto* dialog = openDetail(seeded([](const auto& o) { return o.status == 2 && !o.invoice && !o.packageName.empty(); }));
    ASSERT_NE(dialog, nullptr);
    testing::clickOn(dialog->invoiceAction());
    InvoiceRequestForm* form = nullptr;
    // The assignment is intended: each try looks the form up again, and the wait ends once it
    // exists and is visible.
    ASSERT_TRUE(eventually([&] { return (form = topDialog<InvoiceRequestForm>()) && form->isVisible(); }));
    save(QStringLiteral("invoice-form-personal.png"));
    // Company is chosen before the fields are filled, as that is the invoice type that needs a tax
    // number.
    testing::clickOn(form->option(InvoiceType::company));
    testing::typeInto(form->titleInput(), QStringLiteral("澜鸢影视文化有限公司"));
    testing::typeInto(form->taxInput(), QStringLiteral("91310000MA1K8XYZ3Q"));
    save(QStringLiteral("invoice-form-company.png"));
    // The form stays open and filled, so the narrow picture shows the same content as the one
    // before.
    m_window.resize(520, 760);
    save(QStringLiteral("invoice-form-narrow.png"));
}

}  // namespace
}  // namespace corvane
