#pragma once

#include "app/discover/inspiration_work_detail_view.h"
#include "platform/cancel_token.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace corvane {

// The published work whose id the route names: a loading indicator while its detail is fetched
// (once, for the page's whole life), then the work's detail view with its episodes playing, or
// the failure's text without a retry button. Closing the view goes back.
class WorkDetailPage : public QWidget {
    Q_OBJECT
public:
    WorkDetailPage(platform::ProviderRef ref, QString workId, QWidget* parent = nullptr);
    ~WorkDetailPage() override;
    const QString& workId() const { return m_workId; }
    // Set once the work is shown.
    InspirationWorkDetailView* detailView() const { return m_view; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QCoro::Task<void> load(QPointer<WorkDetailPage> self, platform::ProviderRef ref, QString workId,
                                  platform::CancelToken cancel);
    void showBody(QWidget* body);
    void leave();

    QString m_workId;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_body;
    QPointer<InspirationWorkDetailView> m_view;
    // The fetch ends with the page.
    platform::CancelSource m_fetch;
};

}  // namespace corvane
