#pragma once

#include "app/ui/widgets/app_image.h"
#include "app/workbench/kit/asset_image_url.h"

#include <QColor>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>

namespace corvane {

inline constexpr QColor kWorkbenchAssetImageBackground{33, 31, 27};
inline constexpr QColor kWorkbenchAssetImageIconColor{185, 177, 163};
inline constexpr int kWorkbenchThumbnailDecodeLimit = 512;
inline constexpr int kWorkbenchPreviewDecodeLimit = 1280;

// The pixels one side is decoded at: none for originals and for a side that is unbounded
// (infinite, not a number, or not above 0); else the side times the ratio, within 1..the use's limit.
std::optional<int> workbenchAssetDecodeExtent(AppImageUseCase use, qreal logicalExtent, qreal devicePixelRatio);
// The placeholder's icon: 22 in a small tile (below 60 high or 80 wide), else 28.
int workbenchAssetPlaceholderIconSize(QSizeF offered);

struct WorkbenchAssetImageConfig {
    QString key;  // the tile's own objectName
    QString source;
    std::optional<QString> thumbnailSource;  // only for the thumbnail use
    AppImageFit fit = AppImageFit::cover;
    AppImageUseCase use = AppImageUseCase::thumbnail;
};

// The neutral box shown without a picture: the tile's background and, centred, an
// image-not-available icon.
class WorkbenchAssetImagePlaceholder : public QWidget {
    Q_OBJECT

public:
    explicit WorkbenchAssetImagePlaceholder(QWidget* parent = nullptr);
    int iconSize() const { return workbenchAssetPlaceholderIconSize(size()); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The one view of an asset or shot image in the workbench. It loads the URL of its use and
// decodes the picture no larger than the tile is drawn, so that grids of small tiles never hold
// full-size pictures; a new URL or a larger size gives a new image view.
class WorkbenchAssetImage : public QWidget {
    Q_OBJECT

public:
    explicit WorkbenchAssetImage(WorkbenchAssetImageConfig config, QWidget* parent = nullptr);

    void setSource(QString source, std::optional<QString> thumbnailSource = std::nullopt);
    QString resolvedUrl() const;
    // The image view of the current URL and size; rebuilt when either changes.
    AppImage* image() const { return m_image; }
    std::optional<int> decodeWidth() const { return m_decodeWidth; }
    std::optional<int> decodeHeight() const { return m_decodeHeight; }
    // For a screen other than the tile's own (tests, off-screen renders); 0 follows the screen.
    void setDevicePixelRatioOverride(qreal ratio);

signals:
    // What it shows may look different: a new image view, or its picture arrived or failed.
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    qreal pixelRatio() const;

    WorkbenchAssetImageConfig m_config;
    QPointer<AppImage> m_image;
    std::optional<int> m_decodeWidth;
    std::optional<int> m_decodeHeight;
    QString m_builtUrl;
    bool m_built = false;
    qreal m_ratioOverride = 0;
};

}  // namespace corvane
