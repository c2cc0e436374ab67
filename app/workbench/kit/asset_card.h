#pragma once

#include "app/workbench/core/workbench_asset.h"
#include "app/workbench/kit/asset_status_chip.h"

#include <QColor>
#include <QEasingCurve>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QLabel;

namespace corvane {

class AppIconButton;
class WorkbenchAssetImage;

struct AssetCardCallbacks {
    std::function<void()> open;    // the full-screen image view
    std::function<void()> edit;
    std::function<void()> cancel;  // the queued generation
    std::function<void()> remove;
};

// The curve of the card's hover: a quick start that settles softly.
QEasingCurve assetCardHoverCurve();
inline constexpr int kAssetCardHoverMs = 260;

// The loading veil over an asset's picture while its image is made.
class AssetGeneratingOverlay : public QWidget {
    Q_OBJECT

public:
    static inline const QString kText = QStringLiteral("正在生成素材图片");
    explicit AssetGeneratingOverlay(const QString& assetId, bool compact, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// An asset in the wide layout, 224 by 233: the picture with its status chip above the name and
// description. It keeps nothing of the asset but what it was given; the step rebuilds it.
class AssetCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 224;
    static constexpr int kHeight = 233;
    static constexpr int kImageHeight = 120;

    AssetCard(WorkbenchAsset asset, bool generating, bool queued, AssetCardCallbacks callbacks, bool editable,
              QWidget* parent = nullptr);

    const WorkbenchAsset& asset() const { return m_asset; }
    bool isBusy() const { return m_asset.isPending || m_generating; }
    bool isHovered() const { return m_hovered; }
    // The hover's progress as painted now, 0 outside and 1 under the pointer.
    qreal hoverProgress() const { return m_progress; }
    qreal veilOpacity() const;
    qreal actionOpacity() const;
    qreal borderWidth() const;
    QColor borderColor() const;
    AssetStatusChip chip() const { return m_chip; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovered(bool hovered);
    void applyProgress();

    WorkbenchAsset m_asset;
    bool m_generating;
    bool m_queued;
    AssetCardCallbacks m_callbacks;
    AssetStatusChip m_chip;
    bool m_hovered = false;
    bool m_pressed = false;
    qreal m_progress = 0;
    QVariantAnimation m_hover;
    QWidget* m_veil = nullptr;
    QWidget* m_actions = nullptr;
};

// An asset in the narrow layout: a full-width row 88 high with its position, chip, name and
// second text beside a small picture.
class AssetListRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 88;

    AssetListRow(int position, WorkbenchAsset asset, bool generating, bool queued, AssetCardCallbacks callbacks,
                 QWidget* parent = nullptr);

    bool isBusy() const { return m_asset.isPending || m_generating; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    WorkbenchAsset m_asset;
    bool m_generating;
    AssetCardCallbacks m_callbacks;
    bool m_pressed = false;
};

// The picture of an asset as both cards show it: scenes cropped from the thumbnail, characters
// and props whole from the original.
WorkbenchAssetImage* makeAssetCardImage(const WorkbenchAsset& asset, QWidget* parent = nullptr);

}  // namespace corvane
