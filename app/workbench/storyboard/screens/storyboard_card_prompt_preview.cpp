/*
 * Lays a prompt out as a rich text document and lays small picture widgets over it. Setting
 * content rebuilds the document, inserting a transparent image slot after each mention and
 * recording one picture for it in the same order. The document is then wrapped to the widget's
 * width, and the pictures are moved onto their slots by walking the document again; a resize
 * repeats these last two steps. Painting draws the document clipped to the line limit and ends cut
 * text with an ellipsis. Slot order and picture order must therefore stay in step.
 */
#include "app/workbench/storyboard/screens/storyboard_card_prompt_preview.h"

#include "app/ui/app_theme.h"
#include "app/workbench/kit/asset_mention_inline_image.h"
#include "app/workbench/storyboard/screens/storyboard_card_model.h"
#include "app/workbench/storyboard/screens/storyboard_screen_parts.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QTextLayout>

#include <cmath>
#include <optional>

namespace corvane {

namespace {

constexpr int kImageWidth = 20;
constexpr int kImageHeight = 16;
const QString kSlotName = QStringLiteral("storyboard-inline-slot");

QTextCharFormat textFormat() {
    QTextCharFormat format;
    format.setFont(AppTextStyle{.size = 13, .weight = 500}.font());
    format.setForeground(kStoryboardMuted);
    return format;
}

QTextCharFormat mentionFormat() {
    QTextCharFormat format;
    format.setFont(AppTextStyle{.size = 13, .weight = 800}.font());
    format.setForeground(kStoryboardAccent);
    return format;
}

// Returns null for a mention without an id or with an id not in the list. The pointer refers into
// the given vector, so it lasts only as long as that vector is unchanged.
const WorkbenchAsset* assetWithId(const std::vector<WorkbenchAsset>& assets, const std::optional<QString>& id) {
    if (!id) return nullptr;
    for (const auto& asset : assets)
        if (asset.id == *id) return &asset;
    return nullptr;
}

// The bottom of the document's maxLines-th line (of its last when it has fewer).
qreal shownHeightOf(const QTextDocument& document, int maxLines) {
    // Lines are counted across paragraphs: with a limit of 3 and two paragraphs of two lines each,
    // the result is the bottom of the second paragraph's first line. A line's y is relative to its
    // paragraph, hence the added origin.
    qreal bottom = 0;
    int counted = 0;
    for (QTextBlock block = document.begin(); block.isValid() && counted < maxLines; block = block.next()) {
        const QPointF origin = document.documentLayout()->blockBoundingRect(block).topLeft();
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount() && counted < maxLines; ++i, ++counted) {
            const QTextLine line = layout->lineAt(i);
            bottom = origin.y() + line.y() + line.height();
        }
    }
    return bottom;
}

}  // namespace

