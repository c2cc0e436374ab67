#include "app/workbench/kit/mention_field_decorator.h"

#include "app/workbench/kit/asset_mention_inline_image.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextObjectInterface>

#include <algorithm>

namespace corvane {

namespace {

// The placeholder is laid out as an inline object of this type, as wide as its property says: a
// plain U+FFFC has no width of its own in a text layout, whatever spacing its format asks for.
constexpr int kMentionRoomObject = QTextFormat::UserObject + 71;
constexpr int kMentionRoomWidth = QTextFormat::UserProperty + 71;

class MentionRoom : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit MentionRoom(QPlainTextEdit* edit) : QObject(edit), m_edit(edit) {}

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override {
        // As tall as the text above its base line, so a line with a mention keeps its height.
        const qreal ascent = m_edit ? QFontMetricsF(m_edit->font()).ascent() : 0.0;
        return {format.doubleProperty(kMentionRoomWidth), ascent};
    }
    // The picture is a widget laid over this room.
    void drawObject(QPainter*, const QRectF&, QTextDocument*, int, const QTextFormat&) override {}

private:
    QPointer<QPlainTextEdit> m_edit;
};

class MentionHighlighter : public QSyntaxHighlighter {
public:
    MentionHighlighter(QTextDocument* document, const std::vector<MentionTextSpan>* spans, QPlainTextEdit* edit)
        : QSyntaxHighlighter(document), m_spans(spans), m_edit(edit) {}

protected:
    void highlightBlock(const QString& text) override {
        const int blockStart = currentBlock().position();
        const int blockEnd = blockStart + static_cast<int>(text.size());
        for (const auto& span : *m_spans) {
            const int start = std::max(span.start, blockStart);
            const int end = std::min(span.start + span.length, blockEnd);
            if (start >= end) continue;
            QTextCharFormat format;
            if (span.kind == MentionTextSpan::Kind::inlineImage) {
                // The placeholder keeps its place in the text but shows as the picture's room.
                format.setObjectType(kMentionRoomObject);
                format.setProperty(kMentionRoomWidth,
                                   double(span.spaceBefore + AssetMentionInlineImage::kSide + span.spaceAfter));
                format.setForeground(Qt::transparent);
            } else if (span.style.color.isValid() && span.style.weight >= 700) {
                format.setForeground(span.style.color);
                format.setFontWeight(span.style.weight);
            } else {
                continue;
            }
            setFormat(start - blockStart, end - start, format);
        }
    }

private:
    const std::vector<MentionTextSpan>* m_spans;
    QPlainTextEdit* m_edit;
};

}  // namespace

MentionFieldDecorator::MentionFieldDecorator(QPlainTextEdit* edit)
    : QObject(edit), m_edit(edit), m_highlighter(new MentionHighlighter(edit->document(), &m_spans, edit)) {
    edit->document()->documentLayout()->registerHandler(kMentionRoomObject, new MentionRoom(edit));
    connect(edit, &QPlainTextEdit::updateRequest, this, [this] { placeImages(); });
    connect(edit->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeImages(); });
    // Qt's layout counts a line's inline objects into the widest line it has ever laid out, a
    // pixel or more past the field, and the caret then scrolls a wrapping field sideways.
    const auto keepLeft = [edit] {
        if (edit->lineWrapMode() != QPlainTextEdit::NoWrap && edit->horizontalScrollBar()->value() != 0)
            edit->horizontalScrollBar()->setValue(0);
    };
    connect(edit->horizontalScrollBar(), &QScrollBar::valueChanged, this, keepLeft);
    connect(edit->horizontalScrollBar(), &QScrollBar::rangeChanged, this, keepLeft);
}

MentionFieldDecorator::~MentionFieldDecorator() {
    for (auto& image : m_images) delete image.data();
}

std::vector<AssetMentionInlineImage*> MentionFieldDecorator::images() const {
    std::vector<AssetMentionInlineImage*> shown;
    for (const auto& image : m_images)
        if (image) shown.push_back(image.data());
    return shown;
}

void MentionFieldDecorator::setSpans(std::vector<MentionTextSpan> spans) {
    if (spans == m_spans) return;
    m_spans = std::move(spans);
    for (auto& image : m_images) {
        if (!image) continue;
        image->hide();
        image->deleteLater();
    }
    m_images.clear();
    if (!m_edit) return;
    for (const auto& span : m_spans) {
        if (span.kind != MentionTextSpan::Kind::inlineImage) continue;
        auto* image = new AssetMentionInlineImage(span.imageUrl, m_edit->viewport());
        image->setObjectName(span.key);
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_images.emplace_back(image);
    }
    m_highlighter->rehighlight();
    placeImages();
}

void MentionFieldDecorator::placeImages() {
    if (!m_edit) return;
    const int length = m_edit->document()->characterCount() - 1;
    std::size_t at = 0;
    for (const auto& span : m_spans) {
        if (span.kind != MentionTextSpan::Kind::inlineImage) continue;
        if (at >= m_images.size()) break;
        auto* image = m_images[at++].data();
        if (!image) continue;
        if (span.start > length) {
            image->hide();
            continue;
        }
        QTextCursor cursor(m_edit->document());
        cursor.setPosition(span.start);
        const QRect caret = m_edit->cursorRect(cursor);
        image->move(caret.left() + span.spaceBefore, caret.center().y() - AssetMentionInlineImage::kSide / 2);
        image->show();
    }
}

}  // namespace corvane

#include "mention_field_decorator.moc"
