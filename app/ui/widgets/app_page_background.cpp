/*
 * Stacks a cover image, a translucent tint and the page's content over a solid fill, all at the
 * widget's full size. There is no layout, so resizeEvent() sets the geometry of each layer.
 */
#include "app/ui/widgets/app_page_background.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_image.h"

#include <QPainter>

namespace corvane {

namespace {

class Scrim : public QWidget {
public:
    explicit Scrim(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), appColor(AppPalette::kBackground, 0.74)); }
};

}  // namespace

AppPageBackground::AppPageBackground(QWidget* child, QWidget* parent)
    : QWidget(parent),
      m_image(new AppImage({.source = QString::fromLatin1(kImagePath), .fit = AppImageFit::cover}, this)),
      m_scrim(new Scrim(this)),
      m_child(child) {
    setObjectName(QStringLiteral("app-page-background"));
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt stacks later siblings on top, so the child joining after the image and the scrim puts it
    // above both.
    if (child) child->setParent(this);
}

void AppPageBackground::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), appColor(AppPalette::kBackground)); }

void AppPageBackground::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_image->setGeometry(rect());
    m_scrim->setGeometry(rect());
    // The guarded pointer turns null if the child is deleted elsewhere, and the backdrop then goes
    // on without it.
    if (m_child) {
        m_child->setGeometry(rect());
        m_child->raise();
    }
}

}  // namespace corvane
