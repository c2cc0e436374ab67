/*
 * Checks how a prompt of text and asset mentions is validated when built, rendered to one string,
 * read back from plain text and edited in a field. Two string forms run through it: the plain one,
 * where a mention reads "@name", and the field's, where a placeholder character after the name
 * carries a picture. The editor keeps a document and a field value in step: an edit arrives as a
 * whole new value, is reduced to one changed range, widened where it cuts into a mention, and
 * applied to both.
 */
#include "app/core/app_exceptions.h"
#include "app/workbench/core/prompt_document.h"
#include "app/workbench/kit/prompt_asset_references.h"
#include "app/workbench/kit/prompt_document_editor.h"
#include "tests/storyboard/storyboard_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

using nlohmann::json;

PromptMention scriptMention(const QString& id, const QString& assetId, const QString& name) {
    return {.mentionId = id, .scriptAssetId = assetId, .nameSnapshot = name};
}

PromptMention libraryMention(const QString& id, std::int64_t sourceId, const QString& name) {
    return {.mentionId = id, .sourceAssetId = sourceId, .origin = MentionOrigin::userInserted, .nameSnapshot = name};
}

// The field's label: the asset's name and the placeholder the field draws its picture on.
const PromptLabel kFieldLabel = [](const PromptMention& mention) { return mention.nameSnapshot + QChar(kMentionPlaceholder); };

