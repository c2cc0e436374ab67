#pragma once

#include "platform/cancel_token.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

namespace corvane {

// A picture that covers its box with rounded corners and can zoom about its centre: the home
// page's covers and banner posters. It loads through the shared image loader once it knows its
// size and shows its fallback while there is no picture and after a failed load.
class HomeCoverPicture : public QWidget {
    Q_OBJECT

public:
    enum class State { empty, loading, loaded, failed };

    explicit HomeCoverPicture(QWidget* parent = nullptr);
    ~HomeCoverPicture() override;

    void setSource(const QString& source);
    QString source() const { return m_source; }
    State state() const { return m_state; }
    QImage image() const { return m_image; }
    // Takes over the fallback; it is shown for an empty source and for a failed load.
    void setFallback(QWidget* fallback);
    QWidget* fallback() const { return m_fallback; }
    void setRadius(qreal radius);
    qreal radius() const { return m_radius; }
    void setZoom(qreal zoom);
    qreal zoom() const { return m_zoom; }

    // Paints the picture covering target with rounded corners (for owners that paint it
    // themselves, as the posters do).
    static void paintCover(QPainter& painter, const QImage& image, const QRectF& target, qreal radius, qreal zoom = 1.0);

signals:
    void stateChanged(corvane::HomeCoverPicture::State state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Layout settles over a few passes; the load waits for the last of them.
    void scheduleReload();
    void reload();
    void setState(State state);
    QCoro::Task<void> load(QString source, QSize bound, int generation);

    QString m_source;
    State m_state = State::empty;
    QImage m_image;
    QSize m_bound;
    int m_generation = 0;
    platform::CancelSource m_loads;
    qreal m_radius = 0;
    qreal m_zoom = 1.0;
    bool m_reloadScheduled = false;
    QPointer<QWidget> m_fallback;
};

}  // namespace corvane
