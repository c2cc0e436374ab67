#pragma once

#include "app/workbench/kit/prompt_mention_segments.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <vector>

class QPlainTextEdit;
class QSyntaxHighlighter;

namespace corvane {

class AssetMentionInlineImage;

// Draws a prompt field's mention spans over its plain-text editor: mention names in the mention
// colour, and each mention's picture laid over the placeholder character that ends it (the
// placeholder itself is drawn invisible and as wide as the picture with its spacing).
class MentionFieldDecorator : public QObject {
    Q_OBJECT

public:
    explicit MentionFieldDecorator(QPlainTextEdit* edit);
    ~MentionFieldDecorator() override;

    void setSpans(std::vector<MentionTextSpan> spans);
    const std::vector<MentionTextSpan>& spans() const { return m_spans; }
    // The pictures shown now, by their keys.
    std::vector<AssetMentionInlineImage*> images() const;

private:
    void placeImages();

    QPointer<QPlainTextEdit> m_edit;
    QSyntaxHighlighter* m_highlighter;
    std::vector<MentionTextSpan> m_spans;
    std::vector<QPointer<AssetMentionInlineImage>> m_images;
};

}  // namespace corvane
