#pragma once

#include <QCheckBox>

namespace corvane {

// The app's check box: a 16 px rounded box, gold with a check mark when ticked, then its text
// (if any) in the body style. The whole row takes the click.
class AppCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit AppCheckBox(const QString& text = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace corvane
