#pragma once

#include "app/workbench/core/workbench_asset.h"
#include "app/workbench/core/workbench_records.h"

#include <QTextDocument>
#include <QWidget>

#include <vector>

namespace corvane {

// A card's prompt: the shot's prompt document when it has segments, else its final prompt (or
// visual description) with the "@"-named assets picked out; each mention in gold with the asset's
// small picture after it. At most maxLines lines.
class StoryboardCardPromptPreview : public QWidget {
    Q_OBJECT

public:
    explicit StoryboardCardPromptPreview(QWidget* parent = nullptr);

    void setContent(const StoryboardItem& item, const std::vector<WorkbenchAsset>& assets, int maxLines);
    // What is drawn, without the pictures.
    QString plainText() const { return m_document.toPlainText(); }
    int lineLimit() const { return m_maxLines; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Image {
        QString key;
        QString url;
        QWidget* view = nullptr;
    };
    void placeImages();

    QTextDocument m_document;
    std::vector<Image> m_images;
    int m_maxLines = 8;
    bool m_built = false;
    StoryboardItem m_item;
    std::vector<WorkbenchAsset> m_assets;
};

}  // namespace corvane
