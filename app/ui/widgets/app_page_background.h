#pragma once

#include <QPointer>
#include <QWidget>

namespace corvane {

class AppImage;

// The profile page's backdrop: the home picture, dimmed by #171512 at 74 %, under the child.
class AppPageBackground : public QWidget {
    Q_OBJECT

public:
    static constexpr char kImagePath[] = "assets/images/home/RNU9LFV.png";

    explicit AppPageBackground(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    AppImage* image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AppImage* m_image;
    QWidget* m_scrim;
    QPointer<QWidget> m_child;
};

}  // namespace corvane
