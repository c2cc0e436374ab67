#include "app/shell/pages/route_pages.h"

namespace corvane {

MyDramasPage::MyDramasPage(QWidget* parent)
    : PlaceholderPage(QStringLiteral("我的短剧"), QString::fromLatin1(kKey), parent) {}

InspirationSquarePage::InspirationSquarePage(QWidget* parent)
    : PlaceholderPage(QStringLiteral("灵感广场"), QString::fromLatin1(kKey), parent) {}

WorkDetailPage::WorkDetailPage(QString workId, QWidget* parent)
    : PlaceholderPage(QStringLiteral("作品详情"), QStringLiteral("work-detail-page-") + workId, parent),
      m_workId(std::move(workId)) {}

}  // namespace corvane
