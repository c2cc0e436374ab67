#pragma once

#include <QScrollArea>
#include <QString>
#include <QStringList>

namespace corvane {

struct AppDocumentPageContent {
    QString title;
    QString firstParagraph;
    QString secondParagraph;
    QStringList notes;

    bool operator==(const AppDocumentPageContent&) const = default;
};

// A scrolling page of text: a headline, two paragraphs and a row per note.
class AppDocumentPage : public QScrollArea {
    Q_OBJECT

public:
    explicit AppDocumentPage(AppDocumentPageContent content, QWidget* parent = nullptr);

    const AppDocumentPageContent& content() const { return m_content; }

private:
    AppDocumentPageContent m_content;
};

}  // namespace corvane
