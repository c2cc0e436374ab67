#pragma once

#include "app/ui/widgets/app_image_loader.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace corvane {

// How a picture fills its box.
enum class AppImageFit { fill, contain, cover, fitWidth, fitHeight, none, scaleDown };

// Which picture of an asset a view asks for.
enum class AppImageUseCase { thumbnail, preview, original };

// The decode side for a laid-out side: thumbnails 2..1024 px, previews 2..2560 px, originals
// at full size (none).
std::optional<int> appImageDecodeExtent(AppImageUseCase useCase, qreal logicalExtent, qreal devicePixelRatio);

struct AppImageConfig {
    QString source;            // a URL ("http://", "https://") or the path of an app asset
    QWidget* fallback = nullptr;  // shown without a picture; taken over
    AppImageFit fit = AppImageFit::cover;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<int> decodeWidth;   // pixels; without: the view's own size
    std::optional<int> decodeHeight;
    QString key;  // objectName
    bool decodeFullSize = false;  // the picture's own size, whatever the view's
};

enum class AppImageState { empty, loading, loaded, failed };

// A picture from the network or the app's assets, through the shared loader. The fallback shows
// for an empty source and for a failed load; nothing shows while a picture is loading.
class AppImage : public QWidget {
    Q_OBJECT

public:
    explicit AppImage(AppImageConfig config = {}, QWidget* parent = nullptr);
    ~AppImage() override;

    void setSource(const QString& source);
    QString source() const { return m_config.source; }
    AppImageState state() const { return m_state; }
    // Network or asset, by the trimmed source's exact lower-case scheme; none for an empty source.
    std::optional<AppImageOrigin> origin() const;
    QImage image() const { return m_image; }
    QWidget* fallback() const { return m_fallback; }
    bool showsFallback() const;
    // The pixel size the picture is decoded to cover; empty until the view knows it.
    QSize decodeBound() const;
    // Rounds the corners of the picture (a circle for radius = half the size).
    void setClipRadius(qreal radius);

    QSize sizeHint() const override;

signals:
    void stateChanged(corvane::AppImageState state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void reload();
    void setState(AppImageState state);
    QCoro::Task<void> load(QString source, AppImageOrigin origin, QSize bound, int generation);

    AppImageConfig m_config;
    QPointer<QWidget> m_fallback;
    AppImageState m_state = AppImageState::empty;
    QImage m_image;
    QSize m_requestedBound;
    int m_generation = 0;
    platform::CancelSource m_loads;
    qreal m_clipRadius = 0;
};

}  // namespace corvane
