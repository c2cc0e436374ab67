#pragma once

#include <QString>
#include <QWidget>

namespace corvane {

// The small picture at a mention: a 16 by 16 clip of a 22 by 22 thumbnail tile, centred.
class AssetMentionInlineImage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSide = 16;
    static constexpr int kTileSide = 22;

    explicit AssetMentionInlineImage(const QString& imageUrl, QWidget* parent = nullptr);
};

}  // namespace corvane
