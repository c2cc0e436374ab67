#pragma once

#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>

#include <functional>
#include <optional>

namespace corvane {

// Renders an HTML body of the service (an agreement) as it is, with two rules of our own:
// pictures ("img" elements) are dropped and no resource is ever fetched, and a tapped link goes
// to the link handler; Qt never follows or opens it.
class AppRichTextView : public QTextBrowser {
    Q_OBJECT

public:
    using LinkHandler = std::function<void(std::optional<QString> link)>;
    static constexpr char kKey[] = "app-rich-text";

    explicit AppRichTextView(QWidget* parent = nullptr);

    void setBody(const QString& html);
    QString body() const { return m_body; }
    void setLinkHandler(LinkHandler handler) { m_linkHandler = std::move(handler); }
    // What the renderer asked to load; always answered with nothing.
    int resourceRequestCount() const { return m_resourceRequests; }

    // Hands a link to the handler as a tap would.
    void activateLink(const std::optional<QString>& link);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void dropImages();
    static void removeEmptyParagraph(QTextCursor& cursor, const QTextBlock& block);

    QString m_body;
    LinkHandler m_linkHandler;
    int m_resourceRequests = 0;
};

}  // namespace corvane
