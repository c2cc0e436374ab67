#pragma once

#include "app/shell/pages/placeholder_page.h"

namespace corvane {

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
