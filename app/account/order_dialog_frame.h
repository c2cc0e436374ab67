#pragma once

#include "app/ui/widgets/app_dialog_route.h"

#include <QString>

class QLabel;
class QVBoxLayout;

namespace corvane {

class AppIconButton;

// The box of the order detail and the invoice form: 440 wide (less in a narrow window, 16 clear
// on each side), at most the window's height less 32, a title and a "关闭" icon button.
class OrderDialogFrame : public AppDialogContent {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 440;
    static constexpr int kWindowMargin = 16;

    OrderDialogFrame(const QString& title, const QString& key, const QString& closeKey, QWidget* parent = nullptr);

    AppIconButton* closeButton() const { return m_close; }
    // Below 600 the rows put their labels above the values.
    bool isNarrow() const { return m_narrow; }

    QRect layoutIn(const QRect& area) override;

protected:
    QVBoxLayout* content() const { return m_content; }
    // The window crossed 600: lay the rows out again.
    virtual void narrowChanged(bool) {}
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_content;
    AppIconButton* m_close;
    bool m_narrow = false;
};

}  // namespace corvane