// The expected text is a field name, a colon and the message; an empty one stands for a document
// that builds.
TEST(PromptDocumentTest, DocumentsAreCheckedWhenBuilt) {
    struct Case {
        const char* name;
        std::vector<PromptSegment> segments;
        QString message;
    };
    // The blank ids hold spaces, so a check for emptiness alone would let them pass. The duplicate
    // pairs a script mention with a library one, with text between them: a mentionId is unique
    // over the whole document, whichever way the asset is named.
    const std::vector<Case> cases{
        {"a blank id", {scriptMention(QStringLiteral(" "), QStringLiteral("1"), QStringLiteral("a"))},
         QStringLiteral("segments:mentionId must not be blank")},
        {"both ids", {PromptMention{.mentionId = QStringLiteral("m"), .scriptAssetId = QStringLiteral("1"), .sourceAssetId = 2}},
         QStringLiteral("segments:mention must contain exactly one asset identity")},
        {"neither id", {PromptMention{.mentionId = QStringLiteral("m")}},
         QStringLiteral("segments:mention must contain exactly one asset identity")},
        {"a blank script id", {scriptMention(QStringLiteral("m"), QStringLiteral("  "), QStringLiteral("a"))},
         QStringLiteral("segments:scriptAssetId must not be blank")},
        {"a library id of 0", {libraryMention(QStringLiteral("m"), 0, QStringLiteral("a"))},
         QStringLiteral("segments:sourceAssetId must be positive")},
        {"a duplicate id",
         {scriptMention(QStringLiteral("m1"), QStringLiteral("1"), QStringLiteral("a")), PromptTextSegment{QStringLiteral("和")},
          libraryMention(QStringLiteral("m1"), 4, QStringLiteral("b"))},
         QStringLiteral("segments:Duplicate prompt mentionId: m1")},
        {"a sound document", {PromptTextSegment{QStringLiteral("x")}, scriptMention(QStringLiteral("m"), QStringLiteral("1"), {})},
         QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(testing::failureText([&] { promptDocumentOf(c.segments); }), c.message);
    }
}

TEST(PromptDocumentTest, RenderingSpansKeysAndReferences) {
    // Asset 12 is mentioned twice, as a with the reference image on by default and as c with it
    // off, so the merging of references can be seen below.
    const PromptDocument document = promptDocumentOf({
        PromptTextSegment{QStringLiteral("在")},
        scriptMention(QStringLiteral("a"), QStringLiteral("12"), QStringLiteral("邮局")),
        PromptTextSegment{QStringLiteral("见")},
        libraryMention(QStringLiteral("b"), 7, QStringLiteral("林夏")),
        PromptMention{.mentionId = QStringLiteral("c"), .scriptAssetId = QStringLiteral("12"), .nameSnapshot = QStringLiteral("邮局"),
                      .canonicalRefKey = {}, .useAsReferenceImage = false},
    });
    // An empty label shows the name snapshot.
    const PromptLabel renamed = [](const PromptMention& m) { return m.mentionId == u"a" ? QStringLiteral("雨夜邮局") : QString(); };
    EXPECT_EQ(renderPromptDocument(document, renamed), QStringLiteral("在@雨夜邮局见@林夏@邮局"));
    const auto spans = promptSpans(document, renamed);
    // One span for each segment, counted with the "@" and the shown label: 在 is 0 to 1, @雨夜邮局 1 to
    // 6, 见 6 to 7, @林夏 7 to 10, @邮局 10 to 13. With the snapshot instead of the new label the
    // second span would end at 4.
    ASSERT_EQ(spans.size(), 5u);
    EXPECT_EQ(spans[1].start, 1);
    EXPECT_EQ(spans[1].end, 6);
    EXPECT_EQ(spans[4].end, 13);

    EXPECT_EQ(promptAssetKeyFor(std::get<PromptMention>(document.segments[1])), QStringLiteral("scriptCopy:12"));
    EXPECT_EQ(promptAssetKeyFor(std::get<PromptMention>(document.segments[3])), QStringLiteral("personalLibrary:7"));
    EXPECT_EQ(mentionedPersonalAssetIds(document), (std::set<std::int64_t>{7}));

    const auto references = distinctPromptReferences(document);
    // The library asset comes first although the script asset is mentioned before it, so the order
    // is not that of the text. For asset 12 the first mention, a, stands for both.
    ASSERT_EQ(references.size(), 2u);
    EXPECT_EQ(references[0].key, QStringLiteral("personal::7"));
    EXPECT_EQ(references[1].key, QStringLiteral("script_copy_asset:12:"));
    EXPECT_TRUE(references[1].useAsReferenceImage);  // any of its mentions
    EXPECT_EQ(references[1].mention.mentionId, QStringLiteral("a"));

    // Compared as one string, so the order of the keys is fixed too. The fallbackText is the name
    // snapshot, not the label rendered above, and the empty canonicalRefKey is not written.
    EXPECT_EQ(toJson(document).dump(),
              R"({"segments":[{"kind":"text","text":"在"},)"
              R"({"kind":"mention","mentionId":"a","scriptAssetId":"12","assetType":"character","origin":"systemGenerated","textState":"visible","fallbackText":"邮局","useAsReferenceImage":true},)"
              R"({"kind":"text","text":"见"},)"
              R"({"kind":"mention","mentionId":"b","sourceAssetId":7,"assetType":"character","origin":"userInserted","textState":"visible","fallbackText":"林夏","useAsReferenceImage":true},)"
              R"({"kind":"mention","mentionId":"c","scriptAssetId":"12","assetType":"character","origin":"systemGenerated","textState":"visible","fallbackText":"邮局","useAsReferenceImage":false}],"sections":[]})");
}

TEST(PromptReferencesTest, PlainTextBecomesMentionsOfTheNamesItHolds) {
    // Entries with both ids or an empty name are dropped, and the two for asset 2 share one place.
    // The id 1.0 is dropped too: read as 1 it would replace the entry named A, which the count of
    // 3 would not show but the "@A" cases below would.
    const PromptAssetReferences references = readPromptAssetReferences(json::array({
        {{"assetId", 1}, {"kind", "person"}, {"nameSnapshot", "A"}},
        {{"assetId", 2}, {"kind", "scene"}, {"name", "AB"}},
        {{"sourceAssetId", 9}, {"name", "林夏"}, {"imageUrl", " http://i/9.png "}},
        {{"assetId", 3}, {"sourceAssetId", 4}, {"name", "both ids"}},
        {{"assetId", 5}, {"name", ""}},
        {{"assetId", 1.0}, {"name", "a real id"}},
        {{"assetId", 2}, {"kind", "scene"}, {"nameSnapshot", "AB"}, {"canonicalRefKey", "scene:2"}},
    }));
    ASSERT_EQ(references.size(), 3u);
    // Without a given key one is built from the id. A missing kind reads as person, and the image
    // address loses its surrounding spaces.
    EXPECT_EQ(references.at(QStringLiteral("scriptCopy:1")).canonicalRefKey, QStringLiteral("script_copy_asset:1:"));
    EXPECT_EQ(references.at(QStringLiteral("scriptCopy:2")).canonicalRefKey, QStringLiteral("scene:2"));  // the later entry
    const auto& library = references.at(QStringLiteral("personalLibrary:9"));
    EXPECT_EQ(library.kind, QStringLiteral("person"));
    EXPECT_EQ(library.canonicalRefKey, QStringLiteral("personal::9"));
    EXPECT_EQ(library.imageUrl, QStringLiteral("http://i/9.png"));

    struct Case {
        const char* name;
        QString text;
        QString rendered;
        std::vector<QString> mentionIds;
    };
    // A mention id is "shared:", the asset's key and a count from 0. Both A and AB fit "@AB"; the
    // longer name has to win, or a mention of A and a loose B would come out.
    const std::vector<Case> cases{
        {"one name the prefix of another", QStringLiteral("@AB"), QStringLiteral("@AB"),
         {QStringLiteral("shared:scriptCopy:2:0")}},
        {"a name twice", QStringLiteral("看@A和@A!"), QStringLiteral("看@A和@A!"),
         {QStringLiteral("shared:scriptCopy:1:0"), QStringLiteral("shared:scriptCopy:1:1")}},
        {"an unknown name stays text", QStringLiteral("@周远 见 @林夏"), QStringLiteral("@周远 见 @林夏"),
         {QStringLiteral("shared:personalLibrary:9:0")}},
        {"no at sign", QStringLiteral("AB"), QStringLiteral("AB"), {}},
        {"empty", QString(), QString(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PromptDocument document = parsePromptTextWithReferences(c.text, references);
        EXPECT_EQ(renderPromptDocument(document), c.rendered);
        std::vector<QString> ids;
        for (const auto& segment : document.segments)
            if (const auto* mention = std::get_if<PromptMention>(&segment)) ids.push_back(mention->mentionId);
        EXPECT_EQ(ids, c.mentionIds);
    }
    // Adjacent mentions leave no empty text segment between them: they are segments 0 and 1, and
    // std::get would throw if either were text. The origin follows from which id the reference
    // has.
    const PromptDocument mixed = parsePromptTextWithReferences(QStringLiteral("@AB@林夏"), references);
    const auto& scene = std::get<PromptMention>(mixed.segments[0]);
    EXPECT_EQ(scene.kind, WorkbenchAssetKind::scene);
    EXPECT_EQ(scene.origin, MentionOrigin::systemGenerated);
    EXPECT_EQ(scene.scriptAssetId, QStringLiteral("2"));
    const auto& person = std::get<PromptMention>(mixed.segments[1]);
    EXPECT_EQ(person.origin, MentionOrigin::userInserted);
    EXPECT_EQ(person.sourceAssetId, 9);
    // The image address was read above but is not written out.
    EXPECT_EQ(toJson(references.at(QStringLiteral("personalLibrary:9"))).dump(),
              R"({"sourceAssetId":9,"kind":"person","nameSnapshot":"林夏","canonicalRefKey":"personal::9"})");

    // Without any name the whole text is one segment.
    EXPECT_EQ(parsePromptTextWithReferences(QStringLiteral("@A"), {}).segments.size(), 1u);
}

// "看@林夏￼和", the field's form of a text, a mention and a text.
PromptDocument letterDocument() {
    // In the field 看 is at 0, the mention runs from 1 to 5 with its placeholder at 4, and 和 is at
    // 5. Carets 1 and 5 touch the mention; 2 to 4 are inside it.
    return promptDocumentOf({PromptTextSegment{QStringLiteral("看")},
                             scriptMention(QStringLiteral("m"), QStringLiteral("12"), QStringLiteral("林夏")),
                             PromptTextSegment{QStringLiteral("和")}});
}

PromptEditingValue at(const QString& text, int caret) {
    return {.text = text, .selection = PromptTextSelection::collapsed(caret), .composing = std::nullopt};
}

TEST(PromptDocumentEditorTest, EditsApplyGraphemeByGraphemeAndTakeAMentionAsOneUnit) {
    const QString field = QStringLiteral("看@林夏\uFFFC和");
    const QString emoji = QStringLiteral("看\U0001F600和");
    struct Case {
        const char* name;
        PromptDocument document;
        PromptEditingValue before;
        PromptEditingValue typed;
        QString text;  // the field afterwards
        int caret;
        int mentions;
    };
    // Here typed is what a text field reports after the key, with no regard for mentions.
    // Backspace at 5 takes only the placeholder there; the editor removes 1 to 5, leaving 看和 and
    // the caret at 1. The selection 0 to 3 covers 看@林, and the removed range grows to 5, so only 和
    // is left. The emoji is two code units, hence caret 3 before and 1 after.
    const std::vector<Case> cases{
        {"backspace at a mention's end removes it whole", letterDocument(), at(field, 5),
         at(QStringLiteral("看@林夏和"), 4), QStringLiteral("看和"), 1, 0},
        {"forward delete at a mention's start removes it whole", letterDocument(), at(field, 1),
         at(QStringLiteral("看林夏\uFFFC和"), 1), QStringLiteral("看和"), 1, 0},
        {"typing inside a mention replaces it", letterDocument(), at(field, 2),
         at(QStringLiteral("看@x林夏\uFFFC和"), 3), QStringLiteral("看x和"), 2, 0},
        {"typing at its start inserts beside it", letterDocument(), at(field, 1),
         at(QStringLiteral("看x@林夏\uFFFC和"), 2), QStringLiteral("看x@林夏\uFFFC和"), 2, 1},
        {"typing at its end inserts beside it", letterDocument(), at(field, 5),
         at(QStringLiteral("看@林夏\uFFFCx和"), 6), QStringLiteral("看@林夏\uFFFCx和"), 6, 1},
        {"deleting a selection over part of a mention takes the mention and the rest",
         letterDocument(),
         {.text = field, .selection = {.base = 0, .extent = 3}, .composing = std::nullopt},
         at(QStringLiteral("林夏\uFFFC和").mid(1), 0), QStringLiteral("和"), 0, 0},
        {"an emoji deleted by backspace goes whole", promptDocumentOfText(emoji), at(emoji, 3), at(QStringLiteral("看和"), 1),
         QStringLiteral("看和"), 1, 0},
        {"plain typing", promptDocumentOfText(QStringLiteral("雨")), at(QStringLiteral("雨"), 1), at(QStringLiteral("雨夜"), 2),
         QStringLiteral("雨夜"), 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PromptDocumentEditor editor(c.document, kFieldLabel, c.before);
        editor.applyEditedValue(c.typed);
        EXPECT_EQ(editor.value().text, c.text);
        EXPECT_EQ(editor.value().selection, PromptTextSelection::collapsed(c.caret));
        // The rule each case must keep: document and field text describe the same prompt.
        EXPECT_EQ(renderPromptDocument(editor.document(), kFieldLabel), editor.value().text);
        int mentions = 0;
        for (const auto& segment : editor.document().segments) mentions += std::holds_alternative<PromptMention>(segment);
        EXPECT_EQ(mentions, c.mentions);
    }
}

TEST(PromptDocumentEditorTest, AChangeIsNeverComputedInsideAGraphemeCluster) {
    // A family emoji: several code points joined into one cluster.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // The cluster is 8 code units, three emoji of two and two joiners of one, so this text is 10
    // long and b stands at 9.
    const QString before = u'a' + family + u'b';
    // A field that dropped only the last code point of the cluster.
    const QString after = u'a' + family.left(family.size() - 2) + u'b';
    // By code units only 7 to 9 differs. That begins within the cluster, so the change is moved
    // out to its bounds: 1 to 9 is replaced by the 6 units that remain.
    const PromptTextChange change = promptTextChange(at(before, int(before.size()) - 1), at(after, int(after.size()) - 1));
    EXPECT_EQ(change.oldStart, 1);
    EXPECT_EQ(change.oldEnd, 1 + int(family.size()));
    EXPECT_EQ(change.inserted, family.left(family.size() - 2));
    EXPECT_FALSE(isGraphemeBoundary(before, 3));
    EXPECT_TRUE(isGraphemeBoundary(before, 1 + int(family.size())));

    // Replacing the old selection: the known range is taken as it is.
    const PromptTextChange replaced = promptTextChange(
        {.text = QStringLiteral("雨夜来信"), .selection = {.base = 1, .extent = 3}, .composing = std::nullopt},
        at(QStringLiteral("雨天信"), 2));
    // The new end follows from the lengths: 4 units become 3, so the old end 3 becomes 2, and 天
    // between 1 and 2 is the inserted text.
    EXPECT_EQ(replaced, (PromptTextChange{.oldStart = 1, .oldEnd = 3, .newStart = 1, .newEnd = 2, .inserted = QStringLiteral("天")}));
}

TEST(PromptDocumentEditorTest, InsertingRelabellingAndTheInitialValue) {
    EXPECT_EQ(testing::failureText([] { PromptDocumentEditor(letterDocument(), kFieldLabel, at(QStringLiteral("看和"), 0)); }),
              QStringLiteral("value:The initial text must equal the rendered prompt document."));
    // Without a value the caret stands at the end; a selection beyond the text is put there too.
    EXPECT_EQ(PromptDocumentEditor(letterDocument(), kFieldLabel).value().selection, PromptTextSelection::collapsed(6));
    EXPECT_EQ(PromptDocumentEditor(letterDocument(), kFieldLabel, at(QStringLiteral("看@林夏\uFFFC和"), 9)).value().selection,
              PromptTextSelection::collapsed(6));

    // A mention put in with the caret strictly inside another replaces that one; the caret lands after it.
    PromptDocumentEditor editor(letterDocument(), kFieldLabel, at(QStringLiteral("看@林夏\uFFFC和"), 3));
    // Caret 3 stands between 林 and 夏, so 1 to 5 is replaced.
    editor.replaceSelection(libraryMention(QStringLiteral("n"), 4, QStringLiteral("周远")));
    EXPECT_EQ(editor.value().text, QStringLiteral("看@周远\uFFFC和"));
    EXPECT_EQ(editor.value().selection, PromptTextSelection::collapsed(5));

    // The asset is renamed: a caret after the mention stays after it, one inside snaps to the nearer end.
    QString name = QStringLiteral("周远");
    // Reads name when called, so setting name renames the asset without touching the document.
    const PromptLabel current = [&name](const PromptMention&) { return name + QChar(kMentionPlaceholder); };
    struct Case {
        const char* name;
        int caret;
        int expected;
    };
    // The mention grows from 1 to 5 into 1 to 7. Caret 2 is one from the start and three from the
    // end, so it goes to 1; caret 4 is the other way round and goes to 7. Carets at or after the
    // old end move by 2.
    const std::vector<Case> cases{{"after the mention", 5, 7}, {"near its start", 2, 1}, {"near its end", 4, 7},
                                  {"in the text after", 6, 8}, {"before it", 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the old name first, as the constructor compares the given text with the rendered
        // one.
        name = QStringLiteral("周远");
        PromptDocumentEditor relabelled(editor.document(), current, at(QStringLiteral("看@周远\uFFFC和"), c.caret));
        name = QStringLiteral("周远先生");
        relabelled.relabel();
        EXPECT_EQ(relabelled.value().text, QStringLiteral("看@周远先生\uFFFC和"));
        EXPECT_EQ(relabelled.value().selection.base, c.expected);
    }
}

TEST(PromptDocumentEditorTest, OffsetsMapBetweenTheFieldAndThePlainForm) {
    const QString field = QStringLiteral("看@林夏\uFFFC和@周\uFFFC");
    struct Case {
        const char* name;
        int fieldOffset;
        int plainOffset;
        int backToField;
    };
    // The plain form lacks the placeholders at 4 and 8, so the field's 9 units become 7. Going
    // there takes off the placeholders before the offset: 6 has one and gives 5. Plain 4 fits both
    // field 4 and 5; the way back picks 5, so a round trip from 4 does not end where it began.
    const std::vector<Case> cases{
        {"before the mention", 1, 1, 1},
        {"just before its placeholder", 4, 4, 5},  // back in the field, past the placeholder
        {"just after its placeholder", 5, 4, 5},
        {"after the next text", 6, 5, 6},
        {"the end", 9, 7, 9},
        {"beyond the end", 40, 7, 9},
        {"negative", -3, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plainOffsetOf(field, c.fieldOffset), c.plainOffset);
        EXPECT_EQ(fieldOffsetOf(field, c.plainOffset), c.backToField);
    }
    // Each end is mapped on its own, so a selection made backwards stays backwards.
    EXPECT_EQ(plainSelectionOf(field, {.base = 5, .extent = 1, .affinity = PromptTextAffinity::upstream}),
              (PromptTextSelection{.base = 4, .extent = 1, .affinity = PromptTextAffinity::upstream}));
    // A negative end means no valid selection, and the caret goes to the end of the target form: 7
    // in the plain one, 9 in the field.
    EXPECT_EQ(plainSelectionOf(field, {.base = -1, .extent = 2}), PromptTextSelection::collapsed(7));
    EXPECT_EQ(fieldSelectionOf(field, {.base = 2, .extent = -1}), PromptTextSelection::collapsed(9));
}

}  // namespace
}  // namespace corvane
