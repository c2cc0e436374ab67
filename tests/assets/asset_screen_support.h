#pragma once

#include "app/ui/widgets/app_image.h"
#include "app/workbench/core/workbench_asset.h"
#include "tests/support/wait_until.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

namespace corvane::testing {

// A picture with a name drawn on it, at an absolute path the image loader reads as an asset.
inline QString assetPictureUrl(const QString& name, QColor colour) {
    static QTemporaryDir folder;
    const QString path = folder.filePath(QString::number(qHash(name)) + QStringLiteral(".png"));
    if (!QFile::exists(path)) {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(colour);
        QPainter painter(&image);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(48);
        painter.setFont(font);
        painter.drawText(image.rect(), Qt::AlignCenter, name);
        painter.end();
        image.save(path);
    }
    return path;
}

// An asset of the current copy, with or without a main image.
inline WorkbenchAsset screenAsset(const QString& id, WorkbenchAssetKind kind, const QString& name, bool withImage) {
    WorkbenchAsset asset;
    asset.id = id;
    asset.kind = kind;
    asset.name = name;
    asset.description = name + QStringLiteral("的设定");
    asset.prompt = name + QStringLiteral("，电影感，雨夜");
    asset.scriptCopyId = 31;
    asset.scriptVersion = 4;
    asset.generationStatus = withImage ? QStringLiteral("success") : QString();
    if (withImage) {
        asset.imageUrl = assetPictureUrl(name, QColor(0x5a, 0x4a, 0x3a));
        asset.thumbnailUrl = asset.imageUrl;
        asset.mainImageId = id.toLongLong() * 10;
    }
    return asset;
}

// Lets the pictures of the window arrive, so that a screenshot shows them.
inline void settleAssetPictures(QWidget* window) {
    (void)waitUntil([&] {
        for (auto* image : window->findChildren<AppImage*>())
            if (image->isVisible() && image->state() == AppImageState::loading) return false;
        return true;
    });
}

// Saved only when CORVANE_ASSET_SCREENSHOTS names a folder.
inline void saveAssetShot(QWidget* widget, const QString& name) {
    const QString folder = QString::fromLocal8Bit(qgetenv("CORVANE_ASSET_SCREENSHOTS"));
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

}  // namespace corvane::testing
