#pragma once

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace corvane {

// A titled group of rows on the settings page: the title in the accent colour over a card.
class AppSectionCard : public QWidget {
    Q_OBJECT

public:
    AppSectionCard(const QString& title, QList<QWidget*> children, QWidget* parent = nullptr);

    QWidget* card() const { return m_card; }
    QString title() const { return m_title; }

private:
    QString m_title;
    QWidget* m_card;
};

}  // namespace corvane
