#pragma once

#include "app/shell/pages/placeholder_page.h"


namespace corvane {

// The pages behind the routes, each for now a placeholder with the route's title.

class InspirationSquarePage : public PlaceholderPage {
    Q_OBJECT
public:
    static constexpr char kKey[] = "inspiration-square-page";
    explicit InspirationSquarePage(QWidget* parent = nullptr);
};

// The published work whose id the route names.
class WorkDetailPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit WorkDetailPage(QString workId, QWidget* parent = nullptr);
    const QString& workId() const { return m_workId; }

private:
    QString m_workId;
};

}  // namespace corvane
