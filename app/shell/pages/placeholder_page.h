#pragma once

#include <QWidget>

class QLabel;

namespace corvane {

// A page that so far only shows its title on the app background; the screens of the route
// replace it as they are built.
class PlaceholderPage : public QWidget {
    Q_OBJECT

public:
    static constexpr char kTitleObjectName[] = "placeholder-page-title";

    PlaceholderPage(const QString& title, const QString& key, QWidget* parent = nullptr);

    QString title() const;

protected:
    QLabel* titleLabel() const { return m_title; }

private:
    QLabel* m_title = nullptr;
};

}  // namespace corvane
