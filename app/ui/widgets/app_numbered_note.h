#pragma once

#include <QWidget>

namespace corvane {

// A numbered term in a rounded box: the number in a small error-tinted circle, then the text.
class AppNumberedNote : public QWidget {
    Q_OBJECT

public:
    AppNumberedNote(int number, const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace corvane
