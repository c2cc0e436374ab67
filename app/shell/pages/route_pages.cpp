#include "app/shell/pages/route_pages.h"

namespace corvane {

WorkDetailPage::WorkDetailPage(QString workId, QWidget* parent)
    : PlaceholderPage(QStringLiteral("作品详情"), QStringLiteral("work-detail-page-") + workId, parent),
      m_workId(std::move(workId)) {}

}  // namespace corvane
