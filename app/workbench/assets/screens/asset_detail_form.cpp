/*
 * Turns an asset into the text of one description editor and back, and works out what its image
 * slots show. assetDetailDescription writes lines of label, full-width colon and value;
 * AssetDetailForm::toAsset finds those lines again through labelledValue, so both directions must
 * keep the same labels and colon. Image addresses are compared after trimming. Nothing here keeps
 * state between calls: the functions read the asset they are given and return new values.
 */
#include "app/workbench/assets/screens/asset_detail_form.h"

#include <algorithm>

namespace corvane {

namespace {

const QString kPromptLabel = QStringLiteral("提示词");
const QString kFullColon = QStringLiteral("：");

bool isDecimal(const QString& text) {
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

// Only scene prompts have nested labels stripped; in a character's or prop's prompt a label stays
// as text.
QString promptOf(const WorkbenchAsset& asset) {
    return asset.kind == WorkbenchAssetKind::scene ? cleanNestedPrompt(asset.prompt) : asset.prompt.trimmed();
}

}  // namespace

QString assetDescriptionLabel(WorkbenchAssetKind kind) {
    switch (kind) {
        case WorkbenchAssetKind::scene: return QStringLiteral("场景描述");
        case WorkbenchAssetKind::character: return QStringLiteral("角色描述");
        case WorkbenchAssetKind::prop: return QStringLiteral("道具描述");
    }
    return {};
}

std::optional<QString> assetAttributeLabel(WorkbenchAssetKind kind) {
    switch (kind) {
        case WorkbenchAssetKind::scene: return QStringLiteral("场景氛围");
        case WorkbenchAssetKind::prop: return QStringLiteral("道具分类");
        case WorkbenchAssetKind::character: return std::nullopt;
    }
    return std::nullopt;
}

// The first line with the label settles the result: if nothing follows its colon, a later line
// with the same label is not tried. For "场景氛围" the line " 场景氛围： 雨夜 " gives "雨夜".
std::optional<QString> labelledValue(const QString& label, const QString& text) {
    const QString opening = label + kFullColon;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (!line.startsWith(opening)) continue;
        const QString value = line.mid(opening.size()).trimmed();
        if (value.isEmpty()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

// Each pass cuts everything up to and including the first label that opens a line, so text before
// that label goes too. "提示词：提示词:雨夜" becomes "提示词:雨夜", then "雨夜"; the third pass finds no label and
// stops.
QString cleanNestedPrompt(const QString& text) {
    QString current = text.trimmed();
    for (int pass = 0; pass < 5; ++pass) {
        // The first label at the start or right after a line break, with either colon.
        qsizetype at = -1;
        qsizetype from = 0;
        while (from <= current.size()) {
            const qsizetype found = current.indexOf(kPromptLabel, from);
            if (found < 0) break;
            const bool lineStart = found == 0 || current.at(found - 1) == u'\n';
            const qsizetype colon = found + kPromptLabel.size();
            // The size test comes first because a label at the very end of the text has no
            // character after it to read.
            const bool colonFollows =
                colon < current.size() && (current.at(colon) == QChar(0xFF1A) || current.at(colon) == u':');
            if (lineStart && colonFollows) {
                at = colon + 1;
                break;
            }
            from = found + 1;
        }
        if (at < 0) break;
        const QString value = current.mid(at).trimmed();
        // A label with nothing after it is kept, so "提示词：" comes back unchanged rather than empty.
        if (value.isEmpty() || value == current) break;
        current = value;
    }
    return current;
}

QString assetDetailDescription(const WorkbenchAsset& asset) {
    const QString prompt = promptOf(asset);
    // Under an id that is not a decimal number, an asset without other text shows its prompt
    // unlabelled. A scene is judged by its atmosphere alone, a prop by description and category
    // together.
    if (!isDecimal(asset.id)) {
        bool bare = false;
        switch (asset.kind) {
            case WorkbenchAssetKind::character: bare = asset.description.trimmed().isEmpty(); break;
            case WorkbenchAssetKind::prop:
                bare = asset.description.trimmed().isEmpty() && asset.propCategory.trimmed().isEmpty();
                break;
            case WorkbenchAssetKind::scene: bare = asset.sceneAtmosphere.trimmed().isEmpty(); break;
        }
        if (bare) return prompt;
    }
    QStringList lines;
    if (!asset.description.trimmed().isEmpty())
        lines << assetDescriptionLabel(asset.kind) + kFullColon + asset.description.trimmed();
    if (const auto attribute = assetAttributeLabel(asset.kind)) {
        const QString value =
            (asset.kind == WorkbenchAssetKind::scene ? asset.sceneAtmosphere : asset.propCategory).trimmed();
        if (!value.isEmpty()) lines << *attribute + kFullColon + value;
    }
    if (!prompt.isEmpty()) lines << kPromptLabel + kFullColon + prompt;
    return lines.isEmpty() ? prompt : lines.join(u'\n');
}

// Starts from a copy of current, so fields the form does not carry survive. A blank name, or a
// labelled line that is missing or empty, keeps the old value instead of clearing it.
WorkbenchAsset AssetDetailForm::toAsset(const WorkbenchAsset& current, const QString& chosenImageUrl) const {
    WorkbenchAsset asset = current;
    const QString text = description.trimmed();
    if (!name.trimmed().isEmpty()) asset.name = name.trimmed();
    if (const auto value = labelledValue(assetDescriptionLabel(current.kind), text)) asset.description = *value;
    // Without a labelled prompt the whole text becomes the prompt, which is how the bare form from
    // assetDetailDescription is read back.
    if (const auto value = labelledValue(kPromptLabel, text)) asset.prompt = *value;
    else asset.prompt = current.kind == WorkbenchAssetKind::scene ? cleanNestedPrompt(text) : text;
    if (current.kind == WorkbenchAssetKind::scene) {
        if (const auto value = labelledValue(QStringLiteral("场景氛围"), text)) asset.sceneAtmosphere = *value;
    }
    if (current.kind == WorkbenchAssetKind::prop) {
        if (const auto value = labelledValue(QStringLiteral("道具分类"), text)) asset.propCategory = *value;
    }
    asset.detailText1 = voiceName;
    asset.detailText2 = voiceAvatarUrl;
    // Empty or non-decimal text leaves the asset without a voice id; the old one is not kept.
    bool ok = false;
    const qlonglong id = voiceId.trimmed().toLongLong(&ok);
    asset.voiceId = ok ? std::optional<std::int64_t>(id) : std::nullopt;
    asset.referenceImageUrl = referenceImageUrl;
    asset.imageUrl = chosenImageUrl;
    const QString chosen = chosenImageUrl.trimmed();
    // The first slot holding the chosen picture supplies the thumbnail. With no such slot, or too
    // short a thumbnail list, the old thumbnail stays.
    for (std::size_t i = 0; i < current.slotImageUrls.size(); ++i) {
        if (current.slotImageUrls[i].trimmed() != chosen) continue;
        if (i < current.slotThumbnailUrls.size()) asset.thumbnailUrl = current.slotThumbnailUrls[i];
        break;
    }
    return asset;
}

std::vector<QString> assetDetailImageList(const WorkbenchAsset& asset) {
    // Blank entries are kept so that positions still match slotThumbnailUrls and mainImageIndex.
    if (!asset.slotImageUrls.empty()) return asset.slotImageUrls;
    if (!asset.imageUrl.trimmed().isEmpty()) return {asset.imageUrl};
    return std::vector<QString>(9);
}

QString assetDetailFallbackAt(const WorkbenchAsset& asset, std::size_t index) {
    return index < asset.slotThumbnailUrls.size() ? asset.slotThumbnailUrls[index] : QString();
}

// Counts from 0; -1 means no main image, or one that is in no slot. Without slots the answer is 0,
// because assetDetailImageList then shows imageUrl as its single entry.
int mainImageIndex(const WorkbenchAsset& asset) {
    const QString main = asset.imageUrl.trimmed();
    if (main.isEmpty()) return -1;
    if (asset.slotImageUrls.empty()) return 0;
    for (std::size_t i = 0; i < asset.slotImageUrls.size(); ++i)
        if (asset.slotImageUrls[i].trimmed() == main) return static_cast<int>(i);
    return -1;
}

QString resolveAssetPreviewImage(const WorkbenchAsset& asset) {
    const QString reference = asset.referenceImageUrl.trimmed();
    if (reference.isEmpty()) return {};
    std::vector<QString> generated{asset.imageUrl.trimmed()};
    generated.insert(generated.end(), asset.slotImageUrls.begin(), asset.slotImageUrls.end());
    generated.insert(generated.end(), asset.historyImageUrls.begin(), asset.historyImageUrls.end());
    for (const auto& entry : asset.historyEntries) generated.insert(generated.end(), entry.urls.begin(), entry.urls.end());
    const bool isGenerated =
        std::any_of(generated.begin(), generated.end(), [&](const QString& url) { return url.trimmed() == reference; });
    return isGenerated ? QString() : reference;
}

// slot counts from 1, unlike the index from mainImageIndex. Slots 2 to 4 map to entries 0 to 2, so
// slot 3 of a scene is "中景"; other numbers get the main label, which keeps the array access in
// range.
QString assetSlotLabel(WorkbenchAssetKind kind, int slot) {
    static const QString scene[] = {QStringLiteral("远景"), QStringLiteral("中景"), QStringLiteral("近景")};
    static const QString views[] = {QStringLiteral("三视图"), QStringLiteral("六视图"), QStringLiteral("九视图")};
    if (slot <= 1 || slot > 4) return QStringLiteral("主视图");
    return (kind == WorkbenchAssetKind::scene ? scene : views)[slot - 2];
}

std::vector<QString> assetHistoryImages(const WorkbenchAsset& asset) {
    std::vector<QString> images;
    for (const QString& url : asset.historyImageUrls)
        if (!url.trimmed().isEmpty()) images.push_back(url);
    return images;
}

AssetSlotActivity assetSlotActivity(const WorkbenchAsset& asset, std::optional<std::int64_t> scriptCopyId,
                                    const std::vector<WorkbenchAiTaskSnapshot>& tasks, const std::set<int>& localInFlight) {
    // The caller's own slots count as busy even before a task for them is listed. With
    // localInFlight {2}, slot 3 queued and slot 5 running, busy is {2, 3, 5} and queued is {3}.
    AssetSlotActivity activity{.busy = localInFlight};
    for (const auto& task : tasks) {
        if (task.taskType != WorkbenchAiTaskType::assetGridRegeneration || task.targetId != asset.id) continue;
        // Script copies are compared only when both are known; a missing one on either side
        // matches any copy.
        if (task.scriptCopyId && scriptCopyId && *task.scriptCopyId != *scriptCopyId) continue;
        if (!task.gridIndex) continue;
        if (task.status == WorkbenchAiTaskStatus::queued) activity.queued.insert(*task.gridIndex);
        if (task.status == WorkbenchAiTaskStatus::queued || task.status == WorkbenchAiTaskStatus::running)
            activity.busy.insert(*task.gridIndex);
    }
    return activity;
}

}  // namespace corvane
