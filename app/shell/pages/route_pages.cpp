#include "app/shell/pages/route_pages.h"

namespace corvane {

MyDramasPage::MyDramasPage(QWidget* parent)
    : PlaceholderPage(QStringLiteral("我的短剧"), QString::fromLatin1(kKey), parent) {}

WorkDetailPage::WorkDetailPage(QString workId, QWidget* parent)
    : PlaceholderPage(QStringLiteral("作品详情"), QStringLiteral("work-detail-page-") + workId, parent),
      m_workId(std::move(workId)) {}

WorkbenchPage::WorkbenchPage(std::optional<std::int64_t> projectId, QWidget* parent)
    : PlaceholderPage(QStringLiteral("工作台"), keyFor(projectId), parent), m_projectId(projectId) {}

QString WorkbenchPage::keyFor(const std::optional<std::int64_t>& projectId) {
    return projectId ? QStringLiteral("mv-maker-project-") + QString::number(*projectId)
                     : QStringLiteral("mv-maker-project-new");
}

}  // namespace corvane
