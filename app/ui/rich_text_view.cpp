#include "app/ui/rich_text_view.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_scroll_style.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <QTextTable>

#include <vector>

namespace corvane {

namespace {

// Qt's document falls back to reading local files when its view answers nothing; ours never
// loads anything a body names.
class NoResourceDocument : public QTextDocument {
public:
    NoResourceDocument(QObject* parent, int* requests) : QTextDocument(parent), m_requests(requests) {}

protected:
    QVariant loadResource(int, const QUrl&) override {
        ++*m_requests;
        return {};
    }

private:
    int* m_requests;
};

}  // namespace

AppRichTextView::AppRichTextView(QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QString::fromLatin1(kKey));
    setDocument(new NoResourceDocument(this, &m_resourceRequests));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextInteractionFlags(Qt::TextBrowserInteraction);

    const AppTheme& theme = appTheme();
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, theme.scheme.onSurface);
    pal.setColor(QPalette::Link, theme.status.accent());
    setPalette(pal);
    applyAppScrollStyle(this);
    document()->setDefaultFont(theme.text.body.font());
    document()->setDocumentMargin(0);
    document()->setDefaultStyleSheet(
        QStringLiteral("a { color: %1; } p { line-height: 150%; }").arg(theme.status.accent().name()));

    connect(this, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { activateLink(url.isEmpty() ? std::nullopt : std::optional(url.toString())); });
}

void AppRichTextView::setBody(const QString& html) {
    m_body = html;
    setHtml(html);
    dropImages();
    verticalScrollBar()->setValue(0);
}

void AppRichTextView::activateLink(const std::optional<QString>& link) {
    if (m_linkHandler) m_linkHandler(link);
}

QVariant AppRichTextView::loadResource(int, const QUrl&) {
    // Bodies come from the service; nothing they name is loaded, local or remote.
    ++m_resourceRequests;
    return {};
}

void AppRichTextView::dropImages() {
    // Each picture is one object character; remove them last to first so positions stay right.
    std::vector<std::pair<int, int>> images;
    std::vector<int> pictureOnlyBlocks;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        bool pictures = false;
        bool text = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            if (fragment.charFormat().isImageFormat()) {
                images.emplace_back(fragment.position(), fragment.length());
                pictures = true;
            } else if (!fragment.text().trimmed().isEmpty()) {
                text = true;
            }
        }
        if (pictures && !text) pictureOnlyBlocks.push_back(block.blockNumber());
    }
    if (images.empty()) return;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (auto it = images.rbegin(); it != images.rend(); ++it) {
        cursor.setPosition(it->first);
        cursor.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    for (auto it = pictureOnlyBlocks.rbegin(); it != pictureOnlyBlocks.rend(); ++it) {
        removeEmptyParagraph(cursor, document()->findBlockByNumber(*it));
    }
    cursor.endEditBlock();
    document()->clearUndoRedoStacks();
}

void AppRichTextView::removeEmptyParagraph(QTextCursor& cursor, const QTextBlock& block) {
    // An element left empty takes no room in a browser, but an empty paragraph here keeps a line
    // and its margins. List items and table cells keep their place, as they would there.
    if (!block.isValid() || !block.text().trimmed().isEmpty() || block.textList()) return;
    const QTextCursor at(block);
    if (at.currentTable()) return;
    const QTextBlock previous = block.previous();
    const QTextBlock next = block.next();
    if (previous.isValid() && QTextCursor(previous).currentFrame() == at.currentFrame()) {
        // Joined to the paragraph before it, which keeps its own format.
        cursor.setPosition(previous.position() + previous.length() - 1);
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    } else if (next.isValid() && QTextCursor(next).currentFrame() == at.currentFrame()) {
        cursor.setPosition(block.position());
        cursor.setPosition(next.position(), QTextCursor::KeepAnchor);
    } else {
        return;
    }
    cursor.removeSelectedText();
}

}  // namespace corvane