StoryboardCardPromptPreview::StoryboardCardPromptPreview(QWidget* parent) : QWidget(parent) {
    m_document.setDocumentMargin(0);
    QImage slot(kImageWidth, kImageHeight, QImage::Format_ARGB32);
    slot.fill(Qt::transparent);
    // The document finds the slot's image by this name, which must equal the one set on the image
    // format in setContent. The image is blank because the visible picture is a child widget on
    // top of it.
    m_document.addResource(QTextDocument::ImageResource, QUrl(kSlotName), slot);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void StoryboardCardPromptPreview::setContent(const StoryboardItem& item, const std::vector<WorkbenchAsset>& assets,
                                             int maxLines) {
    // A card refreshes on hover: the same content keeps its pictures, which are never replaced
    // from an enter or leave handler.
    if (m_built && m_item == item && m_assets == assets && m_maxLines == maxLines) return;
    m_built = true;
    m_item = item;
    m_assets = assets;
    m_maxLines = maxLines;
    // The list holds plain pointers to child widgets, so the old widgets are deleted before the
    // list forgets them.
    for (auto& image : m_images) delete image.view;
    m_images.clear();
    m_document.clear();
    QTextCursor cursor(&m_document);
    QTextBlockFormat block;
    block.setLineHeight(125, QTextBlockFormat::ProportionalHeight);
    // Set while the document is still empty, so paragraphs started by line breaks in the inserted
    // text inherit the line height.
    cursor.setBlockFormat(block);
    QTextImageFormat slot;
    slot.setName(kSlotName);
    slot.setWidth(kImageWidth);
    slot.setHeight(kImageHeight);
    slot.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    // Inserts the slot and records its picture together. placeImages pairs the nth slot with the
    // nth entry, so neither may be added alone.
    const auto addImage = [&](const QString& key, const QString& url) {
        cursor.insertImage(slot);
        m_images.push_back({.key = key, .url = url});
    };

    if (!item.promptDocument.segments.empty()) {
        for (const auto& segment : item.promptDocument.segments) {
            if (const auto* text = std::get_if<PromptTextSegment>(&segment)) {
                cursor.insertText(text->text, textFormat());
                continue;
            }
            const auto& mention = std::get<PromptMention>(segment);
            const WorkbenchAsset* asset = assetWithId(assets, mention.scriptAssetId);
            // The asset's current name wins, so a renamed asset shows its new name. The snapshot
            // stands in when the asset is not in the list or has no name.
            const QString name = asset && !asset->name.isEmpty() ? asset->name : mention.nameSnapshot;
            cursor.insertText(QStringLiteral("@") + name, mentionFormat());
            // A mention without a known asset still gets a slot, with an empty URL; otherwise the
            // thumbnail is preferred and the full image is the fallback.
            addImage(QStringLiteral("storyboard-card-inline-mention-image-") + mention.mentionId,
                     asset ? asset->thumbnailUrl.isEmpty() ? asset->imageUrl : asset->thumbnailUrl : QString());
        }
    } else {
        const QString shown = item.finalPrompt.isEmpty() ? item.visualDescription : item.finalPrompt;
        const auto parts = splitPromptByMentions(shown, assets);
        // A name counts as a mention only where an "@" leads it.
        std::vector<bool> named(parts.size(), false);
        bool any = false;
        // Starts at 1 because the first part has nothing before it. The part before must be plain
        // text ending in "@", so a name that directly follows another asset's name does not count.
        for (std::size_t i = 1; i < parts.size(); ++i) {
            named[i] = parts[i].asset && !parts[i - 1].asset && parts[i - 1].text.endsWith(u'@');
            any = any || named[i];
        }
        if (!any) {
            cursor.insertText(shown, textFormat());
        } else {
            // "@Anna runs" with the asset Anna splits into "@", "Anna" and " runs". The first part
            // loses its "@" and becomes empty, the second is written as "@Anna" in the mention
            // style with a slot after it, and the third stays plain.
            for (std::size_t i = 0; i < parts.size(); ++i) {
                const bool leadsMention = i + 1 < parts.size() && named[i + 1];
                if (named[i]) {
                    cursor.insertText(QStringLiteral("@") + parts[i].text, mentionFormat());
                    const WorkbenchAsset& asset = *parts[i].asset;
                    addImage(QStringLiteral("storyboard-card-inline-asset-image-") + asset.id,
                             asset.thumbnailUrl.isEmpty() ? asset.imageUrl : asset.thumbnailUrl);
                } else {
                    // The "@" is cut here because the mention writes its own in the accent colour;
                    // without the cut it would appear twice.
                    cursor.insertText(leadsMention ? parts[i].text.chopped(1) : parts[i].text, textFormat());
                }
            }
        }
    }
    for (auto& image : m_images) {
        image.view = new AssetMentionInlineImage(image.url, this);
        image.view->setObjectName(image.key);
    }
    // Wrapping decides where the slots fall, so the width is set before the pictures are placed.
    // The minimum of 1 covers a widget that has no width yet.
    m_document.setTextWidth(std::max(1, width()));
    placeImages();
    updateGeometry();
    update();
}

QSize StoryboardCardPromptPreview::sizeHint() const { return {200, heightForWidth(200)}; }

int StoryboardCardPromptPreview::heightForWidth(int width) const {
    // Measures on a clone, because wrapping the live document to a trial width would shift the
    // painted text away from its pictures.
    std::unique_ptr<QTextDocument> copy(m_document.clone());
    copy->setTextWidth(std::max(1, width));
    // Rounded up so that the last line keeps its lowest pixel row.
    return static_cast<int>(std::ceil(shownHeightOf(*copy, m_maxLines)));
}

void StoryboardCardPromptPreview::resizeEvent(QResizeEvent*) {
    m_document.setTextWidth(std::max(1, width()));
    placeImages();
}

void StoryboardCardPromptPreview::placeImages() {
    std::size_t next = 0;
    const qreal limit = shownHeightOf(m_document, m_maxLines);
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const QPointF origin = m_document.documentLayout()->blockBoundingRect(block).topLeft();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // A fragment is a run of one character format. Two neighbouring slots would merge into
            // one run and upset the pairing, but setContent writes "@" and a name before each
            // slot, which keeps them apart.
            if (!fragment.charFormat().isImageFormat() || next >= m_images.size()) continue;
            const int at = fragment.position() - block.position();
            const QTextLine line = layout->lineForTextPosition(at);
            if (!line.isValid()) continue;
            const qreal x = origin.x() + line.cursorToX(at) + 2;
            // Puts the picture 2 px right of the slot's start and centres it on the line's height.
            // Both coordinates add the paragraph's origin, since line positions are relative to
            // it.
            const qreal y = origin.y() + line.y() + (line.height() - AssetMentionInlineImage::kSide) / 2;
            QWidget* view = m_images[next++].view;
            view->move(static_cast<int>(x), static_cast<int>(y));
            view->setVisible(line.y() + line.height() <= limit + 0.5);
        }
    }
}

void StoryboardCardPromptPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qreal whole = std::ceil(shownHeightOf(m_document, m_maxLines));
    // The text can be cut for two reasons: the line limit, or a widget shorter than the lines
    // allowed.
    const qreal shown = std::min<qreal>(height(), whole);
    painter.setClipRect(QRectF(0, 0, width(), shown));
    m_document.drawContents(&painter);
    int lines = 0;
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) lines += block.layout()->lineCount();
    // No ellipsis when all lines are within the limit and the height holds them; the half pixel
    // absorbs rounding.
    if (lines <= m_maxLines && shown + 0.5 >= whole) return;
    // Text goes on below the last whole line: that line ends in an ellipsis on the card's fill.
    std::optional<QRectF> last;
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        const QPointF origin = m_document.documentLayout()->blockBoundingRect(block).topLeft();
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QRectF box = line.naturalTextRect().translated(origin);
            // Lines run downwards, so the last one to fit wins. When not even the first fits,
            // nothing is set and no ellipsis is drawn.
            if (box.bottom() <= shown + 0.5) last = box;
        }
    }
    if (!last) return;
    const QFont font = textFormat().font();
    const QString ellipsis = QStringLiteral("…");
    const qreal room = QFontMetricsF(font).horizontalAdvance(ellipsis) + 2;
    // The ellipsis follows a short line directly but covers the end of a full one. With a width of
    // 200 and a room of 15, a line ending at 120 gets it at 120, and one ending at 198 gets it at
    // 185.
    const qreal x = std::min<qreal>(last->right(), width() - room);
    // Wipes the rest of the line before the ellipsis is drawn. The colour must match the card
    // behind it, or the patch would show.
    painter.fillRect(QRectF(x, last->top(), width() - x, last->height()), kStoryboardCardFill);
    painter.setFont(font);
    painter.setPen(kStoryboardMuted);
    painter.drawText(QRectF(x, last->top(), room, last->height()), Qt::AlignVCenter | Qt::AlignLeft, ellipsis);
}

}  // namespace corvane
